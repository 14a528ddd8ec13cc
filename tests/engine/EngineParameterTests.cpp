/*
 * Checks how the engine stores parameters and carries out their side effects. setParameter clamps
 * each value into the engine's block, turns non-finite values into 0 except for tuning, and
 * ignores indices outside the block. Changes to MODE, VOICE_COUNT, GLOBAL_TUNE and the glide
 * parameter OUTPUT_1 are queued as requests. applyPendingRequests carries them out in the place of
 * a block start, while renderSample carries out only the note-table rebuild. Further tests cover
 * the xorshift noise generator and a two-thread run meant for ThreadSanitizer.
 */
#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using kestavon::SynthEngine;
namespace param = kestavon::param;

namespace
{
// The engine holds a wave-table copy of several megabytes: keep it off the stack.
std::unique_ptr<SynthEngine> makeEngine()
{
    return std::make_unique<SynthEngine>();
}

bool allVoicesInKillFade(const SynthEngine& engine)
{
    // True only when every voice has both its amplitude and its filter envelope in KillFade, which
    // is how a voice reset shows.
    for (const auto& voice : engine.voices)
        if (voice.amp.state != kestavon::KillFade || voice.filterEnvelope.state != kestavon::KillFade)
            return false;
    return true;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST(EngineParameters, ConstructorStartsFromTheDocumentedValues)
{
    auto engine = makeEngine();
    EXPECT_FLOAT_EQ(engine->sampleRate(), 44100.0f);
    for (int i = 0; i < kestavon::numEngineParameters; ++i)
    {
        // Defaults: GLOBAL_TUNE 10 (440 Hz), PITCH_BEND 1, and 0 for every other parameter.
        const float expected = i == param::GLOBAL_TUNE ? 10.0f : (i == param::PITCH_BEND ? 1.0f : 0.0f);
        EXPECT_EQ(engine->stored(i), expected) << "index " << i;
    }
    EXPECT_EQ(engine->beatsPerSecond, 120.0f);
    EXPECT_EQ(engine->activeVoiceLimit, 16);
    EXPECT_EQ(engine->monoNoteStackTop, -1);
    for (const auto& s : engine->smoothedOsc)
        EXPECT_EQ(s.shape, 1.0f);
    for (const auto& voice : engine->voices)
    {
        EXPECT_EQ(voice.parentEngine, engine.get());
        EXPECT_EQ(voice.amp.state, kestavon::Off);
        EXPECT_EQ(voice.leftGain, 0.5f);
        // 0.70710677 is the float nearest 1/√2.
        EXPECT_EQ(voice.centreGain, 0.70710677f);
    }
}

struct ClampCase
{
    const char* what;
    int index;
    float value;
    float expectedStored;
};

class EngineClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(EngineClamp, StoresTheClampedValue)
{
    const auto& c = GetParam();
    auto engine = makeEngine();
    engine->setParameter(c.index, c.value);
    EXPECT_EQ(engine->stored(c.index), c.expectedStored) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineClamp,
    ::testing::Values(
        ClampCase { "in range", param::FILTER_1, 500.0f, 500.0f },
        ClampCase { "below range", param::FILTER_1, 3.0f, 20.0f },
        ClampCase { "above range", param::LFO_3, 1000.0f, 880.0f },
        ClampCase { "fine tune accepts beyond the host range", param::OSC2_4, 80.0f, 80.0f },
        ClampCase { "fine tune clamps at 100", param::OSC3_4, -150.0f, -100.0f },
        ClampCase { "envelope time floor", param::ENV1_1, 0.0f, 0.001f },
        ClampCase { "glide below zero", param::OUTPUT_1, -5.0f, 0.0f },
        ClampCase { "mode above range", param::MODE, 2.5f, 2.0f },
        ClampCase { "tuning above range", param::GLOBAL_TUNE, 25.0f, 20.0f },
        ClampCase { "NaN never reaches the block", param::FILTER_3, notANumber, 0.0f },
        ClampCase { "+inf never reaches the block", param::DELAY_2, infinity, 0.0f },
        ClampCase { "-inf never reaches the block", param::LFODEST_1, -infinity, 0.0f },
        ClampCase { "NaN tuning keeps the tuning", param::GLOBAL_TUNE, notANumber, 10.0f }));

TEST(EngineParameters, IndicesOutsideTheBlockChangeNothing)
{
    auto engine = makeEngine();
    // Index 82, a negative index and 1000 are each outside the block, so nothing is stored and no
    // request is queued.
    engine->setParameter(82, 5.0f);
    engine->setParameter(-1, 5.0f);
    engine->setParameter(1000, 5.0f);
    for (int i = 0; i < kestavon::numEngineParameters; ++i)
        EXPECT_EQ(engine->stored(i), i == param::GLOBAL_TUNE ? 10.0f : (i == param::PITCH_BEND ? 1.0f : 0.0f));
    EXPECT_FALSE(engine->hasPendingRequests());
}

TEST(EngineParameters, ModeAndVoiceCountResetVoicesOnlyWhenTheGivenValueDiffers)
{
    struct Case
    {
        int index;
        float initial, given;
        bool resets;
    };
    const Case cases[] = {
        { param::MODE, 2.0f, 2.5f, true }, // 2.5 differs from the stored 2, stores 2
        { param::MODE, 2.0f, 2.0f, false },
        { param::MODE, 0.0f, 1.0f, true },
        { param::VOICE_COUNT, 1.0f, 1.0f, false },
        { param::VOICE_COUNT, 1.0f, 3.0f, true },
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->setParameter(c.index, c.initial);
        engine->applyPendingRequests();
        // All voices are put in Sustain and the note stack top is set to 3, so a reset shows as
        // KillFade everywhere and a stack top of -1.
        for (auto& voice : engine->voices)
            voice.amp.state = voice.filterEnvelope.state = kestavon::Sustain;
        engine->monoNoteStackTop = 3;

        engine->setParameter(c.index, c.given);
        EXPECT_EQ(engine->hasPendingRequests(), c.resets) << c.index << " " << c.given;
        engine->applyPendingRequests();
        EXPECT_EQ(allVoicesInKillFade(*engine), c.resets);
        EXPECT_EQ(engine->monoNoteStackTop, c.resets ? -1 : 3);
        EXPECT_LE(engine->stored(c.index), kestavon::engineRanges[c.index].maximum);
    }
}

// Rendering carries out the requests that cannot undo notes (here the note table) before its
// sample; the voice reset waits for the block start, which applyPendingRequests stands for.
TEST(EngineParameters, RenderingLeavesTheVoiceResetToTheBlockStart)
{
    auto engine = makeEngine();
    engine->noteOnPoly(60, 100);
    engine->setParameter(param::VOICE_COUNT, 2.0f);
    engine->setParameter(param::GLOBAL_TUNE, 20.0f);
    engine->renderSample();
    // Tuning 20 puts note 69 at 450 Hz within the same sample, while voice 0 is still in Attack
    // because the voice reset is still pending.
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 450.0f);
    EXPECT_EQ(engine->voices[0].amp.state, kestavon::Attack);
    EXPECT_TRUE(engine->hasPendingRequests());

    engine->applyPendingRequests();
    EXPECT_TRUE(allVoicesInKillFade(*engine));
    EXPECT_FALSE(engine->hasPendingRequests());
}

TEST(EngineParameters, TuningRebuildsTheNoteTableOnlyOnChange)
{
    auto engine = makeEngine();
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 440.0f);
    EXPECT_FLOAT_EQ(engine->noteFrequencies[57], 220.0f);

    // Setting the stored value again queues nothing.
    engine->setParameter(param::GLOBAL_TUNE, 10.0f);
    EXPECT_FALSE(engine->hasPendingRequests());

    engine->setParameter(param::GLOBAL_TUNE, 25.0f);
    EXPECT_EQ(engine->stored(param::GLOBAL_TUNE), 20.0f);
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 440.0f) << "the rebuild waits for the audio thread";
    engine->applyPendingRequests();
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 450.0f);
    // Note 81 is an octave above note 69, so 2 × 450 = 900 Hz.
    EXPECT_NEAR(engine->noteFrequencies[81], 900.0f, 0.01f);

    engine->setParameter(param::GLOBAL_TUNE, 0.0f);
    engine->applyPendingRequests();
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 430.0f);
}

TEST(EngineParameters, GlideAtZeroResetsTheGlideCount)
{
    auto engine = makeEngine();
    engine->glideNoteCount = 2;
    // Only a glide of 0 clears the glide count; 30 leaves it at 2.
    engine->setParameter(param::OUTPUT_1, 30.0f);
    engine->applyPendingRequests();
    EXPECT_EQ(engine->glideNoteCount, 2);

    engine->setParameter(param::OUTPUT_1, -5.0f);
    engine->applyPendingRequests();
    EXPECT_EQ(engine->stored(param::OUTPUT_1), 0.0f);
    EXPECT_EQ(engine->glideNoteCount, 0);
}

TEST(EngineParameters, PitchBendRangeTable)
{
    auto engine = makeEngine();
    // Stored values select a table of 1, 2, 5, 7, 12 and 24 semitones; 4.9 selects the same entry
    // as 4, so the index is rounded down.
    const std::pair<float, int> cases[] = { { 0, 1 }, { 1, 2 }, { 2, 5 }, { 3, 7 }, { 4, 12 }, { 5, 24 }, { 4.9f, 12 } };
    for (const auto& [stored, semitones] : cases)
    {
        engine->setParameter(param::PITCH_BEND, stored);
        EXPECT_EQ(engine->pitchBendRange(), semitones) << stored;
    }
}

TEST(EngineRandom, WhiteNoiseStaysInRangeAndHitsItsExactEnds)
{
    auto engine = makeEngine();
    for (int i = 0; i < 200000; ++i)
    {
        const float v = engine->whiteNoiseSample();
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }

    // With s0 = 0 the next word is s3 ^ (s3 >> 19): a small s3 comes out unchanged.
    auto drawWith = [&](uint32_t s3) {
        engine->rngState[0] = 0;
        engine->rngState[3] = s3;
        return engine->whiteNoiseSample();
    };
    // The expectations pin the word 0 to exactly -1 and the word 0x7FFF to exactly +1.
    EXPECT_EQ(drawWith(0x0000u), -1.0f);
    EXPECT_EQ(drawWith(0x7FFFu), 1.0f);
}

TEST(EngineRandom, XorshiftFollowsItsRecurrence)
{
    auto engine = makeEngine();
    engine->rngState[0] = 123456789u;
    engine->rngState[1] = 362436069u;
    engine->rngState[2] = 521288629u;
    engine->rngState[3] = 88675123u;
    // The first outputs of xorshift128 from Marsaglia's published seed.
    EXPECT_EQ(engine->nextRandom(), 3701687786u);
    EXPECT_EQ(engine->nextRandom(), 458299110u);
    EXPECT_EQ(engine->nextRandom(), 2500872618u);
}

TEST(EngineRandom, TwoEnginesDrawDifferentStreams)
{
    auto a = makeEngine();
    auto b = makeEngine();
    int same = 0;
    for (int i = 0; i < 16; ++i)
        same += a->nextRandom() == b->nextRandom();
    // The two engines are seeded differently, so their 16 draws are not all equal.
    EXPECT_LT(same, 16);
}

// One thread changes the structural parameters while another plays the audio thread's part.
// Under ThreadSanitizer this proves the side effects never race the renderer.
TEST(EngineThreads, StructuralChangesNeverRaceTheAudioThread)
{
    auto engine = makeEngine();
    std::atomic<bool> done { false };

    // This thread plays the audio side: it applies requests, then reads and writes the state those
    // requests change.
    std::thread audio([&] {
        float sink = 0;
        while (!done.load())
        {
            engine->applyPendingRequests();
            for (const auto& voice : engine->voices)
                sink += static_cast<float>(voice.amp.state);
            sink += engine->noteFrequencies[69] + static_cast<float>(engine->monoNoteStackTop);
            // Writing the stack top here makes the audio side both read and write it, as a
            // renderer does.
            engine->monoNoteStackTop = 0;
        }
        EXPECT_TRUE(std::isfinite(sink));
    });

    for (int i = 0; i < 20000; ++i)
    {
        engine->setParameter(param::MODE, static_cast<float>(i % 3));
        engine->setParameter(param::VOICE_COUNT, static_cast<float>(i % 4));
        engine->setParameter(param::GLOBAL_TUNE, static_cast<float>(i % 21));
        engine->setParameter(param::OUTPUT_1, static_cast<float>(i % 2));
    }
    done = true;
    audio.join();

    engine->applyPendingRequests();
    // The last loop pass sets tuning to 19999 % 21 = 7, so note 69 must end at 437 Hz once the
    // final requests are applied.
    EXPECT_FLOAT_EQ(engine->noteFrequencies[69], 430.0f + engine->stored(param::GLOBAL_TUNE));
}
