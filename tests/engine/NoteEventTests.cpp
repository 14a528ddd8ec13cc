// Note events as a block hands them to the engine: the held-key stack of the mono modes, the
// glide count, and the releases that wait for the next block start.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestavon;
using kestavon::test::makeEngine;
using kestavon::test::setParameters;

namespace
{
// An engine in a key mode (0 poly, 1 mono, 2 legato) with every voice free, played block by block.
struct Keyboard
{
    std::unique_ptr<SynthEngine> engine = makeEngine();
    const SynthVoice& voice = engine->voices[0];

    explicit Keyboard(float mode)
    {
        setParameters(*engine, { { param::MODE, mode }, { param::ENV1_4, 1 } });
        kestavon::test::settleVoices(*engine);
    }

    // A new block: what waited for its start happens, then the events.
    Keyboard& block() { engine->beginBlock(); return *this; }
    Keyboard& on(int note, int velocity = 100) { engine->noteOn(note, velocity); return *this; }
    Keyboard& off(int note) { engine->noteOff(note); return *this; }

    std::vector<int> held() const
    {
        std::vector<int> notes;
        for (int i = 0; i <= engine->monoNoteStackTop; ++i)
            notes.push_back(engine->monoNoteStack[i].note);
        return notes;
    }
};

class EveryKeyMode : public ::testing::TestWithParam<float>
{
};
} // namespace

TEST_P(EveryKeyMode, AKeyReleasedInTheBlockOfItsPressEndsAtTheNextBlockStart)
{
    Keyboard keys(GetParam());
    keys.block().on(60).off(60);
    EXPECT_EQ(keys.voice.key, 60);
    EXPECT_EQ(keys.voice.amp.state, Attack);
    keys.block();
    EXPECT_EQ(keys.voice.amp.state, Release);
    EXPECT_EQ(keys.engine->monoNoteStackTop, -1);

    // Pressed, released and pressed again in one block: the first note ends before the second
    // starts, and the second stays held through the next block start.
    keys.block().on(62).off(62).on(62).block();
    const SynthVoice* second = nullptr;
    for (const auto& v : keys.engine->voices)
        if (v.key == 62 && v.isSounding())
            second = &v;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->amp.state, Attack);
    keys.off(62);
    EXPECT_EQ(second->amp.state, Release) << "a release in a later block acts at once";
}

INSTANTIATE_TEST_SUITE_P(PolyMonoLegato, EveryKeyMode, ::testing::Values(0.0f, 1.0f, 2.0f));

TEST(NoteEvents, KeysOutsideTheKeyboardStartNothingButTheirReleasesCount)
{
    Keyboard poly(0);
    poly.block().on(SynthEngine::lowestKey - 1).on(SynthEngine::highestKey + 1);
    EXPECT_FALSE(poly.voice.isSounding());
    EXPECT_EQ(poly.engine->glideNoteCount, 0);
    poly.on(SynthEngine::lowestKey).on(SynthEngine::highestKey);
    EXPECT_EQ(poly.engine->voices[1].key, SynthEngine::highestKey);

    // Mono: the release of a key that never got on the stack counts as a return, but the stack
    // stays and no key sounds again.
    Keyboard mono(1);
    mono.block().on(60).on(64).block().off(109);
    EXPECT_EQ(mono.held(), (std::vector<int> { 60, 64 }));
    EXPECT_EQ(mono.voice.key, 64);
    EXPECT_EQ(mono.engine->returningToHeldNote, 1);
}

TEST(NoteEvents, TheGlideCountStopsAtTwo)
{
    Keyboard keys(0);
    for (const int expected : { 1, 2, 2 })
    {
        keys.block().on(60 + expected);
        EXPECT_EQ(keys.engine->glideNoteCount, expected);
    }
}

TEST(NoteEvents, TheHeldKeysKeepTheNewestTwentyAndTheReleaseReturnsToTheOneBelow)
{
    Keyboard keys(1);
    keys.block();
    for (int key = 40; key < 61; ++key) // 21 keys, each at its own velocity
        keys.on(key, key);
    EXPECT_EQ(keys.engine->monoNoteStackTop, SynthEngine::monoNoteStackSize - 1);
    EXPECT_EQ(keys.held().front(), 41);
    EXPECT_EQ(keys.held().back(), 60);
    EXPECT_EQ(keys.engine->returningToHeldNote, 0);

    keys.block().off(60);
    EXPECT_EQ(keys.held().back(), 59);
    EXPECT_EQ(keys.engine->monoNoteStack[SynthEngine::monoNoteStackSize - 1].note, 0) << "the vacated slot is cleared";
    EXPECT_EQ(keys.voice.key, 59);
    EXPECT_EQ(keys.engine->lastVelocity, 59.0f) << "the returned key sounds with its own velocity";
    EXPECT_EQ(keys.engine->returningToHeldNote, 1);
}

TEST(NoteEvents, ReleasingAKeyBelowTheSoundingOneOnlyTakesItOffTheStack)
{
    for (const float mode : { 1.0f, 2.0f })
    {
        Keyboard keys(mode);
        keys.block().on(50).on(55);
        const int state = keys.voice.amp.state;
        keys.block().off(50);
        EXPECT_EQ(keys.held(), (std::vector<int> { 55 })) << mode;
        EXPECT_EQ(keys.voice.key, 55) << mode;
        EXPECT_EQ(keys.voice.amp.state, state) << mode;

        keys.off(55);
        EXPECT_EQ(keys.voice.amp.state, Release) << mode;
        EXPECT_TRUE(keys.held().empty()) << mode;
    }
}
