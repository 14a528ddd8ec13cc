/*
 * Checks the per-voice LFO and modulation step by counting samples. Each test builds an engine
 * with makeEngine and sets parameters with setParameters. It then steps voice 0 on its own, either
 * through renderLfo or through the whole stepModulation, and compares the outputs with timings
 * worked out from rates in hertz. The expected counts assume the default engine runs at 44100
 * samples a second, so 1 Hz is 44100 samples per cycle. engine->lfoRate is only read after at
 * least one render step, because that step is where the working rate is derived. The robustness
 * tests instead sweep random legal settings over several sample rates and check that every
 * modulation field stays finite.
 */
#include "EngineTestSupport.h"
#include "Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace kestavon;
using kestavon::test::makeEngine;
using kestavon::test::setParameters;
using kestavon::test::stepModulation;

namespace
{
// Used only for the reference sine in the start-delay test.
constexpr double pi = 3.14159265358979323846;

class LfoFixture : public ::testing::Test
{
protected:
    // Runs voice 0's LFO alone for `count` samples and returns its outputs.
    std::vector<float> run(int count)
    {
        // Each call to renderLfo advances the phase once and leaves that sample's value in
        // voice.lfo.output.
        std::vector<float> out;
        out.reserve(static_cast<size_t>(count));
        for (int n = 0; n < count; ++n)
        {
            renderLfo(voice);
            out.push_back(voice.lfo.output);
        }
        return out;
    }

    // Sample indices at which a repeating ramp wraps.
    static std::vector<int> wraps(const std::vector<float>& out)
    {
        // A jump of more than 0.5 between neighbouring samples counts as a wrap. At 1 Hz a ramp
        // rises only 1/44100 ≈ 2.3e-5 per sample, while a wrap drops it by about 1.
        std::vector<int> at;
        for (size_t n = 1; n < out.size(); ++n)
            if (std::abs(out[n] - out[n - 1]) > 0.5f)
                at.push_back(static_cast<int>(n));
        return at;
    }

    // voice binds to engine->voices[0], so it must stay declared after engine, which is
    // initialised first.
    std::unique_ptr<SynthEngine> engine = makeEngine();
    SynthVoice& voice = engine->voices[0];
};

TEST_F(LfoFixture, RampAtOneHertzRisesEvenlyAndWrapsOncePerSecond)
{
    setParameters(*engine, { { param::LFO_1, lfoRampUp }, { param::LFO_3, 1 } });
    const auto out = run(4 * 44100);
    // The ramp's step per sample is rate / sample rate, here 1 / 44100.
    EXPECT_NEAR(out[1001] - out[1000], 1.0f / 44100.0f, 1e-9f);
    const auto at = wraps(out);
    // Four seconds at 1 Hz give about four wraps, and at least three are needed to measure two
    // full periods.
    ASSERT_GE(at.size(), 3u);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], 44100, 44100 * 0.002);
    for (float v : out)
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST_F(LfoFixture, TriangleFirstFallsThenSpansItsRangeOncePerCycle)
{
    setParameters(*engine, { { param::LFO_1, lfoTriangle }, { param::LFO_3, 2 } });
    const auto out = run(2 * 44100);
    // A negative value 100 samples in shows the triangle starts by falling.
    EXPECT_LT(out[100], 0.0f);
    std::vector<int> peaks;
    for (size_t n = 1; n + 1 < out.size(); ++n)
        if (out[n] == 1.0f && out[n - 1] < 1.0f)
            peaks.push_back(static_cast<int>(n));
    ASSERT_GE(peaks.size(), 3u);
    // At 2 Hz one cycle is 44100 / 2 = 22050 samples.
    EXPECT_NEAR(peaks[2] - peaks[1], 22050, 22050 * 0.002);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -1.0f);
}

TEST_F(LfoFixture, SquareIsOnForTheFirstHalfCycleAndOffForTheSecond)
{
    setParameters(*engine, { { param::LFO_1, lfoSquare }, { param::LFO_3, 1 } });
    const auto out = run(3 * 44100);
    int ones = 0;
    // Samples 44100 to 88199 cover exactly one cycle at 1 Hz, so about half of them should read 1.
    for (int n = 44100; n < 2 * 44100; ++n)
    {
        ASSERT_TRUE(out[n] == 0.0f || out[n] == 1.0f);
        ones += out[n] == 1.0f;
    }
    EXPECT_NEAR(ones, 22050, 22050 * 0.002);
}

TEST_F(LfoFixture, RandomShapeHoldsOneValuePerCycleAndMovesThePan)
{
    // A draw that repeats the previous value (1 in 32768) hides a cycle from the count below,
    // so the draws come from a fixed seed.
    engine->seedRandom(1);
    setParameters(*engine, { { param::LFO_1, lfoRandom }, { param::LFO_3, 10 }, { param::PAN, 1 } });
    std::set<int> positions;
    int changes = 0;
    float last = 0.0f;
    for (int n = 0; n < 44100; ++n)
    {
        renderLfo(voice);
        ASSERT_LE(std::abs(voice.lfo.output), 1.0f);
        // Each new held value records the voice's pan position. More than three distinct positions
        // shows that PAN 1 lets the random shape move the pan.
        if (voice.lfo.output != last)
            ++changes, positions.insert(voice.scatterPosition);
        last = voice.lfo.output;
    }
    // At 10 Hz over one second, about ten new values are drawn.
    EXPECT_NEAR(changes, 10, 1);
    EXPECT_GT(positions.size(), 3u);
}

// lockMode goes to LFO_BPM and division to LFO_3b. bpm is the host tempo, and expectedHz is the
// rate the engine must settle on. For example, mode 1 with division 7 at 120 BPM gives 2 Hz, one
// cycle a beat, while division 0 gives 2/128 Hz and division 13 gives 128 Hz.
struct TempoCase
{
    float lockMode, division, bpm, expectedHz;
};

class TempoLock : public LfoFixture, public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P(TempoLock, DerivesTheRateFromTheHostTempo)
{
    const auto& c = GetParam();
    setParameters(*engine, { { param::LFO_1, lfoSine }, { param::LFO_3, 5 }, { param::LFO_BPM, c.lockMode }, { param::LFO_3b, c.division } });
    // 120 BPM becomes 2 beats a second.
    engine->beatsPerSecond = c.bpm / 60.0f;
    // Two render steps give the engine a chance to derive lfoRate from the tempo.
    run(2);
    EXPECT_FLOAT_EQ(engine->lfoRate, c.expectedHz) << "mode " << c.lockMode << ", division " << c.division;
    // The lock writes only lfoRate and never the stored LFO_3 value.
    EXPECT_EQ(engine->stored(param::LFO_3), 5.0f) << "the user's rate stays as set";
}

// Whatever the host reports, the locked rate stays within the free rate's range, 0 to 880 Hz
// (64 cycles a beat reach it at 825 BPM); a tempo that is not a number leaves the rate in use.
INSTANTIATE_TEST_SUITE_P(Table, TempoLock,
                         ::testing::Values(TempoCase { 1, 7, 120, 2.0f }, TempoCase { 1, 0, 120, 2.0f / 128 },
                                           TempoCase { 2, 7, 120, 3.0f }, TempoCase { 2, 0, 120, 3.0f / 128 },
                                           TempoCase { 3, 7, 120, 4.0f / 3 }, TempoCase { 1, 13, 120, 128.0f },
                                           TempoCase { 1, 9, 90, 6.0f }, TempoCase { 0, 7, 120, 5.0f },
                                           TempoCase { 1, 13, 825, 880.0f }, TempoCase { 2, 13, 1000, 880.0f },
                                           TempoCase { 1, 8, 2e5f, 880.0f }, TempoCase { 3, 0, 1e9f, 880.0f },
                                           TempoCase { 1, 7, std::numeric_limits<float>::infinity(), 880.0f },
                                           TempoCase { 1, 7, 0, 0.0f }, TempoCase { 1, 7, -120, 0.0f },
                                           TempoCase { 1, 7, std::numeric_limits<float>::quiet_NaN(), 5.0f }));

TEST_F(LfoFixture, TempoLockedRampAtOneBeatAndOneHundredTwentyBpmLastsHalfASecond)
{
    // One cycle a beat at 2 beats a second is 2 Hz, so the ramp wraps every 22050 samples.
    setParameters(*engine, { { param::LFO_1, lfoRampUp }, { param::LFO_BPM, 1 }, { param::LFO_3b, 7 } });
    engine->beatsPerSecond = 2.0f;
    const auto at = wraps(run(2 * 44100));
    ASSERT_GE(at.size(), 3u);
    EXPECT_NEAR(at[2] - at[1], 22050, 22050 * 0.002);
}

TEST_F(LfoFixture, LeavingTempoLockKeepsTheLockedRateUntilTheRateIsSetAgain)
{
    setParameters(*engine, { { param::LFO_1, lfoSine }, { param::LFO_3, 5 }, { param::LFO_BPM, 1 }, { param::LFO_3b, 7 } });
    engine->beatsPerSecond = 2.0f;
    run(10);
    setParameters(*engine, { { param::LFO_BPM, 0 } });
    run(10);
    // Turning the lock off alone does not bring back the free rate of 5 Hz.
    EXPECT_EQ(engine->lfoRate, 2.0f);

    // Setting LFO_3 again, even to the value it already holds, is what makes the engine take up
    // the free rate once more.
    setParameters(*engine, { { param::LFO_3, 5 } }); // the same value, set again
    run(1);
    EXPECT_EQ(engine->lfoRate, 5.0f);
}

TEST_F(LfoFixture, RateZeroLetsTheSineFinishToItsZeroCrossingThenStops)
{
    setParameters(*engine, { { param::LFO_1, lfoSine }, { param::LFO_3, 5 } });
    // One cycle at 5 Hz is 8820 samples, and 5300 / 8820 ≈ 0.6 of a cycle.
    run(5300); // 0.6 of a cycle: in the negative swing
    ASSERT_LT(voice.lfo.output, -0.3f);

    setParameters(*engine, { { param::LFO_3, 0 } });
    const auto out = run(44100);
    // stop is the index of the first exact zero. Every output before it must still be negative,
    // and it must come within 4410 samples.
    size_t stop = 0;
    while (stop < out.size() && out[stop] != 0.0f)
        ++stop;
    ASSERT_GT(stop, 1u);
    EXPECT_LT(stop, 44100u / 10);
    for (size_t n = 0; n + 1 < stop; ++n)
        ASSERT_LT(out[n], 0.0f) << "the swing finishes before stopping";
    // out[stop - 1] is the value that crosses zero, so it must lie within 0.01 of zero.
    EXPECT_LT(std::abs(out[stop - 1]), 0.01f) << "the last value is the one across zero";
    for (size_t n = stop; n < out.size(); ++n)
        ASSERT_EQ(out[n], 0.0f);
    EXPECT_EQ(engine->lfoRate, 0.0f);

    // The stop writes only the engine's own rate: the user's next setting is not lost.
    setParameters(*engine, { { param::LFO_3, 3 } });
    run(2);
    EXPECT_EQ(engine->lfoRate, 3.0f);
    EXPECT_EQ(engine->stored(param::LFO_3), 3.0f);
}

TEST_F(LfoFixture, StartDelayHoldsTheOutputAtZeroThenStartsFromPhaseZero)
{
    // LFO_2 at 0.5 sets a start delay of half a second, 22050 samples at 44100 Hz.
    setParameters(*engine, { { param::LFO_1, lfoSine }, { param::LFO_2, 0.5f }, { param::LFO_3, 5 },
                             { param::ENV1_1, 1 }, { param::ENV1_4, 1 } });
    run(100); // let the rate settle before the note
    engine->noteOnPoly(60, 100);
    const auto out = run(44100);
    for (int n = 0; n < 22049; ++n)
        ASSERT_EQ(out[n], 0.0f) << "sample " << n;
    for (int k = 10; k < 2000; k += 97)
        EXPECT_NEAR(out[22049 + k], std::sin(2 * pi * 5 * k / 44100.0), 2e-3) << "sample " << k << " after the delay";
}

TEST_F(LfoFixture, DriftWandersWithinItsShareOfASemitone)
{
    setParameters(*engine, { { param::LFO_1, lfoSine }, { param::LFO_3, 10 }, { param::LFO_4, 10 } });
    // One render step applies the new rate and drift settings before the drift is stepped
    // directly.
    run(1);
    // The wander stays inside one semitone's share of the rate: 10 × (1.059463 − 1) ≈ 0.5946 Hz on
    // either side.
    const float depth = 10.0f * (1.059463f - 1.0f); // 5.9463 % of 10 Hz
    // The wander first climbs to one end, then crosses to the other, each at a drawn speed of
    // 0.1 to 10 Hz per second: at the slowest, 3 x 0.59 Hz takes 17.8 s.
    float lowest = 0, highest = 0;
    for (int n = 0; n < 20 * 44100; ++n)
    {
        // lfoDriftStep advances the wander once and returns the offset it has now reached.
        const float offset = lfoDriftStep(voice);
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
    }
    EXPECT_NEAR(highest, depth, 1e-4f);
    EXPECT_NEAR(lowest, -depth, 1e-4f);

    // With LFO_4 at 0 the drift offset must be exactly zero from the first step.
    setParameters(*engine, { { param::LFO_4, 0 } });
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(lfoDriftStep(voice), 0.0f);
}

class OneShotRamp : public LfoFixture, public ::testing::WithParamInterface<float>
{
};

TEST_P(OneShotRamp, AtTwoHertzFreesItsVoiceHalfASecondAfterTheNoteStarts)
{
    // Both amplitude and filter envelopes are set to hold at full sustain, so only the one-shot
    // ramp's end can free the voice.
    setParameters(*engine, { { param::LFO_1, GetParam() }, { param::LFO_3, 2 }, { param::ENV1_1, 0.001f },
                             { param::ENV1_5, 0.001f }, { param::ENV1_2, 1 }, { param::ENV1_3, 100 },
                             { param::ENV1_4, 1 }, { param::ENV2_1, 0.01f }, { param::ENV2_2, 1 }, { param::ENV2_4, 1 } });
    run(1);
    engine->noteOnPoly(60, 100);
    int n = 0;
    // The loop steps the whole modulation until the amplitude envelope turns Off. It is capped at
    // one second so that a voice that never ends still stops the loop.
    while (voice.amp.state != Off && n < 44100)
        stepModulation(voice), ++n;
    // At 2 Hz a single ramp cycle lasts 22050 samples.
    EXPECT_NEAR(n, 22050, 22050 * 0.002) << "shape " << GetParam();
    EXPECT_EQ(voice.lfo.oneShotDone, 0) << "the voice's end clears the one-shot mark";
}

// The two shape values are each run as a one-shot ramp.
INSTANTIATE_TEST_SUITE_P(UpAndDown, OneShotRamp, ::testing::Values(2.0f, 4.0f));

// Every envelope and LFO setting inside its range, at rates from 8 kHz to 384 kHz, keeps
// the voice's modulation state finite.
TEST(ModulationRobustness, StaysFiniteAtEveryLegalSettingAndRate)
{
    const int indices[] = { param::LFO_1, param::LFO_2, param::LFO_3, param::LFO_4, param::LFO_3b, param::LFO_BPM,
                            param::ENV1_1, param::ENV1_2, param::ENV1_3, param::ENV1_4, param::ENV1_5, param::ENV1LOOP,
                            param::ENV2_1, param::ENV2_2, param::ENV2_3, param::ENV2_4, param::ENV2_5, param::ENV2LOOP,
                            param::PAN };
    const float rates[] = { 8000, 11025, 44100, 96000, 192000, 384000 };
    std::mt19937 random(7);

    // The 120 trials cycle through the six sample rates, so each rate is tried 20 times.
    for (int trial = 0; trial < 120; ++trial)
    {
        auto engine = makeEngine(rates[trial % 6]);
        for (int index : indices)
        {
            // Each setting is picked as its range's minimum, its maximum, or a uniform value
            // between them, each with equal chance.
            const auto range = engineRanges[index];
            const int pick = std::uniform_int_distribution<int>(0, 2)(random);
            const float value = pick == 0 ? range.minimum : pick == 1 ? range.maximum
                                                                     : std::uniform_real_distribution<float>(range.minimum, range.maximum)(random);
            engine->setParameter(index, value);
        }
        // A random tempo between 30 and 300 BPM gives tempo-locked settings a rate to derive.
        engine->beatsPerSecond = std::uniform_real_distribution<float>(0.5f, 5.0f)(random);
        engine->applyPendingRequests();

        auto& voice = engine->voices[0];
        // Each phase runs for a tenth of a second at the engine's own sample rate.
        const int length = static_cast<int>(engine->sampleRate()) / 10;
        auto finite = [&] {
            for (float v : { voice.amp.level, voice.filterEnvelope.level, voice.amp.holdCounter, voice.filterEnvelope.holdCounter,
                             voice.amp.decayCoefficient, voice.amp.releaseCoefficient, voice.amp.decayBase, voice.amp.releaseBase,
                             voice.lfo.phase, voice.lfo.output, voice.lfo.value, voice.lfo.driftOffset, voice.lfo.driftSpeed,
                             voice.lfo.delayCounter, voice.leftGainTarget, voice.rightGainTarget, engine->lfoRate })
                if (!std::isfinite(v))
                    return false;
            return true;
        };

        engine->noteOnPoly(60, 100);
        for (int phase = 0; phase < 4; ++phase)
        {
            // The four phases are: the note held, a note-off sent as velocity 0, a new note forced
            // into StealFade, and finally every voice reset.
            if (phase == 1)
                engine->noteOnPoly(60, 0);
            if (phase == 2)
                engine->noteOnPoly(62, 127), engine->voices[0].amp.state = StealFade;
            if (phase == 3)
                engine->resetAllVoices();
            for (int n = 0; n < length; ++n)
            {
                stepModulation(voice);
                ASSERT_TRUE(finite()) << "trial " << trial << ", rate " << engine->sampleRate() << ", phase " << phase << ", sample " << n;
            }
        }
    }
}

// Before the host pushes its values every time is stored as 0, below the shortest legal
// time; a full sustain must not turn the zero decay time into 0 / 0.
TEST(ModulationRobustness, ZeroTimesBeforeTheFirstPushStayFinite)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::ENV1_3, 100 }, { param::ENV2_3, 100 } });
    // Because only the sustains are set, the decay time stays at 0, so the envelope's run into
    // sustain is what exercises the 0 / 0 case.
    engine->noteOnPoly(60, 100);
    auto& voice = engine->voices[0];
    for (int n = 0; n < 1000; ++n)
    {
        stepModulation(voice);
        ASSERT_TRUE(std::isfinite(voice.amp.level) && std::isfinite(voice.filterEnvelope.level)) << "sample " << n;
    }
    // After 1000 samples the amplitude envelope must have reached Sustain rather than stalling on
    // a non-finite level.
    EXPECT_EQ(voice.amp.state, Sustain);
}

} // namespace
