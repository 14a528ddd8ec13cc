#include "OfflineRender.h"
#include "WaveTableSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

using namespace kestavon;

namespace
{
// A processor prepared at 48 kHz, with helpers that play one block the way a host does.
struct BlockFixture
{
    std::unique_ptr<KestavonAudioProcessor> processor = std::make_unique<KestavonAudioProcessor>();
    SynthEngine& engine = processor->engine;
    juce::MidiBuffer midi;

    BlockFixture()
    {
        render::resetToDefaults(*processor);
        set("ENV1_4", 2.0f); // long release: released notes stay visible for a while
        processor->setRateAndBufferSizeDetails(48000, 256);
        processor->prepareToPlay(48000, 256);
        play(); // the first push changes the voice count, which sends every voice into its kill fade
    }

    void set(const char* id, float value)
    {
        juce::String error;
        ASSERT_TRUE(render::setParameterValue(*processor, id, value, error)) << error;
    }

    BlockFixture& on(int note, int velocity = 100)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), 0);
        return *this;
    }
    BlockFixture& off(int note)
    {
        midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        return *this;
    }
    BlockFixture& message(const juce::MidiMessage& m)
    {
        midi.addEvent(m, 0);
        return *this;
    }

    // Plays the MIDI gathered so far in one block of the given size and channel count.
    juce::AudioBuffer<float> play(int samples = 64, int channels = 2)
    {
        juce::AudioBuffer<float> buffer(channels, samples);
        processor->processBlock(buffer, midi);
        midi.clear();
        return buffer;
    }

    int soundingVoices() const
    {
        int count = 0;
        for (const auto& voice : engine.voices)
            count += voice.isSounding() ? 1 : 0;
        return count;
    }

    std::vector<int> stackNotes() const
    {
        std::vector<int> notes;
        for (int i = 0; i <= engine.monoNoteStackTop; ++i)
            notes.push_back(engine.monoNoteStack[i].note);
        return notes;
    }
};

struct FixedPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    juce::Optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }
};
// Runs an action inside processBlock, after the block's pending requests were carried out and
// before its MIDI is dispatched and its samples rendered: where a change from another thread
// can land.
struct InterleavingPlayHead : juce::AudioPlayHead
{
    std::function<void()> duringBlock;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (duringBlock)
            duringBlock();
        return {};
    }
};
} // namespace

TEST(BlockProcessing, PrepareChoosesTheWaveTableSetByRateBand)
{
    const auto* set44 = waveTableSetForRate(44100);
    const auto* set88 = waveTableSetForRate(88200);
    const auto* set176 = waveTableSetForRate(176400);
    struct Case
    {
        double rate;
        const float* expected;
    };
    // Each rate is prepared after 96 kHz, so a rate below the bands shows that the set stays.
    const Case cases[] = {
        { 44099.0, set88 }, { 44100.0, set44 },  { 48000.0, set44 },   { 88199.0, set44 },
        { 88200.0, set88 }, { 176399.0, set88 }, { 176400.0, set176 }, { 192000.0, set176 },
    };
    BlockFixture f;
    for (const auto& c : cases)
    {
        f.processor->prepareToPlay(96000, 256);
        f.processor->prepareToPlay(c.rate, 256);
        EXPECT_EQ(std::memcmp(f.engine.waveTable, c.expected, sizeof(f.engine.waveTable)), 0) << c.rate;
        EXPECT_EQ(f.engine.sampleRate(), static_cast<float>(c.rate));
        EXPECT_EQ(f.processor->sampleRate, static_cast<float>(c.rate));
    }
}

TEST(BlockProcessing, PrepareKeepsTheRateWhenTheHostGivesNoUsableOne)
{
    BlockFixture f;
    f.processor->prepareToPlay(96000, 256);
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        f.processor->prepareToPlay(bad, 256);
        EXPECT_EQ(f.engine.sampleRate(), 96000.0f) << bad;
        EXPECT_EQ(f.processor->sampleRate, 96000.0f) << bad;
        EXPECT_EQ(std::memcmp(f.engine.waveTable, waveTableSetForRate(96000), sizeof(f.engine.waveTable)), 0);
    }
    // The values are still pushed: the prepare is not skipped, only the rate.
    f.set("FILTER_3", 42);
    f.engine.setParameter(param::FILTER_3, 0);
    f.processor->prepareToPlay(0.0, 256);
    EXPECT_EQ(f.engine.stored(param::FILTER_3), 42.0f);
}

// Every event acts at block start, so a note-off in the block of its note-on would end the
// note before its first sample; it waits for the start of the next block instead.
TEST(BlockProcessing, NoteOffInTheBlockOfItsNoteOnWaitsForTheNextBlock)
{
    for (const float mode : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE(mode);
        BlockFixture f;
        f.set("MODE", mode);
        f.play();
        f.on(60).off(60).play(0);
        EXPECT_EQ(f.engine.voices[0].key, 60);
        EXPECT_EQ(f.engine.voices[0].amp.state, Attack);
        f.play(0);
        EXPECT_EQ(f.engine.voices[0].amp.state, Release);
        EXPECT_EQ(f.engine.monoNoteStackTop, -1);

        // Pressed again in the same block: the first note ends before the second starts, and
        // the second is held.
        f.on(62).off(62).on(62).play(0);
        f.play(0);
        const auto& second = *std::find_if(std::begin(f.engine.voices), std::end(f.engine.voices),
                                           [](const SynthVoice& v) { return v.key == 62; });
        EXPECT_EQ(second.amp.state, Attack);
        f.off(62).play(0);
        EXPECT_EQ(second.amp.state, Release) << "a note-off in a later block acts at once";
    }
}

TEST(BlockProcessing, NotesOutsideTheKeyboardAreIgnoredButTheirNoteOffsArrive)
{
    BlockFixture f;
    f.on(20).on(109).play();
    EXPECT_EQ(f.soundingVoices(), 0);
    EXPECT_EQ(f.engine.glideNoteCount, 0);

    f.on(21).on(108).play();
    EXPECT_EQ(f.soundingVoices(), 2);

    // Mono: a note-off for a key that never got on the stack is still handed to the engine
    // and counts as a return, but the stack stays and no key sounds again.
    BlockFixture mono;
    mono.set("MODE", 1);
    mono.play();
    mono.on(60).on(64).play();
    mono.off(109).play();
    EXPECT_EQ(mono.stackNotes(), (std::vector<int> { 60, 64 }));
    EXPECT_EQ(mono.engine.voices[0].key, 64);
    EXPECT_EQ(mono.engine.returningToHeldNote, 1);
}

TEST(BlockProcessing, GlideCountStopsAtTwo)
{
    BlockFixture f;
    const int expected[] = { 1, 2, 2 };
    for (int i = 0; i < 3; ++i)
    {
        f.on(60 + i).play();
        EXPECT_EQ(f.engine.glideNoteCount, expected[i]) << i;
    }
}

TEST(BlockProcessing, MonoStackKeepsTheNewestTwentyKeys)
{
    BlockFixture f;
    f.set("MODE", 1);
    f.play();
    for (int key = 40; key < 61; ++key) // 21 keys
        f.on(key, key);
    f.play();
    EXPECT_EQ(f.engine.monoNoteStackTop, 19);
    EXPECT_EQ(f.stackNotes().front(), 41);
    EXPECT_EQ(f.stackNotes().back(), 60);
    EXPECT_EQ(f.engine.returningToHeldNote, 0);

    f.off(60).play();
    EXPECT_EQ(f.engine.monoNoteStackTop, 18);
    EXPECT_EQ(f.engine.voices[0].key, 59);
    EXPECT_EQ(f.engine.lastVelocity, 59.0f) << "re-sounds with the stored velocity";
    EXPECT_EQ(f.engine.returningToHeldNote, 1);
    EXPECT_EQ(f.engine.monoNoteStack[19].note, 0);
}

TEST(BlockProcessing, MonoReleaseReturnsToTheHeldKeyThenEmpties)
{
    BlockFixture f;
    f.set("MODE", 1);
    f.play();
    f.on(60, 90).on(67, 110).play();
    EXPECT_EQ(f.engine.voices[0].key, 67);

    f.off(67).play();
    EXPECT_EQ(f.engine.voices[0].key, 60);
    EXPECT_EQ(f.engine.lastVelocity, 90.0f);
    EXPECT_EQ(f.engine.returningToHeldNote, 1);
    EXPECT_EQ(f.stackNotes(), (std::vector<int> { 60 }));
    EXPECT_NE(f.engine.voices[0].amp.state, Release);

    f.off(60).play();
    EXPECT_EQ(f.engine.monoNoteStackTop, -1);
    EXPECT_EQ(f.engine.monoNoteStack[0].note, 0);
    EXPECT_EQ(f.engine.voices[0].key, 60);
    EXPECT_EQ(f.engine.voices[0].amp.state, Release);
}

// Releasing a held key that is not the one sounding takes it off the stack and nothing else:
// the sounding note keeps its envelope stage and level, its stereo position and its LFO delay.
TEST(BlockProcessing, MonoReleaseOfABackgroundKeyLeavesTheSoundingNoteAlone)
{
    for (const float mode : { 1.0f, 2.0f })
    {
        SCOPED_TRACE(mode);
        BlockFixture f;
        for (const auto& [id, value] : { std::pair { "MODE", mode }, { "ENV1_1", 0.001f }, { "ENV1_2", 0.01f },
                                         { "ENV1_3", 50.0f }, { "PAN", 1.0f }, { "LFO_2", 1.0f } })
            f.set(id, value);
        f.play();
        f.on(50).on(55).play(4800);
        const auto& voice = f.engine.voices[0];
        ASSERT_EQ(voice.key, 55);
        ASSERT_EQ(voice.amp.state, Sustain);
        const float level = voice.amp.level;
        const int position = voice.scatterPosition;
        const float lfoDelay = voice.lfo.delayCounter;

        f.off(50).play(400);
        EXPECT_EQ(f.stackNotes(), (std::vector<int> { 55 }));
        EXPECT_EQ(voice.key, 55);
        EXPECT_EQ(voice.amp.state, Sustain);
        EXPECT_EQ(voice.amp.level, level);
        EXPECT_EQ(voice.scatterPosition, position);
        EXPECT_LT(voice.lfo.delayCounter, lfoDelay) << "the LFO delay runs on; it does not start again";

        // Releasing the sounding key, the last one held, ends the note.
        f.off(55).play(0);
        EXPECT_EQ(voice.amp.state, Release);
        EXPECT_EQ(f.engine.monoNoteStackTop, -1);
    }
}

TEST(BlockProcessing, PitchWheelPressureAndModWheel)
{
    struct Bend
    {
        int value;
        float expected;
    };
    BlockFixture f;
    for (const auto& b : { Bend { 8192, 0 }, Bend { 8272, 0 }, Bend { 8274, 0.010009766f }, Bend { 0, -1 },
                           Bend { 16383, 0.99987793f } })
    {
        f.message(juce::MidiMessage::pitchWheel(1, b.value)).play();
        EXPECT_FLOAT_EQ(f.engine.pitchBend, b.expected) << b.value;
    }

    for (const auto& [value, expected] : { std::pair { 127, 100.0f }, std::pair { 64, 50.393700f } })
    {
        f.message(juce::MidiMessage::channelPressureChange(1, value)).message(juce::MidiMessage::controllerEvent(1, 1, value)).play();
        EXPECT_FLOAT_EQ(f.engine.channelPressure, expected);
        EXPECT_FLOAT_EQ(f.engine.modWheel, expected);
    }

    // The sustain pedal and other controllers change nothing.
    f.on(60).play();
    f.message(juce::MidiMessage::controllerEvent(1, 64, 127)).message(juce::MidiMessage::controllerEvent(1, 7, 0)).off(60).play();
    EXPECT_EQ(f.engine.voices[0].amp.state, Release);
    EXPECT_FLOAT_EQ(f.engine.modWheel, 50.393700f);
}

TEST(BlockProcessing, TempoComesFromThePlayHead)
{
    BlockFixture f;
    f.play();
    EXPECT_EQ(f.engine.beatsPerSecond, 2.0f) << "no play head: 120 BPM";

    FixedPlayHead head;
    f.processor->setPlayHead(&head);
    head.bpm = 90.0;
    f.play();
    EXPECT_FLOAT_EQ(f.engine.beatsPerSecond, 1.5f);

    head.bpm = std::numeric_limits<double>::quiet_NaN();
    f.play();
    EXPECT_FLOAT_EQ(f.engine.beatsPerSecond, 1.5f) << "a tempo that is not a number is ignored";

    head.bpm = {};
    f.play();
    EXPECT_EQ(f.engine.beatsPerSecond, 2.0f) << "a position without tempo: 120 BPM";

    head.bpm = 140.0;
    f.play();
    head.hasPosition = false;
    f.play();
    EXPECT_EQ(f.engine.beatsPerSecond, 2.0f) << "no position: 120 BPM";

    head.hasPosition = true;
    head.bpm = 140.0;
    f.play();
    f.processor->setPlayHead(nullptr);
    f.play();
    EXPECT_FLOAT_EQ(f.engine.beatsPerSecond, 140.0f / 60.0f) << "play head gone: the last tempo stays";
    f.processor->setPlayHead(nullptr);
}

// Whatever tempo the host reports, an LFO locked to it runs no faster than the free rate's top,
// 880 Hz: on the filter at full depth it stays far below the output limit.
TEST(BlockProcessing, AnExtremeHostTempoKeepsTheSyncedLfoWithinTheFreeRange)
{
    for (const double bpm : { 5e5, 1e9, 1e300 })
    {
        BlockFixture f;
        f.set("LFO_BPM", 1);
        f.set("LFODEST_2", 100);
        f.set("OUTPUT_2", 16);
        FixedPlayHead head;
        head.bpm = bpm;
        f.processor->setPlayHead(&head);
        f.on(60);
        float peak = 0;
        for (int block = 0; block < 750; ++block) // a second
            peak = std::max(peak, f.play().getMagnitude(0, 64));
        EXPECT_EQ(f.engine.lfoRate, 880.0f) << bpm << " BPM";
        EXPECT_LT(peak, 1.0f) << bpm << " BPM";
        f.processor->setPlayHead(nullptr);
    }
}

// A mode or voice-count change that lands while a block dispatches its MIDI resets every voice
// at the next block start, never inside the block, where it would undo the notes just started.
TEST(BlockProcessing, AVoiceResetArrivingDuringABlockLeavesItsNotesSounding)
{
    for (const auto& [id, value] : { std::pair { "VOICE_COUNT", 3.0f }, { "MODE", 2.0f } })
    {
        SCOPED_TRACE(id);
        BlockFixture f;
        f.set("OUTPUT_2", 20);
        f.play();
        InterleavingPlayHead head;
        head.duringBlock = [&f, id = id, value = value] {
            f.set(id, value);
            ASSERT_TRUE(f.engine.hasPendingRequests());
        };
        f.processor->setPlayHead(&head);
        const auto block = f.on(60).on(64).play(512);
        head.duringBlock = nullptr;

        EXPECT_GT(block.getMagnitude(0, 256, 256), 0.1f) << "the block's notes sound through it";
        EXPECT_TRUE(std::none_of(std::begin(f.engine.voices), std::end(f.engine.voices),
                                 [](const SynthVoice& v) { return v.amp.state == KillFade; }));

        f.play(0);
        EXPECT_TRUE(std::all_of(std::begin(f.engine.voices), std::end(f.engine.voices),
                                [](const SynthVoice& v) { return v.amp.state == KillFade; }))
            << "the reset comes at the next block start";
        f.processor->setPlayHead(nullptr);
    }
}

TEST(BlockProcessing, OneOutputChannelCarriesTheRightSignal)
{
    BlockFixture f;
    f.set("OUTPUT_2", 20);
    f.set("DELAY_3", 50);
    f.set("DELAY_2", 50);
    f.set("DELAY_1", 0.05f);
    f.set("DELAY_4", 100);
    f.processor->prepareToPlay(48000, 256);
    f.on(48).on(55).play(4800);
    const auto buffer = f.play(512, 1);
    ASSERT_NE(f.engine.outputLeft, f.engine.outputRight) << "the delay's 40 ms left offset sets the sides apart";
    EXPECT_EQ(buffer.getSample(0, 511), f.engine.outputRight);
}

TEST(BlockProcessing, NoOutputChannelsStillTakesTheMidi)
{
    BlockFixture f;
    juce::AudioBuffer<float> none(0, 256);
    f.on(60);
    f.processor->processBlock(none, f.midi);
    EXPECT_TRUE(f.midi.isEmpty());
    EXPECT_EQ(f.soundingVoices(), 1);
    f.off(60);
    f.processor->processBlock(none, f.midi);
    EXPECT_EQ(f.engine.voices[0].amp.state, Release);
}

TEST(BlockProcessing, EnvelopeChangesReachSoundingNotesAtTheNextBlock)
{
    BlockFixture f;
    f.set("ENV1_2", 1.0f);
    f.on(60).play();
    const float before = f.engine.voices[0].amp.decayCoefficient;
    f.set("ENV1_2", 0.1f);
    f.play();
    EXPECT_NE(f.engine.voices[0].amp.decayCoefficient, before);
    // 0.1 s at 48 kHz is a length of 6000 samples.
    EXPECT_NEAR(f.engine.voices[0].amp.decayCoefficient, 0.9993473f, 2e-6f);
}
