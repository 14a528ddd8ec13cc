// Listening tests through the processor, driven as a host drives it.

#include "OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

using namespace kestavon;

#ifndef KESTAVON_GOLDEN_DIR
 #error "KESTAVON_GOLDEN_DIR must name the folder of the reference renders"
#endif

namespace
{
std::unique_ptr<KestavonAudioProcessor> makeProcessor(juce::uint64 seed)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->engine.seedRandom(seed);
    render::resetToDefaults(*processor);
    return processor;
}

// The patch of the reference render: two detuned saws through a 24 dB filter with an envelope
// sweep, scatter and a wide delay. It stays as it is: the reference was made with it.
const render::ParameterValues& goldenPatch()
{
    static const render::ParameterValues patch = {
        { "MODE", 0 },        { "VOICE_COUNT", 0 },  { "OSC1_1", 50 },     { "OSC1_2", 25 },
        { "MIX_1", 6 },       { "OSC2_1", 62 },      { "OSC2_2", 15 },     { "OSC2_4", 7 },
        { "MIX_2", 4 },       { "MIX_4", 0 },        { "FILTER_1", 1800 }, { "FILTER_3", 22 },
        { "FILTER_4", 3 },    { "FILTER_TYPE", 1 },  { "TRACKING", 1 },    { "ENV2_1", 0.004f },
        { "ENV2_2", 0.7f },   { "ENV2_3", 25 },      { "ENV2_4", 0.6f },   { "ENV1_1", 0.008f },
        { "ENV1_2", 1.2f },   { "ENV1_3", 65 },      { "ENV1_4", 0.7f },   { "LFO_1", 6 },
        { "LFO_3", 0.25f },   { "LFODEST_2", 4 },    { "OUTPUT_3", 3 },    { "PAN", 1 },
        { "DELAY_1", 0.375f }, { "DELAY_2", 35 },    { "DELAY_3", 22 },    { "DELAY_4", 70 },
        { "OUTPUT_2", 17.5f },
    };
    return patch;
}

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

// A short phrase with the reference patch, compared with the reference kept beside this test, so
// that speed work cannot change the sound unnoticed. Set KESTAVON_UPDATE_GOLDEN=1 to write a
// new reference after a change to the sound that is meant.
TEST(AudioRender, TheDemoPhraseSoundsAsItsReference)
{
    auto processor = makeProcessor(2024);
    juce::String error;
    for (const auto& [id, value] : goldenPatch())
        ASSERT_TRUE(render::setParameterValue(*processor, id, value, error)) << error;

    juce::MidiMessageSequence phrase;
    const auto demo = render::demoPhrase();
    for (int i = 0; i < demo.getNumEvents(); ++i)
        if (demo.getEventTime(i) < 1.0)
            phrase.addEvent(demo.getEventPointer(i)->message);
    phrase.updateMatchedPairs();

    render::RenderSettings settings;
    settings.sampleRate = 44100;
    settings.blockSize = 300; // not a power of two: block edges fall anywhere
    settings.tailSeconds = 0.4;
    const auto audio = render::renderSequence(*processor, phrase, settings);

    const auto reference = juce::File(KESTAVON_GOLDEN_DIR).getChildFile("demo-phrase.wav");
    if (std::getenv("KESTAVON_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(render::writeWav(reference, audio, settings.sampleRate, 24, error)) << error;
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }

    const auto expected = readWav(reference);
    ASSERT_EQ(expected.getNumChannels(), audio.getNumChannels()) << "missing reference " << reference.getFullPathName();
    ASSERT_EQ(expected.getNumSamples(), audio.getNumSamples());
    ASSERT_GT(audio.getMagnitude(0, audio.getNumSamples()), 0.1f) << "the phrase is audible";

    // 24-bit storage rounds by 6e-8; anything beyond a hundred times that is a change of sound.
    float worst = 0;
    int worstSample = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float difference = std::abs(audio.getSample(channel, i) - expected.getSample(channel, i));
            if (difference > worst)
            {
                worst = difference;
                worstSample = i;
            }
        }
    EXPECT_LT(worst, 1e-5f) << "largest difference at sample " << worstSample;
}

// A 5 ms note with a 0.3 s release, as sequenced drums and fast passages have: its note-on
// and note-off fall into one block at large block sizes, and it must sound there as it does
// at small ones.
TEST(AudioRender, AShortNoteSoundsAtEveryBlockSize)
{
    juce::MidiMessageSequence note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0.1);
    note.addEvent(juce::MidiMessage::noteOff(1, 60), 0.105);
    note.updateMatchedPairs();

    for (const float mode : { 0.0f, 1.0f, 2.0f })
    {
        float peakAt64 = 0;
        for (const int blockSize : { 64, 512, 1024 })
        {
            auto processor = makeProcessor(5);
            juce::String error;
            for (const auto& [id, value] : { std::pair { "MODE", mode }, { "OUTPUT_2", 20.0f }, { "ENV1_4", 0.3f } })
                ASSERT_TRUE(render::setParameterValue(*processor, id, value, error)) << error;
            render::RenderSettings settings;
            settings.blockSize = blockSize;
            settings.tailSeconds = 0.5;
            const auto audio = render::renderSequence(*processor, note, settings);
            const float peak = audio.getMagnitude(0, audio.getNumSamples());
            if (blockSize == 64)
                peakAt64 = peak;
            EXPECT_GT(peak, 0.1f) << "mode " << mode << ", " << blockSize << "-sample blocks";
            EXPECT_NEAR(peak, peakAt64, peakAt64 * 0.1f) << "mode " << mode << ", " << blockSize << "-sample blocks";
        }
    }
}

// Three narrow pulses carry a strong DC, which the echo adds up again on every pass: at full
// feedback the loop must stay bounded (it settles at the ring's cell limit) and keep sounding.
TEST(AudioRender, FullDelayFeedbackStaysBoundedUnderAHeldNote)
{
    auto processor = makeProcessor(6);
    juce::String error;
    constexpr float volume = 12;
    for (const auto& [id, value] : { std::pair { "OSC1_1", 100.0f }, { "OSC2_1", 100.0f }, { "OSC3_1", 100.0f },
                                     { "MIX_1", 10.0f }, { "MIX_2", 10.0f }, { "MIX_4", 10.0f }, { "DELAY_2", 100.0f },
                                     { "DELAY_3", 100.0f }, { "OUTPUT_2", volume } })
        ASSERT_TRUE(render::setParameterValue(*processor, id, value, error)) << error;

    juce::MidiMessageSequence held;
    held.addEvent(juce::MidiMessage::noteOn(1, 69, static_cast<juce::uint8>(100)), 0.0);
    held.addEvent(juce::MidiMessage::noteOff(1, 69), 20.0);
    held.updateMatchedPairs();
    render::RenderSettings settings;
    settings.tailSeconds = 0;
    const auto audio = render::renderSequence(*processor, held, settings);

    const auto peak = [&](double from, double to) {
        const auto start = static_cast<int>(from * settings.sampleRate);
        return audio.getMagnitude(start, static_cast<int>(to * settings.sampleRate) - start);
    };
    const float ceiling = delayCellLimit * std::pow(10.0f, volume * 0.3f - 6.0f);
    EXPECT_LE(peak(0, 20), ceiling * 1.01f);
    EXPECT_LE(peak(18, 20), peak(16, 18) * 1.01f) << "the level has stopped rising";
    EXPECT_GT(peak(18, 20), ceiling * 0.5f) << "the echoes still sound";
}

namespace
{
// Mean power of the left channel between two frequencies (Goertzel on Hann-windowed frames of
// 4096 samples, 50 Hz apart).
double bandPower(const juce::AudioBuffer<float>& audio, double rate, double low, double high)
{
    constexpr int frame = 4096;
    double power = 0;
    int frames = 0;
    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame, ++frames)
        for (double f = low; f < high; f += 50)
        {
            const double coefficient = 2 * std::cos(2 * juce::MathConstants<double>::pi * f / rate);
            double s1 = 0, s2 = 0;
            for (int i = 0; i < frame; ++i)
            {
                const double window = 0.5 - 0.5 * std::cos(2 * juce::MathConstants<double>::pi * i / frame);
                const double s = window * audio.getSample(0, start + i) + coefficient * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            power += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        }
    return power / frames;
}
} // namespace

// The open filters (the default cutoff, with key tracking) put their cutoffs at their ceilings.
// Below 44.1 kHz those ceilings must stay under half the rate, or the filter folds back and
// closes: noise through them keeps its high band as at 48 kHz.
TEST(AudioRender, OpenFiltersStayOpenBelowFortyFourKilohertz)
{
    const auto noiseBand = [](double rate) {
        auto processor = makeProcessor(7);
        juce::String error;
        for (const auto& [id, value] : { std::pair { "MIX_1", 0.0f }, { "NOISE", 10.0f }, { "OUTPUT_2", 20.0f } })
            EXPECT_TRUE(render::setParameterValue(*processor, id, value, error)) << error;
        juce::MidiMessageSequence held;
        held.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0.0);
        render::RenderSettings settings;
        settings.sampleRate = rate;
        settings.tailSeconds = 1.0;
        const auto audio = render::renderSequence(*processor, held, settings);
        return 10 * std::log10(bandPower(audio, rate, 4000, 9000));
    };
    const double reference = noiseBand(48000);
    for (const double rate : { 32000.0, 40000.0 })
        EXPECT_NEAR(noiseBand(rate), reference, 3.0) << rate << " Hz";
}

// Seeded random playing at the extremes: every automatable parameter moving in every block and
// now and then a structural one (mode, voice count, sync, FM, the filter switches), notes and
// controllers, blocks of 1 to 2048 samples, and the host switching rates between 44.1 and
// 192 kHz. Filters pumped past their resonance and delay feedback would run away here; every
// sample must stay finite and within the output limit.
TEST(AudioRender, RandomPlayingStaysFiniteAndBounded)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto processor = makeProcessor(2024);
    std::vector<juce::AudioProcessorParameter*> automatable, structural;
    for (auto* parameter : processor->getParameters())
        (parameter->isAutomatable() ? automatable : structural).push_back(parameter);

    constexpr int largestBlock = 2048;
    const double rates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };
    double rate = 48000;
    processor->setRateAndBufferSizeDetails(rate, largestBlock);
    processor->prepareToPlay(rate, largestBlock);

    juce::AudioBuffer<float> buffer(2, largestBlock);
    juce::MidiBuffer midi;
    double seconds = 0;
    while (seconds < 12)
    {
        if (random() % 64 == 0)
        {
            rate = rates[random() % std::size(rates)];
            processor->prepareToPlay(rate, largestBlock);
        }
        for (auto* parameter : automatable)
            parameter->setValueNotifyingHost(unit(random));
        if (random() % 8 == 0)
            structural[random() % structural.size()]->setValueNotifyingHost(unit(random));

        midi.clear();
        for (int events = static_cast<int>(random() % 4); events > 0; --events)
        {
            const int note = 16 + static_cast<int>(random() % 100);
            switch (random() % 6)
            {
                case 0: midi.addEvent(juce::MidiMessage::noteOff(1, note), 0); break;
                case 1: midi.addEvent(juce::MidiMessage::pitchWheel(1, static_cast<int>(random() % 16384)), 0); break;
                case 2: midi.addEvent(juce::MidiMessage::channelPressureChange(1, static_cast<int>(random() % 128)), 0); break;
                case 3: midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, static_cast<int>(random() % 128)), 0); break;
                default: midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(1 + random() % 127)), 0); break;
            }
        }

        const int samples = 1 + static_cast<int>(random() % largestBlock);
        buffer.setSize(2, samples, false, false, true);
        processor->processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samples; ++i)
            {
                const float x = buffer.getSample(channel, i);
                ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= SynthEngine::outputLimit)
                    << x << " at " << seconds << " s, " << rate << " Hz";
            }
        seconds += samples / rate;
    }
}
