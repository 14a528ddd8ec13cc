/*
 * Tests how the processor saves and restores its state: parameter values together with the
 * bookkeeping children PRESET (name), PRESET_TYPE, PATH, SELECTED_PATH and SIZE (editor width).
 * The tests cover exact round trips, including under a comma-decimal locale, how repeated, empty
 * or malformed children are read, how stored paths are cut, and that malformed blobs change
 * nothing but the undo history. The helpers convert between a state block and its XML through
 * JUCE's binary XML framing, so tests can read a saved document or hand-build one. Two tests
 * restore from worker threads while the main thread dispatches messages until the workers finish,
 * then check that the end state is whole.
 */
#include "MessageLoop.h"
#include "PresetFixture.h"

#include <atomic>
#include <locale>
#include <stdexcept>
#include <thread>

namespace
{
// Decodes the block that stateOf returns using JUCE's binary XML framing; the result is null when
// the block is not in that framing.
std::unique_ptr<juce::XmlElement> documentOf(KestavonAudioProcessor& processor)
{
    const auto block = stateOf(processor);
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// Wraps a hand-built document in the same binary framing a saved state has, so setStateInformation
// reads it exactly as it would read a host's block.
void restore(KestavonAudioProcessor& processor, const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(document, block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// A state document with the given bookkeeping children (tag, attribute, value), in order.
juce::XmlElement stateDocument(std::initializer_list<std::tuple<const char*, const char*, const char*>> children)
{
    // The root carries only bookkeeping children and no PARAM, so documents built here test the
    // bookkeeping rules alone.
    juce::XmlElement document("Kestavon");
    for (const auto& [tag, attribute, text] : children)
        document.createNewChildElement(tag)->setAttribute(attribute, text);
    return document;
}
} // namespace

TEST_F(PresetTest, StateRoundTripRestoresValuesNameKindPathsAndWidthOnAFreshInstance)
{
    makeFolder("Bass/Warm");
    auto original = makeProcessor();
    setAllAwayFromDefault(*original);
    original->enterPresetFolder("Bass");
    original->enterPresetFolder("Warm");
    ASSERT_TRUE(original->savePresetFile("Pad"));
    ASSERT_TRUE(original->loadPresetFile("Pad", 0));
    // After entering Bass then Warm and leaving one level, the current path is Bass while the
    // selected path stays Bass,Warm. The round trip must keep the two apart.
    original->leavePresetFolder();
    original->setPresetName("Pad");
    original->setPresetType(2);
    original->setEditorWidth(1055.5f);

    auto restored = makeProcessor();
    const auto block = stateOf(*original);
    restored->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    for (const auto& entry : kestavon::parameterTable)
    {
        EXPECT_EQ(value(*restored, entry.id), value(*original, entry.id)) << entry.id;
        // The restored values must reach the engine's slots as well as the tree.
        EXPECT_EQ(restored->engine.stored(entry.engineIndex), value(*original, entry.id)) << entry.id;
    }
    EXPECT_EQ(restored->getPresetName(), "Pad");
    EXPECT_EQ(restored->getPresetType(), 2);
    EXPECT_EQ(pathOf(restored->getPresetPath()), (std::vector<juce::String> { "Bass" }));
    EXPECT_EQ(pathOf(restored->getSelectedPresetPath()), (std::vector<juce::String> { "Bass", "Warm" }));
    EXPECT_EQ(restored->getEditorWidth(), 1055.5f);
    EXPECT_EQ(restored->getCurrentProgram(), 0) << "a name but no program: the first, as a host may show it";

    const auto document = documentOf(*original);
    ASSERT_NE(document, nullptr);
    // Width is written in its shortest decimal form: 1055.5 as "1055.5", and 750 below as "750",
    // with no ".0".
    EXPECT_EQ(document->getChildByName("SIZE")->getStringAttribute("width"), "1055.5");
    EXPECT_EQ(document->getChildByName("PATH")->getStringAttribute("path"), "Bass");
    EXPECT_EQ(document->getChildByName("SELECTED_PATH")->getStringAttribute("selected_path"), "Bass,Warm");
    EXPECT_EQ(document->getChildByName("PRESET_TYPE")->getStringAttribute("preset_type"), "2");

    original->setEditorWidth(750.0f);
    EXPECT_EQ(documentOf(*original)->getChildByName("SIZE")->getStringAttribute("width"), "750");
}

// A host may set a comma-decimal locale for its whole process, where JUCE writes 0.375 as "0,375"
// and 12000 as "12.000". State and preset text must read back exactly all the same.
TEST_F(PresetTest, StateAndPresetsRoundTripExactlyUnderACommaDecimalLocale)
{
    std::locale german;
    try
    {
        german = std::locale("de_DE.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps.sh generates it)";
    }
    // std::locale::global returns the locale it replaces, which initialises `previous`. The
    // destructor puts that locale back when the test body ends, including when an assertion
    // returns from it early.
    struct GlobalLocale
    {
        const std::locale previous;
        ~GlobalLocale() { std::locale::global(previous); }
    } restoreLocale { std::locale::global(german) };
    // Confirms that JUCE's number formatting now uses the comma; otherwise the rest of the test
    // would not exercise the comma case at all.
    ASSERT_EQ(juce::String(0.375), "0,375") << "the locale is in effect";

    auto original = makeProcessor();
    // Each parameter is set to the value 0.37 of the way along its normalised range, which gives
    // fractional and skewed values. DELAY_1 and FILTER_1 are then set to the two numbers named
    // above, 0.375 and 12000.
    for (const auto& entry : kestavon::parameterTable)
        set(*original, entry.id, original->apvts.getParameter(entry.id)->convertFrom0to1(0.37f));
    set(*original, "DELAY_1", 0.375f);
    set(*original, "FILTER_1", 12000.0f);
    original->setEditorWidth(1055.5f);

    const auto block = stateOf(*original);
    auto restored = makeProcessor();
    restored->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_TRUE(original->savePresetFile("Comma"));
    auto loaded = makeProcessor();
    ASSERT_TRUE(loaded->loadPresetFile("Comma", 0));

    for (const auto& entry : kestavon::parameterTable)
    {
        EXPECT_EQ(value(*restored, entry.id), value(*original, entry.id)) << entry.id;
        EXPECT_EQ(value(*loaded, entry.id), value(*original, entry.id)) << entry.id;
    }
    EXPECT_EQ(restored->getEditorWidth(), 1055.5f);
    // The restored instance must save byte for byte the same block, so nothing read under the
    // locale was rounded or misparsed.
    EXPECT_TRUE(stateOf(*restored) == block) << "a restored state saves again unchanged";
}

TEST_F(PresetTest, StoredPathsJoinWithCommasAndCutEachPieceAtAHundredCharacters)
{
    // The cases expect: no folder stores as the empty string; two folders join as "Bass,Warm"; 120
    // a's alone store as their first 100; and 120 b's after "Bass," store as their first 99.
    const auto a120 = juce::String::repeatedString("a", 120);
    const auto b120 = juce::String::repeatedString("b", 120);
    const struct
    {
        std::vector<juce::String> path;
        juce::String stored;
    } cases[] = {
        { {}, "" },
        { { "Bass", "Warm" }, "Bass,Warm" },
        { { a120 }, a120.substring(0, 100) },
        { { "Bass", b120 }, "Bass," + b120.substring(0, 99) },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        // One instance serves every case, so each case first climbs back to the root before
        // entering its own path.
        while (!processor->isAtPresetRoot())
            processor->leavePresetFolder();
        for (const auto& element : c.path)
            ASSERT_TRUE(processor->enterPresetFolder(element));
        EXPECT_EQ(documentOf(*processor)->getChildByName("PATH")->getStringAttribute("path"), c.stored);
    }
}

// Every case starts from the same instance state: name "Old", kind 3, width 600, folder Old
// entered, program 5. It then restores a document with no PARAM children and checks name, program,
// kind, width and both paths. Worked examples: kinds -1, 2, 3 give 2, because -1 is skipped and
// later kinds are ignored; widths 500 then 800 give 800; "2abc" gives kind 0 even though a valid
// "3" follows it. A width of 0 is what the cases expect for the default width, and 528 and 1056
// are kept as the narrowest and widest windows.
TEST_F(PresetTest, StateRestoreRules)
{
    using Strings = std::vector<juce::String>;
    const struct
    {
        const char* what;
        juce::XmlElement document;
        juce::String name;
        int program;
        int type;
        float width;
        Strings path, selectedPath;
    } cases[] = {
        { "without bookkeeping: name, kind, width and program kept, paths emptied",
          stateDocument({}), "Old", 5, 3, 600.0f, {}, {} },
        { "first non-empty name wins and clears the program",
          stateDocument({ { "PRESET", "preset_name", "" }, { "PRESET", "preset_name", "Pad" }, { "PRESET", "preset_name", "Lead" } }),
          "Pad", 0, 3, 600.0f, {}, {} },
        { "names all empty empty the name but keep the program",
          stateDocument({ { "PRESET", "preset_name", "" } }), "", 5, 3, 600.0f, {}, {} },
        { "the first kind other than -1 wins; the last width wins",
          stateDocument({ { "PRESET_TYPE", "preset_type", "-1" }, { "PRESET_TYPE", "preset_type", "2" }, { "PRESET_TYPE", "preset_type", "3" },
                          { "SIZE", "width", "500" }, { "SIZE", "width", "800" } }),
          "Old", 5, 2, 800.0f, {}, {} },
        { "the first non-empty path is split at commas",
          stateDocument({ { "PATH", "path", "" }, { "PATH", "path", "Bass,Warm" }, { "SELECTED_PATH", "selected_path", "Keys" } }),
          "Old", 5, 3, 600.0f, { "Bass", "Warm" }, { "Keys" } },
        { "a width that is no finite number gives the default width",
          stateDocument({ { "SIZE", "width", "nan" } }), "Old", 5, 3, 0.0f, {}, {} },
        { "a kind or width that is not a whole decimal number reads as missing: 0",
          stateDocument({ { "PRESET_TYPE", "preset_type", "2abc" }, { "PRESET_TYPE", "preset_type", "3" },
                          { "SIZE", "width", "750px" } }),
          "Old", 5, 0, 0.0f, {}, {} },
        { "a kind given as a whole number with a point, a width with white space",
          stateDocument({ { "PRESET_TYPE", "preset_type", " 2.0 " }, { "SIZE", "width", " 750.5 " } }), "Old", 5, 2, 750.5f, {}, {} },
        { "a negative width gives the default width",
          stateDocument({ { "SIZE", "width", "-1" } }), "Old", 5, 3, 0.0f, {}, {} },
        { "a width beyond the widest window gives the default width",
          stateDocument({ { "SIZE", "width", "1e9" } }), "Old", 5, 3, 0.0f, {}, {} },
        { "the narrowest window's width is kept", stateDocument({ { "SIZE", "width", "528" } }), "Old", 5, 3, 528.0f, {}, {} },
        { "the widest window's width is kept", stateDocument({ { "SIZE", "width", "1056" } }), "Old", 5, 3, 1056.0f, {}, {} },
    };

    // Gives each case an existing folder to enter before restoring, so the test can see that a
    // document without PATH empties the path.
    makeFolder("Old");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makeProcessor();
        processor->setPresetName("Old");
        processor->setPresetType(3);
        processor->setEditorWidth(600.0f);
        processor->enterPresetFolder("Old");
        processor->setCurrentProgram(5);

        restore(*processor, c.document);
        EXPECT_EQ(processor->getPresetName(), c.name);
        EXPECT_EQ(processor->getCurrentProgram(), c.program);
        EXPECT_EQ(processor->getPresetType(), c.type);
        EXPECT_EQ(processor->getEditorWidth(), c.width);
        EXPECT_EQ(pathOf(processor->getPresetPath()), c.path);
        EXPECT_EQ(pathOf(processor->getSelectedPresetPath()), c.selectedPath);
    }
}

// A restored document with a TUNE child and two PRESET names must save with no TUNE and exactly
// one child of each bookkeeping tag. That includes PRESET_TYPE, PATH, SELECTED_PATH and SIZE,
// which the restored document lacked, and the name kept is "A", the first non-empty one.
TEST_F(PresetTest, StoredStateDropsTuneChildrenAndKeepsOneOfEachBookkeepingChild)
{
    auto processor = makeProcessor();
    auto document = stateDocument({ { "TUNE", "name", "old" }, { "PRESET", "preset_name", "A" }, { "PRESET", "preset_name", "B" } });
    restore(*processor, document);

    const auto stored = documentOf(*processor);
    EXPECT_EQ(stored->getChildByName("TUNE"), nullptr);
    for (const char* tag : { "PRESET", "PRESET_TYPE", "PATH", "SELECTED_PATH", "SIZE" })
    {
        int count = 0;
        // Each child the iterator yields adds one, so `count` is the number of children with that
        // tag.
        for (const auto* child : stored->getChildWithTagNameIterator(tag))
            count += child != nullptr;
        EXPECT_EQ(count, 1) << tag;
    }
    EXPECT_EQ(stored->getChildByName("PRESET")->getStringAttribute("preset_name"), "A");
}

TEST_F(PresetTest, BadBlobsRestoreNothingButClearTheUndoHistory)
{
    // Builds a block in JUCE's binary XML framing: a four-byte magic, a four-byte length in the
    // machine's byte order, then the text, so each case can break one part of it.
    const auto withHeader = [](const char* magic, juce::uint32 length, const std::string& text) {
        juce::MemoryBlock block(magic, 4);
        block.append(&length, 4); // little-endian on every machine we build for
        block.append(text.data(), text.size());
        return block;
    };
    const std::string foreign = "<Other><PARAM id=\"OSC1_1\" value=\"50\"/></Other>";
    // The cases cover: nothing at all; a header with no text; a wrong magic; a length of zero; a
    // length above 2^31, which is negative as a signed 32-bit value; text that does not parse as
    // XML; and a well-formed document with another root tag.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "shorter than nine bytes", withHeader("VC2!", 0, "") },
        { "wrong magic", withHeader("VC3!", 40, "<Kestavon><PRESET preset_name=\"X\"/></Kestavon>") },
        { "zero length", withHeader("VC2!", 0, "<Kestavon><PRESET preset_name=\"X\"/></Kestavon>") },
        { "length with the top bit set", withHeader("VC2!", 0x80000010u, "<Kestavon><PRESET preset_name=\"X\"/></Kestavon>") },
        { "text that is not XML", withHeader("VC2!", 12, "not xml at all") },
        { "another product's tag", withHeader("VC2!", static_cast<juce::uint32>(foreign.size()), foreign) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makeProcessor();
        setAllAwayFromDefault(*processor);
        processor->setPresetName("Keep");
        processor->setCurrentProgram(5);
        recordUndoableChange(*processor);

        processor->setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));

        // A refused block must still leave the undo history empty, while the name, the program and
        // every value stay as they were.
        EXPECT_FALSE(processor->apvts.undoManager->canUndo());
        EXPECT_EQ(processor->getPresetName(), "Keep");
        EXPECT_EQ(processor->getCurrentProgram(), 5);
        for (const auto& entry : kestavon::parameterTable)
            EXPECT_FLOAT_EQ(value(*processor, entry.id), entry.defaultValue == entry.maximum ? entry.minimum : entry.maximum) << entry.id;
    }
}

// A host may restore the state on a thread of its own while automation moves the parameters and
// the message thread flushes their changes into the tree, and with them into the undo history.
// Under ThreadSanitizer this shows a history cleared outside the tree's lock, also when the block
// is refused and the tree is left alone.
TEST_F(PresetTest, StateRestoredOffTheMessageThreadWhileParametersMove)
{
    auto processor = makeProcessor();
    // Captured before any thread starts, this is both a block the host thread restores and the
    // state the end of the test must match.
    const auto initial = stateOf(*processor);

    std::atomic<bool> done { false };
    std::thread automation([&] {
        // A fixed seed makes the automation thread's sequence of parameters and values the same on
        // every run.
        juce::Random random(4);
        while (!done)
        {
            auto* parameter = processor->getParameters()[random.nextInt(kestavon::numParameters)];
            parameter->setValueNotifyingHost(random.nextFloat());
            std::this_thread::yield();
        }
    });
    std::thread host([&] {
        const juce::MemoryBlock unreadable("not a state block", 17);
        for (int turn = 0; turn < 400; ++turn)
        {
            // Alternates a real state with a 17-byte block that is not a state, 200 turns each, so
            // restores that are refused also overlap the automation.
            const auto& block = turn % 2 == 0 ? initial : unreadable;
            processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        }
        done = true;
    });
    // The main thread dispatches messages, where parameter changes are flushed into the tree and
    // the undo history. It keeps doing so until the host thread sets `done`, which also stops the
    // automation thread.
    while (!done)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::yield();
    host.join();
    automation.join();

    // With both threads joined, one more restore followed by a run of due timers flushes any
    // pending changes. After that, the history must be empty and the state must equal `initial`
    // exactly.
    processor->setStateInformation(initial.getData(), static_cast<int>(initial.getSize()));
    runMessageLoopUntilTimersDueWithin(50);
    EXPECT_FALSE(processor->apvts.undoManager->canUndo());
    EXPECT_TRUE(stateOf(*processor) == initial);
}

// Two of a host's threads restore at once, one of them also loading presets (a project opening
// while another part of the host restores a program). Each restore and load is whole: the end is
// the state of one of them, never a mix; under ThreadSanitizer, no access to the tree races.
TEST_F(PresetTest, StateRestoredAndPresetsLoadedFromTwoThreadsAtOnce)
{
    // Builds a state with every parameter off its default and OSC1_1 at `shape`, named `name`, and
    // also saves it as a preset of that name. States a and b differ in name and in OSC1_1 (10
    // against 90), so any mix of the two shows up in the comparison.
    const auto blockOf = [](float shape, const char* name) {
        auto source = makeProcessor();
        setAllAwayFromDefault(*source);
        set(*source, "OSC1_1", shape);
        source->setPresetName(name);
        EXPECT_TRUE(source->savePresetFile(name));
        return stateOf(*source);
    };
    const auto a = blockOf(10.0f, "A");
    const auto b = blockOf(90.0f, "B");

    auto processor = makeProcessor();
    std::atomic<int> running { 2 };
    const auto restoring = [&](const juce::MemoryBlock& block, const char* preset) {
        for (int turn = 0; turn < 200; ++turn)
        {
            // The second thread alternates loading preset B with restoring block b, while the
            // first thread only restores a. Both paths are expected to give b's state whole.
            if (preset != nullptr && turn % 2 == 0)
                processor->loadPresetFile(preset, 0);
            else
                processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        }
        --running;
    };
    std::thread first(restoring, std::cref(a), nullptr);
    std::thread second(restoring, std::cref(b), "B");
    // The main thread pumps messages until both workers have decremented `running`, so any work
    // the restores post to the message thread can run meanwhile.
    while (running > 0)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::yield();
    first.join();
    second.join();

    const auto name = processor->getPresetName();
    ASSERT_TRUE(name == "A" || name == "B") << name;
    // Whichever name was set last picks the expected block, and the whole saved state must equal
    // it byte for byte.
    EXPECT_TRUE(stateOf(*processor) == (name == "A" ? a : b)) << "the state of one restore, whole";
}
