#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using kestavon::SynthEngine;
namespace param = kestavon::param;

namespace
{
// An engine with a plain sustained saw on oscillator 1 at full volume, no aftertouch gating.
std::unique_ptr<SynthEngine> makeRenderEngine()
{
    auto engine = std::make_unique<SynthEngine>();
    engine->seedRandom(7);
    const std::pair<param::Index, float> patch[] = {
        { param::OSC1_1, 50 },     { param::MIX_1, 5 },        { param::ENV1_1, 0.001f }, { param::ENV1_5, 0.001f },
        { param::ENV1_2, 1 },      { param::ENV1_3, 100 },     { param::ENV1_4, 0.01f },  { param::ENV2_1, 0.001f },
        { param::ENV2_5, 0.001f }, { param::ENV2_2, 1 },       { param::ENV2_3, 100 },    { param::ENV2_4, 0.01f },
        { param::FILTER_1, 12000 }, { param::FILTER_2, 20 },   { param::AFTERTOUCH_1, 4 }, { param::OUTPUT_2, 20 },
        { param::DELAY_1, 0.05f }, { param::DELAY_4, 50 },     { param::TRACKING, 2 },    { param::H_SCALE, 1 },
        { param::V_SCALE, 1 },
    };
    for (const auto& [index, value] : patch)
        engine->setParameter(index, value);
    engine->renderSample(); // no voice yet: every smoothed value jumps to its target
    return engine;
}

bool anyVoiceSounding(const SynthEngine& engine)
{
    for (const auto& voice : engine.voices)
        if (voice.isSounding())
            return true;
    return false;
}
} // namespace

TEST(Render, CutoffGlidesWhileAVoiceSoundsAndJumpsWhenSilent)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->setParameter(param::FILTER_1, 20);
    int samples = 0;
    while (engine->smoothedLowPassCutoff != 20.0f && samples < 10000)
    {
        engine->renderSample();
        ++samples;
    }
    EXPECT_EQ(samples, 3994) << "(12000 - 20) / 3 per sample";

    auto silent = makeRenderEngine();
    silent->setParameter(param::FILTER_1, 20);
    silent->setParameter(param::FILTER_2, 5000);
    silent->renderSample();
    EXPECT_EQ(silent->smoothedLowPassCutoff, 20.0f);
    EXPECT_EQ(silent->smoothedHighPassCutoff, 5000.0f);
}

TEST(Render, PitchBendGlidesOverAboutTenThousandSamples)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->pitchBend = 1.0f;
    int samples = 0;
    while (engine->smoothedPitchBend != 1.0f && samples < 20000)
    {
        engine->renderSample();
        ++samples;
    }
    EXPECT_NEAR(samples, 10000, 5);
}

TEST(Render, VolumeSetsTheOutputGain)
{
    struct Case
    {
        float volume, gain;
    };
    for (const auto& c : { Case { 20, 1.0f }, Case { 10, 0.001f }, Case { 0, 0.0f } })
    {
        auto engine = makeRenderEngine();
        engine->setParameter(param::OUTPUT_2, c.volume);
        engine->renderSample(); // silent: the smoothed Volume jumps, the gain waits for a voice
        engine->noteOnPoly(60, 100);
        engine->renderSample();
        EXPECT_FLOAT_EQ(engine->outputGain, c.gain) << c.volume;
    }

    // Moving the Volume while a note sounds ramps the gain by 0.01 of Volume per sample.
    auto engine = makeRenderEngine();
    engine->noteOnPoly(60, 100);
    engine->renderSample();
    engine->setParameter(param::OUTPUT_2, 10);
    for (int i = 0; i < 500; ++i)
        engine->renderSample();
    EXPECT_NEAR(engine->smoothedVolume, 15.0f, 1e-3f);
    EXPECT_EQ(engine->outputGain, std::pow(10.0f, engine->smoothedVolume * 0.3f - 6.0f));
}

TEST(Render, ANoteSoundsAndDiesAway)
{
    auto engine = makeRenderEngine();
    engine->noteOnPoly(69, 127);
    float peak = 0;
    for (int i = 0; i < 4410; ++i)
    {
        engine->renderSample();
        peak = std::max(peak, std::abs(engine->outputLeft));
        ASSERT_EQ(engine->outputLeft, engine->outputRight) << "centred, no delay";
    }
    EXPECT_GT(peak, 0.1f);
    engine->noteOnPoly(69, 0);
    for (int i = 0; i < 4410; ++i)
        engine->renderSample();
    EXPECT_FALSE(anyVoiceSounding(*engine));
    EXPECT_EQ(engine->outputLeft, 0.0f);
}

TEST(Render, AmplitudeAftertouchSilencesANoteWithoutPressure)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::AFTERTOUCH_1, 0);
    engine->setParameter(param::AFTERTOUCH_2, 100);
    engine->noteOnPoly(60, 100);
    for (int i = 0; i < 2000; ++i)
    {
        engine->renderSample();
        ASSERT_EQ(engine->outputLeft, 0.0f);
    }
    engine->channelPressure = 100;
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    EXPECT_NE(engine->outputLeft, 0.0f);
}

TEST(Render, ZeroWidthPutsTheMidSignalOnBothChannels)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::PAN, 1);
    engine->setParameter(param::DELAY_4, 0);
    engine->setParameter(param::DELAY_3, 40);
    engine->setParameter(param::DELAY_2, 60);
    for (int note = 0; note < 6; ++note)
        engine->noteOnPoly(static_cast<float>(48 + 5 * note), 100);
    for (int i = 0; i < 20000; ++i)
    {
        engine->renderSample();
        ASSERT_EQ(engine->outputLeft, engine->outputRight);
    }
}

// Past the output limit a sample is held at the limit; a runaway one (1e15 or more) and one
// that is not a number are silenced.
TEST(Render, OutputGuardHoldsTheLimitAndSilencesRunawaySamples)
{
    const auto renderWithGain = [](float gain) {
        auto engine = makeRenderEngine();
        engine->noteOnPoly(60, 100);
        for (int i = 0; i < 500; ++i)
            engine->renderSample();
        std::vector<float> out;
        for (int i = 0; i < 200; ++i)
        {
            engine->outputGain = gain;
            engine->renderSample();
            out.push_back(engine->outputLeft);
            out.push_back(engine->outputRight);
        }
        return out;
    };
    const auto loud = renderWithGain(1e6f);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), SynthEngine::outputLimit);
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -SynthEngine::outputLimit);
    for (const float gain : { 1e30f, std::numeric_limits<float>::quiet_NaN() })
        for (const float x : renderWithGain(gain))
            ASSERT_EQ(x, 0.0f) << gain;
}

namespace
{
using Settings = std::vector<std::pair<param::Index, float>>;

Settings joined(Settings first, const Settings& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

void apply(SynthEngine& engine, const Settings& settings)
{
    for (const auto& [index, value] : settings)
        engine.setParameter(index, value);
}

struct Level
{
    double rmsDb = 0;
    float peak = 0;
};

// The level of the voices' sum, before delay, volume and the output guard.
Level renderLevel(SynthEngine& engine, int samples)
{
    double sum = 0;
    Level level;
    for (int i = 0; i < samples; ++i)
    {
        engine.renderSample();
        sum += static_cast<double>(engine.voiceSum) * engine.voiceSum;
        level.peak = std::max(level.peak, std::abs(engine.voiceSum));
    }
    level.rmsDb = 10.0 * std::log10(sum / samples);
    return level;
}

// The plain saw of makeRenderEngine at the given rate, with a patch on top of it.
std::unique_ptr<SynthEngine> makeEngineAt(float rate, const Settings& patch)
{
    auto engine = makeRenderEngine();
    engine->setSampleRate(rate);
    apply(*engine, patch);
    engine->renderSample(); // no voice yet: every smoothed value jumps to its target
    return engine;
}
} // namespace

// A resonant filter whose cutoff moves fast and far: an LFO at 20 to 880 Hz (ramps, random,
// square) over most of the cutoff's range, or a filter envelope looping in 1 to 20 ms, at rates
// from 22.05 to 96 kHz. Moving coefficients add no energy to a stage: from the note start the
// voice stays within the level the same patch reaches with the movement slowed down (a
// triangle LFO at 1 Hz, envelope segments of half a second, which sweep the same cutoffs),
// holds its level over the note, and leaves no more in the filters for the next note on the
// voice than that level.
TEST(Render, AFilterMovedFastStaysAtItsOwnLevelFromTheNoteStart)
{
    struct Case
    {
        const char* what;
        float rate;
        int key;
        Settings patch, fast, slow;
    };
    const auto filters = [](float knob, float resonance, bool twoStages, bool highPass) {
        return Settings { { param::FILTER_1, knob },       { param::FILTER_3, resonance },
                          { param::FILTER_TYPE, twoStages ? 1.0f : 0.0f }, { param::HP_SWITCH, highPass ? 1.0f : 0.0f },
                          { param::FILTER_2, 300 },        { param::FILTER_5, resonance } };
    };
    const auto lfo = [&filters](int shape, float knob, float resonance, bool twoStages, bool highPass) {
        return joined(filters(knob, resonance, twoStages, highPass),
                      { { param::LFO_1, static_cast<float>(shape) }, { param::LFODEST_2, 100 }, { param::MOD_AMOUNT, 100 } });
    };
    const auto looping = [&filters](float amount, float knob, float resonance, bool twoStages, bool highPass) {
        return joined(filters(knob, resonance, twoStages, highPass), { { param::FILTER_4, amount }, { param::FILTER_6, amount },
                                                                        { param::ENV2LOOP, 1 }, { param::ENV2_3, 0 } });
    };
    const auto rate = [](float hz) { return Settings { { param::LFO_3, hz } }; };
    const Settings slowTriangle = { { param::LFO_1, kestavon::lfoTriangle }, { param::LFO_3, 1 } };
    const auto segments = [](float seconds) {
        return Settings { { param::ENV2_1, seconds }, { param::ENV2_5, 0.001f }, { param::ENV2_2, seconds }, { param::ENV2_4, seconds } };
    };
    using kestavon::lfoRampDown, kestavon::lfoRampUp, kestavon::lfoSquare, kestavon::lfoRandom;
    const Case cases[] = {
        { "ramp down at 533 Hz, 24 dB, resonance 90, full tracking", 48000, 70,
          joined(lfo(lfoRampDown, 1000, 90, true, false), { { param::TRACKING, 0 } }), rate(533), slowTriangle },
        { "ramp up at 880 Hz, 12 dB, resonance 100", 44100, 48, lfo(lfoRampUp, 1000, 100, false, false), rate(880), slowTriangle },
        { "square at 105 Hz, 24 dB and the high-pass, resonance 100", 96000, 48, lfo(lfoSquare, 1000, 100, true, true),
          rate(105), slowTriangle },
        { "random at 200 Hz, 12 dB and the high-pass, resonance 80", 22050, 60, lfo(lfoRandom, 2000, 80, false, true),
          rate(200), slowTriangle },
        { "ramp down at 20 Hz, 24 dB and the high-pass at 300 Hz, resonance 100", 48000, 48,
          lfo(lfoRampDown, 300, 100, true, true), rate(20), slowTriangle },
        { "a 1 ms loop down, 24 dB, resonance 100", 48000, 48, looping(-10, 3000, 100, true, false), segments(0.001f),
          segments(0.5f) },
        { "a 5 ms loop up, 12 dB and the high-pass, resonance 90", 96000, 48, looping(10, 100, 90, false, true),
          segments(0.005f), segments(0.5f) },
        { "a 20 ms loop down, 24 dB and the high-pass, resonance 100", 22050, 60, looping(-10, 5000, 100, true, true),
          segments(0.02f), segments(0.5f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int second = static_cast<int>(c.rate);
        auto slow = makeEngineAt(c.rate, joined(c.patch, c.slow));
        slow->noteOnPoly(static_cast<float>(c.key), 127);
        const float slowPeak = renderLevel(*slow, second).peak;

        auto fast = makeEngineAt(c.rate, joined(c.patch, c.fast));
        fast->noteOnPoly(static_cast<float>(c.key), 127);
        const Level first = renderLevel(*fast, second / 2), last = renderLevel(*fast, second / 2);
        EXPECT_LT(std::max(first.peak, last.peak), 2 * slowPeak) << "the same patch moved slowly peaks at " << slowPeak;
        EXPECT_NEAR(last.rmsDb, first.rmsDb, 3.0) << "the level holds";

        // The note released and the movement stopped, the next note on the voice starts as on
        // a fresh engine, or where the resonance rang loud, no louder than it did.
        const auto nextNotePeak = [&c](SynthEngine& engine) {
            apply(engine, { { param::LFODEST_2, 0 }, { param::FILTER_4, 0 }, { param::FILTER_6, 0 }, { param::ENV2LOOP, 0 } });
            engine.noteOnPoly(static_cast<float>(c.key), 100);
            return renderLevel(engine, static_cast<int>(c.rate) / 10).peak;
        };
        fast->noteOnPoly(static_cast<float>(c.key), 0);
        renderLevel(*fast, second / 10);
        ASSERT_FALSE(anyVoiceSounding(*fast));
        auto fresh = makeEngineAt(c.rate, joined(c.patch, c.fast));
        const float next = nextNotePeak(*fast), onFresh = nextNotePeak(*fresh);
        EXPECT_LT(next, 2 * std::max(onFresh, slowPeak)) << "on a fresh engine " << onFresh;
    }
}

TEST(Render, TheDelayTailOutlivesTheVoices)
{
    auto engine = makeRenderEngine();
    engine->setParameter(param::DELAY_1, 0.2f);
    engine->setParameter(param::DELAY_2, 50);
    engine->setParameter(param::DELAY_3, 50);
    engine->noteOnPoly(60, 100);
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    engine->noteOnPoly(60, 0);
    for (int i = 0; i < 2000; ++i)
        engine->renderSample();
    ASSERT_FALSE(anyVoiceSounding(*engine));

    float tail = 0;
    for (int i = 0; i < 8820; ++i)
    {
        engine->renderSample();
        tail = std::max(tail, std::abs(engine->outputLeft));
    }
    EXPECT_GT(tail, 0.01f);
}

// While notes hold and nothing moves, a sample reuses the inputs its voices were given last and
// skips the smoothing, and within a block it takes the voices of the sample before that still
// sound. Whatever a sample is built from changes, alone, between blocks, with everything else
// settled: the sound follows it exactly as from an engine that works everything out afresh
// every sample, in blocks of one, with the reuse switched off.
TEST(Render, HeldNotesFollowEachChangeOfWhatTheirSamplesAreBuiltFrom)
{
    using Step = void (*)(SynthEngine&);
    const Step twoKeys = [](SynthEngine& e) {
        e.noteOn(48, 100);
        e.noteOn(55, 100);
    };
    struct Case
    {
        const char* what;
        Step start, change;
    };
    const Case cases[] = {
        { "the mod wheel", twoKeys, [](SynthEngine& e) { e.modWheel = 40; } },
        { "channel pressure", twoKeys, [](SynthEngine& e) { e.channelPressure = 30; } },
        { "the pitch wheel", twoKeys, [](SynthEngine& e) { e.pitchBend = 0.02f; } },
        { "the tempo", twoKeys, [](SynthEngine& e) { e.beatsPerSecond = 2.5f; } },
        { "a softer third key", twoKeys, [](SynthEngine& e) { e.noteOn(67, 30); } },
        { "a knob", twoKeys, [](SynthEngine& e) { e.setParameter(param::FILTER_1, 900); } },
        { "the sample rate", twoKeys, [](SynthEngine& e) { e.setSampleRate(48000); } },
        { "a key released, its voice ending within a block", twoKeys, [](SynthEngine& e) { e.noteOff(55); } },
        { "a second key to glide to",
          [](SynthEngine& e) {
              e.setParameter(param::MODE, 1);
              e.applyPendingRequests();
              e.noteOn(48, 100);
          },
          [](SynthEngine& e) { e.noteOn(60, 100); } },
        { "a first key to glide from, mono at last",
          [](SynthEngine& e) {
              e.noteOn(48, 100);
              e.noteOn(55, 100);
              for (int i = 0; i < 2000; ++i)
                  e.renderSample();
              e.setParameter(param::MODE, 1);
              e.applyPendingRequests();
          },
          [](SynthEngine& e) { e.noteOn(60, 100); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SynthEngine> engines[2] = { makeRenderEngine(), makeRenderEngine() };
        for (auto& e : engines)
        {
            // The LFO (tempo-locked) on pitch and both filters; velocity and pressure on both
            // filters, each cutoff well inside its range; glide for the mono cases.
            const std::pair<param::Index, float> modulation[] = {
                { param::LFO_1, 6 },      { param::LFO_BPM, 1 },    { param::LFO_3b, 9 },     { param::MOD_AMOUNT, 30 },
                { param::LFODEST_1, 30 }, { param::LFODEST_2, 40 }, { param::VELOCITY_1, 3 }, { param::VELOCITY_2, 10 },
                { param::AFTERTOUCH_1, 3 }, { param::AFTERTOUCH_2, 100 }, { param::HP_SWITCH, 1 }, { param::TRACKING, 1 },
                { param::FILTER_1, 1500 }, { param::FILTER_2, 200 }, { param::OUTPUT_1, 20 },
            };
            for (const auto& [index, value] : modulation)
                e->setParameter(index, value);
            e->applyPendingRequests();
            e->renderSample();
            c.start(*e);
        }
        SynthEngine& reusing = *engines[0];
        SynthEngine& afresh = *engines[1];
        afresh.reuseSampleInputs = false;
        constexpr int block = 100;
        float left[block], right[block];
        for (int b = 0; b < 120; ++b)
        {
            if (b == 60)
                for (auto& e : engines)
                    c.change(*e);
            reusing.renderBlock(left, right, block);
            for (int i = 0; i < block; ++i)
            {
                float l, r;
                afresh.renderBlock(&l, &r, 1);
                ASSERT_EQ(left[i], l) << "sample " << b * block + i;
                ASSERT_EQ(right[i], r) << "sample " << b * block + i;
            }
        }
    }
}
