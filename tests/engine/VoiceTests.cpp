/*
 * Checks how the engine hands notes to voices and sets them up: poly allocation with four usable
 * voices, the state a note start leaves in a voice, velocity gain per mode and curve, mono and
 * legato note handling, and scatter panning. The allocation cases are lists of Event values
 * replayed against a fresh engine, after which each of the four voices is compared with one
 * VoiceExpectation. The velocity and scatter positions are table-driven in the same way, one
 * parameter struct per row. Envelope and modulation progress is driven through the test-support
 * helpers rather than full rendering.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

using namespace kestavon;
using kestavon::test::makeEngine;
using kestavon::test::setParameters;

namespace
{
// ---- poly voice allocation, with four usable voices ----

struct Event
{
    // The kind decides how the loop replays an event: on and off go through noteOnPoly with
    // velocity 100 or 0, while place writes the key and Attack straight into a voice, bypassing
    // allocation.
    enum Kind { on, off, place } kind;
    int key;
    int voice = 0; // place: which voice sounds `key` in its attack
};

Event on(int key) { return { Event::on, key }; }
Event off(int key) { return { Event::off, key }; }
// The arguments run voice first, key second, the reverse of the field order in the returned brace
// list.
Event place(int voice, int key) { return { Event::place, key, voice }; }

struct VoiceExpectation
{
    int key; // ignored when the voice is off
    // Compared against both the amp and the filter envelope state of the voice.
    int ampState;
};

struct AllocationCase
{
    const char* what;
    std::vector<Event> events;
    // Covers voices 0 to 3 only; every voice above those is separately required to stay Off.
    std::array<VoiceExpectation, 4> expected;
};

class PolyAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P(PolyAllocation, ChoosesTheVoiceTheNoteRulesName)
{
    const auto& c = GetParam();
    auto engine = makeEngine();
    // The case tables assume the usable limit this gives, which the test asserts below to be four.
    setParameters(*engine, { { param::VOICE_COUNT, 3 } });
    kestavon::test::settleVoices(*engine);

    for (const auto& event : c.events)
    {
        if (event.kind == Event::place)
        {
            auto& voice = engine->voices[event.voice];
            voice.key = event.key;
            // Both envelopes are set, because each voice's filter envelope state is later expected
            // to equal its amp state.
            voice.amp.state = voice.filterEnvelope.state = Attack;
        }
        else
        {
            // A velocity of 0 is how a release reaches noteOnPoly.
            engine->noteOnPoly(static_cast<float>(event.key), event.kind == Event::on ? 100.0f : 0.0f);
        }
    }

    EXPECT_EQ(engine->activeVoiceLimit, 4) << c.what;
    for (int i = 0; i < 4; ++i)
    {
        const auto& voice = engine->voices[i];
        EXPECT_EQ(voice.amp.state, c.expected[i].ampState) << c.what << ", voice " << i;
        EXPECT_EQ(voice.filterEnvelope.state, c.expected[i].ampState) << c.what << ", voice " << i;
        // The key is checked only on voices not Off, which is why idle can carry key 0.
        if (c.expected[i].ampState != Off)
            EXPECT_EQ(voice.key, c.expected[i].key) << c.what << ", voice " << i;
    }
    for (int i = 4; i < SynthEngine::numVoices; ++i)
        EXPECT_EQ(engine->voices[i].amp.state, Off) << c.what << ", voice " << i << " is beyond the limit";
}

constexpr VoiceExpectation idle { 0, Off };

// Example trace for the steal cases: keys 60, 62, 64 and 65 fill voices 0 to 3; 67 then takes
// voice 0 in StealFade and 69 takes voice 1, leaving 64 and 65 attacking. With nine keys, 67, 69,
// 71 and 72 put all four voices in StealFade, so 74 finds no voice left to steal and is dropped.
INSTANTIATE_TEST_SUITE_P(
    VoiceLimitFour, PolyAllocation,
    ::testing::Values(
        AllocationCase { "a key pressed again while it releases retriggers its own voice",
                         { on(60), on(62), off(60), on(60) },
                         { { { 60, Attack }, { 62, Attack }, idle, idle } } },
        AllocationCase { "a key pressed again during its steal fade retriggers that voice",
                         { on(60), on(62), on(64), on(65), on(67), on(67) },
                         { { { 67, Attack }, { 62, Attack }, { 64, Attack }, { 65, Attack } } } },
        AllocationCase { "new keys take the free voices in order",
                         { on(60), on(62), on(64) },
                         { { { 60, Attack }, { 62, Attack }, { 64, Attack }, idle } } },
        AllocationCase { "a releasing voice is stolen before any sounding one",
                         { on(60), on(62), on(64), on(65), off(64), on(67) },
                         { { { 60, Attack }, { 62, Attack }, { 67, StealFade }, { 65, Attack } } } },
        AllocationCase { "without a releasing voice the first voice not yet stolen goes",
                         { on(60), on(62), on(64), on(65), on(67), on(69) },
                         { { { 67, StealFade }, { 69, StealFade }, { 64, Attack }, { 65, Attack } } } },
        AllocationCase { "a note is dropped while every usable voice fades out for a steal",
                         { on(60), on(62), on(64), on(65), on(67), on(69), on(71), on(72), on(74) },
                         { { { 67, StealFade }, { 69, StealFade }, { 71, StealFade }, { 72, StealFade } } } },
        AllocationCase { "a release reaches only the first sounding voice with the key",
                         { place(1, 60), place(3, 60), off(60) },
                         { { idle, { 60, Release }, idle, { 60, Attack } } } },
        AllocationCase { "releasing a key that no voice plays changes nothing",
                         { on(60), off(61) },
                         { { { 60, Attack }, idle, idle, idle } } }));

// ---- note starts ----

TEST(PolyNoteStart, AFreeVoiceStartsFromSilenceAtTheNotesPitch)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::LFO_2, 0.5f }, { param::ENV1_2, 1 }, { param::ENV1_3, 50 }, { param::ENV1_4, 1 } });
    auto& voice = engine->voices[0];
    float& osc1Phase = engine->voiceLanes.oscillators[0].phase[0];
    // Nonzero phases and level are planted so the test can see the note start reset them to zero.
    osc1Phase = voice.amp.level = voice.lfo.phase = 0.3f;

    engine->noteOnPoly(69, 64);

    EXPECT_EQ(engine->lastVelocity, 64.0f);
    EXPECT_EQ(voice.key, 69);
    EXPECT_EQ(voice.oscillators[1].noteIndex, 69);
    EXPECT_EQ(voice.oscillators[2].baseNote, 69);
    // Key 69 is the A at 440 Hz, checked on the first oscillator's frequency.
    EXPECT_FLOAT_EQ(voice.oscillators[0].frequency, 440.0f);
    EXPECT_EQ(osc1Phase, 0.0f);
    EXPECT_EQ(voice.amp.level, 0.0f);
    EXPECT_EQ(voice.lfo.phase, 0.0f);
    EXPECT_EQ(voice.amp.state, Attack);
    EXPECT_FLOAT_EQ(voice.amp.decayCoefficient, 0.9999289f);
    EXPECT_EQ(voice.oscillators[1].driftMain.rate, 1.0f);
    EXPECT_FLOAT_EQ(voice.lfo.delayCounter, 22050.0f);
}

TEST(PolyNoteStart, ARetriggerAttacksFromTheCurrentLevel)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::ENV1_1, 1 }, { param::ENV1_4, 1 } });
    auto& voice = engine->voices[0];
    engine->noteOnPoly(60, 127);
    // Only the voice's modulation is stepped, enough for the attack to raise the level above zero
    // before the release.
    for (int i = 0; i < 1000; ++i)
        kestavon::test::stepModulation(voice);
    engine->noteOnPoly(60, 0);
    const float level = voice.amp.level;
    ASSERT_GT(level, 0.0f);

    // The same key returns to voice 0 in Attack from the level it had, not from zero, and voice 1
    // stays unused.
    engine->noteOnPoly(60, 127);
    EXPECT_EQ(voice.amp.state, Attack);
    EXPECT_EQ(voice.amp.level, level);
    EXPECT_EQ(engine->voices[1].amp.state, Off);
}

// ---- velocity ----

struct VelocityCase
{
    float mode, velocityTarget, velocityCurve, velocity;
    float expectedGain;
};

class VelocityGain : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P(VelocityGain, FollowsTheModesCurve)
{
    const auto& c = GetParam();
    auto engine = makeEngine();
    setParameters(*engine, { { param::MODE, c.mode }, { param::VELOCITY_1, c.velocityTarget }, { param::VELOCITY_2, c.velocityCurve } });
    kestavon::test::settleVoices(*engine);
    engine->monoNoteStackTop = 0; // the processor has pushed the key
    if (c.mode == 0)
        engine->noteOnPoly(60, c.velocity);
    else
        engine->noteOnMono(60, c.velocity, 0);
    EXPECT_FLOAT_EQ(engine->voices[0].velocityGainTarget, c.expectedGain)
        << "mode " << c.mode << ", curve " << c.velocityCurve << ", velocity " << c.velocity;
}

// In mode 0 the curve has no effect: velocity 64 gives 64 / 127 = 0.503937 with curve 50 or 100. A
// VELOCITY_1 of 1 or 2 gives a flat 1.0. In mode 1 the curve shapes the gain, and mode 2 gives the
// same 0.7796882 as mode 1 at velocity 64 and curve 50.
INSTANTIATE_TEST_SUITE_P(
    Table, VelocityGain,
    ::testing::Values(
        VelocityCase { 0, 0, 50, 64, 0.503937f }, VelocityCase { 0, 0, 100, 64, 0.503937f },
        VelocityCase { 0, 1, 50, 64, 1.0f },
        VelocityCase { 1, 0, 50, 1, 0.52499992f }, VelocityCase { 1, 0, 50, 64, 0.7796882f },
        VelocityCase { 1, 0, 50, 127, 1.0139502f }, VelocityCase { 2, 0, 50, 64, 0.7796882f },
        VelocityCase { 1, 0, 100, 64, 0.2639118f }, VelocityCase { 1, 0, 100, 127, 0.6366238f },
        VelocityCase { 1, 0, 0, 1, 0.99999994f }, VelocityCase { 1, 0, 0, 127, 1.0402861f },
        VelocityCase { 1, 2, 100, 64, 1.0f }));

// ---- mono and legato ----

TEST(MonoNotes, ClampTheKeyAndVelocityAndPlayOnVoiceZero)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::MODE, 1 }, { param::ENV1_2, 1 }, { param::ENV1_4, 1 } });
    kestavon::test::settleVoices(*engine);
    // Key 5 is raised to 12 and velocity 200 lowered to 127, as the checks below expect.
    engine->noteOnMono(5, 200, 0);

    const auto& voice = engine->voices[0];
    EXPECT_EQ(voice.key, 12);
    EXPECT_EQ(voice.oscillators[0].baseNote, 12);
    EXPECT_EQ(engine->lastVelocity, 127.0f);
    // Mono mode leaves one usable voice, so voice 1 stays Off.
    EXPECT_EQ(engine->activeVoiceLimit, 1);
    EXPECT_EQ(voice.amp.state, Attack);
    EXPECT_EQ(engine->voices[1].amp.state, Off);
}

TEST(MonoNotes, MonoRestartsTheEnvelopesForEveryKeyAndReleasesOnItsKeyOnly)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::MODE, 1 }, { param::ENV1_1, 0.001f }, { param::ENV1_2, 1 }, { param::ENV1_3, 50 }, { param::ENV1_4, 1 } });
    kestavon::test::settleVoices(*engine);
    auto& voice = engine->voices[0];
    engine->noteOnMono(60, 100, 0);
    // With a 0.001 attack, 200 modulation steps are enough to pass into Decay.
    for (int i = 0; i < 200; ++i)
        kestavon::test::stepModulation(voice);
    ASSERT_EQ(voice.amp.state, Decay);

    engine->noteOnMono(64, 100, 0);
    EXPECT_EQ(voice.amp.state, Attack);
    EXPECT_EQ(voice.oscillators[1].baseNote, 64);

    // Releasing a key that is not the sounding one leaves the envelope in Attack.
    engine->noteOnMono(60, 0, 0); // not the sounding key
    EXPECT_EQ(voice.amp.state, Attack);
    engine->noteOnMono(64, 0, 0);
    EXPECT_EQ(voice.amp.state, Release);
    // The filter envelope's release starts from the level it had reached, not from its sustain
    // value.
    EXPECT_EQ(voice.filterEnvelope.releaseStart, voice.filterEnvelope.level);
}

TEST(MonoNotes, LegatoMovesThePitchWithoutRestartingAndSustainsOnReturn)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::MODE, 2 }, { param::ENV1_1, 0.001f }, { param::ENV1_2, 1 }, { param::ENV1_3, 50 }, { param::ENV1_4, 1 } });
    kestavon::test::settleVoices(*engine);
    auto& voice = engine->voices[0];

    // The processor keeps the held keys; key A alone first, then B on top of it.
    engine->monoNoteStackTop = 0;
    engine->noteOnMono(57, 100, 0);
    for (int i = 0; i < 200; ++i)
        kestavon::test::stepModulation(voice);
    ASSERT_EQ(voice.amp.state, Decay);
    const float level = voice.amp.level;

    // A stack top of 1 stands for two held keys, so the new key only moves the pitch: state and
    // level stay as they were in Decay.
    engine->monoNoteStackTop = 1;
    engine->noteOnMono(60, 100, 0);
    EXPECT_EQ(voice.amp.state, Decay);
    EXPECT_EQ(voice.amp.level, level);
    EXPECT_EQ(voice.oscillators[0].baseNote, 60);

    engine->noteOnMono(60, 0, 1); // B released while A is held
    // With A still held, letting go of B settles the envelope in Sustain rather than starting the
    // release.
    EXPECT_EQ(voice.amp.state, Sustain);
    engine->monoNoteStackTop = 0;
    engine->noteOnMono(57, 100, 1); // the return to A
    // Returning to A keeps Sustain and moves the key and the base notes of the oscillators to 57.
    EXPECT_EQ(voice.amp.state, Sustain);
    EXPECT_EQ(voice.key, 57);
    EXPECT_EQ(voice.oscillators[2].baseNote, 57);

    engine->noteOnMono(57, 0, 0);
    EXPECT_EQ(voice.amp.state, Release);
}

// ---- scatter ----

struct ScatterCase
{
    int position;
    float left, right;
};

class ScatterPosition : public ::testing::TestWithParam<ScatterCase>
{
};

TEST_P(ScatterPosition, GivesTheEqualPowerTargets)
{
    const auto& c = GetParam();
    auto engine = makeEngine();
    auto& voice = engine->voices[0];
    applyScatterPosition(voice, c.position);
    // The tolerance is relative, one part in a million, with a floor of 1e-19 so the near-zero
    // targets at positions -10 and 10 are still checked. For example, position -5 gives 0.875 left
    // and 0.5 right, and position 0 gives 0.75 on each side.
    EXPECT_NEAR(voice.leftGainTarget, c.left, std::max(c.left, 1e-19f) * 1e-6f) << "position " << c.position;
    EXPECT_NEAR(voice.rightGainTarget, c.right, std::max(c.right, 1e-19f) * 1e-6f) << "position " << c.position;
    EXPECT_EQ(voice.leftGain, 0.5f) << "the renderer moves the current gains, not the draw";
}

INSTANTIATE_TEST_SUITE_P(FivePositions, ScatterPosition,
                         ::testing::Values(ScatterCase { -10, 1.0f, 8.131516e-20f }, ScatterCase { -5, 0.875f, 0.5f },
                                           ScatterCase { 0, 0.75f, 0.75f }, ScatterCase { 5, 0.5f, 0.875f },
                                           ScatterCase { 10, 8.131516e-20f, 1.0f }));

TEST(Scatter, NeverRepeatsAPositionAndReachesAllTwentyOne)
{
    auto engine = makeEngine();
    setParameters(*engine, { { param::PAN, 1 } });
    auto& voice = engine->voices[3];
    std::set<int> seen;
    int previous = voice.scatterPosition;
    // 2000 draws, each within -10 to 10 and unlike the one before, must between them cover all 21
    // positions.
    for (int i = 0; i < 2000; ++i)
    {
        randomizeScatterPan(voice);
        ASSERT_NE(voice.scatterPosition, previous);
        ASSERT_GE(voice.scatterPosition, -10);
        ASSERT_LE(voice.scatterPosition, 10);
        seen.insert(voice.scatterPosition);
        previous = voice.scatterPosition;
    }
    EXPECT_EQ(seen.size(), 21u);
}

TEST(Scatter, DrawsFromEachEnginesOwnGenerator)
{
    // Two engines with the same generator state draw the same positions even when their
    // draws interleave: no process-wide generator is involved.
    auto a = makeEngine();
    auto b = makeEngine();
    setParameters(*a, { { param::PAN, 1 } });
    setParameters(*b, { { param::PAN, 1 } });
    // Copying the generator state makes both engines start equal, so the interleaved draws can
    // match only if each engine draws from its own state.
    std::copy(std::begin(a->rngState), std::end(a->rngState), std::begin(b->rngState));
    for (int i = 0; i < 100; ++i)
    {
        randomizeScatterPan(a->voices[0]);
        randomizeScatterPan(b->voices[0]);
        ASSERT_EQ(a->voices[0].scatterPosition, b->voices[0].scatterPosition) << "draw " << i;
    }
}

TEST(Scatter, OffCentresEveryGain)
{
    auto engine = makeEngine();
    auto& voice = engine->voices[0];
    applyScatterPosition(voice, -10);
    // Position -10 gave targets of 1 and almost 0; after the note start, with PAN not set on this
    // engine, all four gains read 0.70710677, about 1/√2.
    engine->noteOnPoly(60, 100);
    for (float gain : { voice.leftGain, voice.rightGain, voice.leftGainTarget, voice.rightGainTarget })
        EXPECT_EQ(gain, 0.70710677f);
}
} // namespace
