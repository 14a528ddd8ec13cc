/*
 * Checks the engine's amplitude and filter envelopes sample by sample: how long each stage lasts,
 * how fast the steal and kill fades run, looping, and how sustain changes act on a held note. Each
 * fixture test starts a fresh 44100 Hz engine, applies default envelope times and then the test's
 * own settings, settles every voice and plays note 60, so voice 0 is the voice under test. Tests
 * advance it with stepModulation, which runs the LFO, the filter envelope and the amp envelope in
 * render order, and count the samples spent in each stage. Expected counts come from a time in
 * seconds times 44100, or from fadeLength for the multiplicative fades.
 */
#include "EngineTestSupport.h"
#include "Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestavon;
using kestavon::test::makeEngine;
using kestavon::test::samplesInAmpStage;
using kestavon::test::setParameters;
using kestavon::test::stepModulation;

namespace
{
// One table row: a stage length in samples and the exact coefficient expCoefficient must give for
// it when the second argument is 0.02.
struct CoefficientCase
{
    float length, expected;
};

class ExpCoefficient : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P(ExpCoefficient, MatchesTheFastExponential)
{
    const auto& c = GetParam();
    // EXPECT_FLOAT_EQ allows four units in the last place, so each expected value pins the fast
    // exponential's own rounding, not just the true exponential; zero and negative lengths must
    // both give 0.
    EXPECT_FLOAT_EQ(expCoefficient(c.length, 0.02f), c.expected) << "length " << c.length;
}

// Lengths of decay times 1 s, 0.1 s and 0.001 s at 44100 Hz (x 1.25).
INSTANTIATE_TEST_SUITE_P(Table, ExpCoefficient,
                         ::testing::Values(CoefficientCase { 0.0f, 0.0f }, CoefficientCase { -3.0f, 0.0f },
                                           CoefficientCase { 55125.0f, 0.9999289f }, CoefficientCase { 5512.5f, 0.99928963f },
                                           CoefficientCase { 55.125f, 0.93140775f }));

// A voice on a fresh engine at 44100 Hz with the given envelope settings, note 60 started.
class EnvelopeFixture : public ::testing::Test
{
protected:
    // Defaults go in first and the test's settings second, so any setting a test names overrides
    // them: both envelopes get 1 ms attack and hold, 0.1 s decay and release, and sustain 50.
    void start(std::initializer_list<std::pair<int, float>> settings)
    {
        setParameters(*engine, { { param::ENV1_1, 0.001f }, { param::ENV1_5, 0.001f }, { param::ENV1_2, 0.1f },
                                 { param::ENV1_3, 50 }, { param::ENV1_4, 0.1f }, { param::ENV2_1, 0.001f },
                                 { param::ENV2_5, 0.001f }, { param::ENV2_2, 0.1f }, { param::ENV2_3, 50 },
                                 { param::ENV2_4, 0.1f } });
        setParameters(*engine, settings);
        // Settling comes after the settings because a change of mode or voice count puts the
        // voices into their kill fade, which would otherwise still be running when the note
        // starts.
        kestavon::test::settleVoices(*engine);
        engine->noteOnPoly(60, 127);
    }

    // Steps until the amp stage is entered, whereas samplesInAmpStage waits for it to be left.
    // After 10 million samples it records a fatal failure if the stage never arrives.
    void runUntilAmpStage(int stage)
    {
        for (int n = 0; n < 10'000'000 && voice.amp.state != stage; ++n)
            stepModulation(voice);
        ASSERT_EQ(voice.amp.state, stage);
    }

    // Samples for a level shrinking by `rate / sampleRate` of itself per sample to fall from 1 to `floor`.
    static int fadeLength(float rate, float floor)
    {
        // Computed in double. For example, rate 200 and floor 0.001 give ln 0.001 / ln(1 -
        // 200/44100) = -6.9078 / -0.0045454 = 1519.7, which rounds up to 1520 samples.
        return static_cast<int>(std::ceil(std::log(floor) / std::log(1.0 - rate / 44100.0)));
    }

    // engine is declared before voice, so it exists when voice binds to its first element;
    // swapping the two members would bind the reference to an engine that has not been made yet.
    std::unique_ptr<SynthEngine> engine = makeEngine();
    SynthVoice& voice = engine->voices[0];
};

TEST_F(EnvelopeFixture, AttackOfAMillisecondTakesFortyFiveSamplesThenDecays)
{
    start({});
    // 1 ms at 44100 Hz is 44.1 samples, so the stage is expected to end on the 45th step with the
    // level exactly 1.
    EXPECT_EQ(samplesInAmpStage(voice, Attack), 45);
    EXPECT_EQ(voice.amp.state, Decay);
    EXPECT_EQ(voice.amp.level, 1.0f);
}

TEST_F(EnvelopeFixture, HoldKeepsFullLevelForItsTime)
{
    start({ { param::ENV1_5, 0.01f } });
    // The attack has to finish first; 0.01 s of hold is then 441 samples.
    runUntilAmpStage(Hold);
    EXPECT_NEAR(samplesInAmpStage(voice, Hold), 441, 1);
    EXPECT_EQ(voice.amp.state, Decay);
}

TEST_F(EnvelopeFixture, ReleaseFromFullLevelLastsAQuarterLongerThanItsTime)
{
    // The exponential aims 2% below zero and crosses zero after 1.25 x the release time.
    start({ { param::ENV1_3, 100 }, { param::ENV1_4, 1 } });
    runUntilAmpStage(Sustain);
    // A velocity of 0 is the note-off here. From sustain 100 the 1 s release should take 1.25 x
    // 44100 = 55125 samples.
    engine->noteOnPoly(60, 0);
    EXPECT_NEAR(samplesInAmpStage(voice, Release), 55125, 55125 * 0.005);
    EXPECT_EQ(voice.amp.state, Off);
    EXPECT_EQ(voice.amp.level, 0.0f);
}

TEST_F(EnvelopeFixture, LinearFilterDecayAndReleaseTakeTheirTimes)
{
    // The amp sustain of 100 keeps the voice sounding while the filter envelope, with sustain 0,
    // runs down. 0.1 s of decay is 4410 samples and 0.05 s of release is 2205.
    start({ { param::ENV2_3, 0 }, { param::ENV2_2, 0.1f }, { param::ENV2_4, 0.05f }, { param::ENV1_3, 100 } });
    for (int n = 0; n < 45; ++n)
        stepModulation(voice);
    ASSERT_EQ(voice.filterEnvelope.state, Decay);
    int decay = 0;
    while (voice.filterEnvelope.state == Decay)
        stepModulation(voice), ++decay;
    EXPECT_NEAR(decay, 4410, 2);
    EXPECT_EQ(voice.filterEnvelope.state, Sustain);

    setParameters(*engine, { { param::ENV2_3, 50 } }); // sustain raised: the level follows
    // At the decay's rate of 0.5 per 4410 samples, rising from 0 to 0.5 takes about 4410 samples,
    // so 10000 is enough to arrive.
    for (int n = 0; n < 10000; ++n)
        stepModulation(voice);
    ASSERT_EQ(voice.filterEnvelope.level, 0.5f);
    engine->noteOnPoly(60, 0);
    EXPECT_EQ(voice.filterEnvelope.releaseStart, 0.5f);
    int release = 0;
    while (voice.filterEnvelope.state == Release)
        stepModulation(voice), ++release;
    EXPECT_NEAR(release, 2205 * 0.98, 2); // ends at 0.01, 2% of the way before zero
    EXPECT_EQ(voice.filterEnvelope.level, 0.0f);
}

TEST_F(EnvelopeFixture, StealFadeRunsOutThenAttacksFromZero)
{
    // The extra notes fill every voice, so the next note has to take one over.
    start({ { param::ENV1_3, 100 }, { param::ENV2_3, 100 }, { param::VOICE_COUNT, 3 } });
    engine->noteOnPoly(62, 127);
    engine->noteOnPoly(64, 127);
    engine->noteOnPoly(65, 127);
    runUntilAmpStage(Sustain);
    ASSERT_GT(voice.amp.level, 0.99f);

    engine->noteOnPoly(67, 127); // steals voice 0
    ASSERT_EQ(voice.amp.state, StealFade);
    int filterFade = 0;
    for (int n = 1; voice.filterEnvelope.state == StealFade; ++n)
    {
        stepModulation(voice);
        filterFade = n;
    }
    // 999.99994 is the float nearest the fade rate; falling to 0.01 at 1 - 1000/44100 per sample
    // takes ln 0.01 / -0.0229367 = 200.8, which rounds up to 201 samples.
    EXPECT_NEAR(filterFade, fadeLength(999.99994f, 0.01f), 1);
    EXPECT_EQ(voice.filterEnvelope.state, Attack);
    // The amp count starts where the filter fade stopped, so the two are added before being
    // compared with the whole amp fade: 1520 samples to reach 0.001 at rate 200.
    EXPECT_NEAR(filterFade + samplesInAmpStage(voice, StealFade), fadeLength(200, 0.001f), 2);
    EXPECT_EQ(voice.amp.state, Attack);
    EXPECT_LT(voice.amp.level, 0.05f);
}

TEST_F(EnvelopeFixture, KillFadeSilencesEveryVoiceWithinMilliseconds)
{
    start({ { param::ENV1_3, 100 } });
    runUntilAmpStage(Sustain);
    engine->resetAllVoices();
    ASSERT_EQ(voice.amp.state, KillFade);
    // At rate 1000 the fade to 0.001 takes 6.9078 / 0.0229367 = 301.2, which rounds up to 302
    // samples.
    EXPECT_NEAR(samplesInAmpStage(voice, KillFade), fadeLength(999.99994f, 0.001f), 1);
    EXPECT_EQ(voice.amp.state, Off);
    EXPECT_EQ(voice.filterEnvelope.state, Off);
    EXPECT_EQ(voice.amp.level, 0.0f);
}

TEST_F(EnvelopeFixture, LoopCyclesBetweenFullLevelAndSustainUntilReleased)
{
    // With loop on, each time the decay reaches the sustain level of 0.5 the voice goes back to
    // attack. Every cycle spends 88 samples in hold and 441 in decay, so one second runs well over
    // 20 cycles and never reaches Sustain.
    start({ { param::ENV1LOOP, 1 }, { param::ENV1_5, 0.002f }, { param::ENV1_2, 0.01f } });
    int attacks = 0, lastState = voice.amp.state;
    float lowest = 1.0f;
    for (int n = 0; n < 44100; ++n)
    {
        stepModulation(voice);
        ASSERT_NE(voice.amp.state, Sustain);
        if (voice.amp.state == Attack && lastState == Decay)
        {
            ++attacks;
            EXPECT_EQ(voice.amp.level, 0.5f);
        }
        if (attacks > 0)
            lowest = std::min(lowest, voice.amp.level);
        lastState = voice.amp.state;
    }
    EXPECT_GT(attacks, 20);
    EXPECT_GE(lowest, 0.5f);

    engine->noteOnPoly(60, 0);
    runUntilAmpStage(Off);
}

class SilentSustain : public EnvelopeFixture, public ::testing::WithParamInterface<float>
{
};

TEST_P(SilentSustain, EndsTheVoiceWhenTheDecayGetsThere)
{
    // Both loop settings are checked: with sustain 0 the voice ends straight out of Decay without
    // a release.
    start({ { param::ENV1_3, 0 }, { param::ENV1LOOP, GetParam() } });
    runUntilAmpStage(Decay);
    const int decay = samplesInAmpStage(voice, Decay);
    EXPECT_GT(decay, 0);
    EXPECT_EQ(voice.amp.state, Off) << "loop " << GetParam();
    EXPECT_EQ(voice.amp.level, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(LoopOffAndOn, SilentSustain, ::testing::Values(0.0f, 1.0f));

TEST_F(EnvelopeFixture, FullSustainLeavesTheDecayAtOnceAndHoldsJustBelowOne)
{
    start({ { param::ENV1_3, 100 } });
    runUntilAmpStage(Decay);
    // At full sustain the decay's target is already reached, so one step moves the voice to
    // Sustain, and the level then stays fixed.
    EXPECT_EQ(samplesInAmpStage(voice, Decay), 1);
    EXPECT_EQ(voice.amp.state, Sustain);
    const float level = voice.amp.level;
    EXPECT_LT(level, 1.0f);
    EXPECT_GT(level, 0.999f);
    for (int n = 0; n < 1000; ++n)
        stepModulation(voice);
    EXPECT_EQ(voice.amp.level, level);
}

TEST_F(EnvelopeFixture, RaisingSustainLiftsAHeldNoteAtTheDecayRate)
{
    start({ { param::ENV1_3, 20 }, { param::ENV2_3, 20 } });
    runUntilAmpStage(Sustain);
    for (int n = 0; n < 4410; ++n)
        stepModulation(voice);
    ASSERT_NEAR(voice.amp.level, 0.2f, 1e-3f);
    ASSERT_FLOAT_EQ(voice.filterEnvelope.level, 0.2f);

    setParameters(*engine, { { param::ENV1_3, 60 }, { param::ENV2_3, 60 } });
    const float amp = voice.amp.level;
    for (int n = 0; n < 1000; ++n)
        stepModulation(voice);
    // The rise runs at the decay's speed of a full unit per 0.1 s, so 0.4 / 4410 = 9.07e-5 per
    // sample, and 1000 samples give about 0.0907.
    const float step = 0.4f / (0.1f * 44100.0f);
    EXPECT_NEAR(voice.amp.level - amp, 1000 * step, 1e-4f);
    EXPECT_NEAR(voice.filterEnvelope.level - 0.2f, 1000 * step, 1e-4f);
    for (int n = 0; n < 10000; ++n)
        stepModulation(voice);
    EXPECT_FLOAT_EQ(voice.amp.level, 0.6f);
}

class OneShotShape : public EnvelopeFixture, public ::testing::WithParamInterface<float>
{
};

TEST_P(OneShotShape, ReleaseSilencesTheVoiceInTheSameSample)
{
    // With LFO_1 at either of these values, a note-off is expected to take both envelopes to Off
    // within one sample.
    start({ { param::LFO_1, GetParam() } });
    runUntilAmpStage(Sustain);
    engine->noteOnPoly(60, 0);
    EXPECT_EQ(samplesInAmpStage(voice, Release), 1);
    EXPECT_EQ(voice.amp.state, Off);
    EXPECT_EQ(voice.filterEnvelope.state, Off);
    EXPECT_EQ(voice.filterEnvelope.level, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(RampUpAndDownOnce, OneShotShape, ::testing::Values(2.0f, 4.0f));

} // namespace
