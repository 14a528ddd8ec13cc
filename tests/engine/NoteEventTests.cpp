// Note events as a block hands them to the engine: the held-key stack of the mono modes, the
// glide count, and the releases that wait for the next block start.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

namespace
{
// A plain saw at 48 kHz in 512-sample blocks, its level following the velocity, glide on for keys
// played over held ones: E3 from 0.5 to 1.5 s, then in block 200 the given events. Returns
// block 200 and the nine after it.
std::vector<float> glidePhrase(float mode, const std::function<void(SynthEngine&)>& block200)
{
    auto engine = makeEngine(48000);
    engine->seedRandom(9);
    setParameters(*engine, { { param::MODE, mode },      { param::GLIDE_MODE, 1 },  { param::OUTPUT_1, 10 },
                             { param::OSC1_1, 50 },      { param::MIX_1, 5 },       { param::FILTER_1, 12000 },
                             { param::TRACKING, 2 },     { param::ENV1_1, 0.005f }, { param::ENV1_3, 100 },
                             { param::ENV1_4, 0.05f },   { param::ENV2_3, 100 },    { param::AFTERTOUCH_1, 4 },
                             { param::VELOCITY_2, 100 }, { param::OUTPUT_2, 18 } });
    kestavon::test::settleVoices(*engine);
    constexpr int block = 512;
    float left[block], right[block];
    std::vector<float> out;
    for (int b = 0; b < 210; ++b)
    {
        engine->beginBlock();
        if (b == 47) // 0.5 s
            engine->noteOn(52, 100);
        if (b == 141) // 1.5 s
            engine->noteOff(52);
        if (b == 200)
            block200(*engine);
        engine->renderBlock(left, right, block);
        if (b >= 200)
            out.insert(out.end(), left, left + block);
    }
    return out;
}
} // namespace

// In the mono modes a key pressed and released in the block where the next key starts has
// ended before that key when the next key comes: the next key starts at its own pitch, with
// its own envelope and velocity, exactly as if it had been played alone.
TEST(NoteEvents, AShortNoteBeforeTheNextKeyOfItsBlockLeavesThatKeyAsIfPlayedAlone)
{
    for (const float mode : { 1.0f, 2.0f })
    {
        const auto alone = glidePhrase(mode, [](SynthEngine& e) { e.noteOn(67, 110); });
        const auto afterShortNote = glidePhrase(mode, [](SynthEngine& e) {
            e.noteOn(62, 60);
            e.noteOff(62);
            e.noteOn(67, 110);
        });
        ASSERT_EQ(alone.size(), afterShortNote.size());
        EXPECT_GT(*std::max_element(alone.begin(), alone.end()), 0.01f) << "mode " << mode << ": G4 sounds";
        EXPECT_TRUE(alone == afterShortNote) << "mode " << mode;
    }
}
