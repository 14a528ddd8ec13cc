#include "PresetFixture.h"
#include "PresetRoot.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#if !JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
#endif

using kestavon::PresetEntry;

namespace
{
// Built on first use, not during static initialisation: JUCE's stream bookkeeping is itself
// a static and may not exist yet then (LeakSanitizer reports the storage as lost).
juce::String anyPreset()
{
    return PresetTest::presetText("1.1", {});
}
} // namespace

TEST_F(PresetTest, ListShowsFoldersThenFactoryThenUserPresetsEachSortedByCodePoint)
{
    for (const char* folder : { "beta", "alpha", "Alpha", "v1.2", "Pad.kvpreset" })
        makeFolder(folder);
    for (const char* file : { "Zed.kvfpreset", "Aa.kvfpreset", "Lead.kvfpreset", "Mid.kvpreset", "Bb.kvpreset",
                              "Lead.kvpreset", "Lead.txt", "kvpreset", ".kvpreset" })
        write(file, anyPreset());

    auto processor = makeProcessor();
    const std::vector<PresetEntry> expected = {
        { "Alpha", 1 }, { "Pad.kvpreset", 1 }, { "alpha", 1 }, { "beta", 1 }, { "v1.2", 1 },
        { "Aa", 3 }, { "Lead", 3 }, { "Zed", 3 },
        { "Bb", 2 }, { "Lead", 2 }, { "Mid", 2 },
    };
    EXPECT_EQ(listOf(*processor), expected);

    EXPECT_EQ(processor->getNumPrograms(), 11);
    EXPECT_EQ(processor->getProgramName(6), "Lead");
    EXPECT_EQ(processor->getProgramName(-1), "");
    EXPECT_EQ(processor->getProgramName(11), "");

    EXPECT_TRUE(processor->presetFileExists("Lead"));
    EXPECT_FALSE(processor->presetFileExists("Pad")) << "a folder is not a preset file";
    EXPECT_FALSE(processor->presetFileExists("Zed")) << "only user presets count";
    EXPECT_TRUE(processor->presetFolderExists("Pad.kvpreset"));
    EXPECT_FALSE(processor->presetFolderExists("Lead"));
    EXPECT_FALSE(processor->presetFolderExists("Missing"));
}

// Names a user's files can have, though no new preset may take them: listed, entered and loaded.
TEST_F(PresetTest, PresetsAndFoldersNamedAsNoNewOneMayBeAreListedAndLoaded)
{
    const auto long130 = juce::String::repeatedString("x", 130);
    const juce::String names[] = { "A: B", "Pad #2", "Trailing ", "me@home", "one, two", "semi;colon", long130 };
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        write(names[i] + ".kvpreset", presetText("1.1", { { "OSC1_1", juce::String(10 * i + 5).toRawUTF8() } }));
    write("Folder #1/Inner.kvpreset", anyPreset());

    auto processor = makeProcessor();
    std::vector<PresetEntry> expected = { { "Folder #1", 1 } };
    for (const auto& name : names)
        expected.push_back({ name, 2 });
    EXPECT_EQ(listOf(*processor), expected);

    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
    {
        ASSERT_TRUE(processor->loadPresetFile(names[i], 0)) << names[i];
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), static_cast<float>(10 * i + 5));
    }
    ASSERT_TRUE(processor->enterPresetFolder("Folder #1"));
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Inner", 2 } }));
}

TEST_F(PresetTest, BrowsingEntersDottedFoldersAndFallsBackToTheRootWhenAFolderIsMissing)
{
    makeFolder("Bass");
    write("v1.2/Deep.kvpreset", anyPreset());
    write("Notes.kvpreset", anyPreset());
    auto processor = makeProcessor();
    const auto rootList = listOf(*processor);

    EXPECT_TRUE(processor->isAtPresetRoot());
    EXPECT_EQ(processor->leavePresetFolder(), "");
    EXPECT_TRUE(processor->isAtPresetRoot());

    ASSERT_TRUE(processor->enterPresetFolder("v1.2"));
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Deep", 2 } }));
    EXPECT_EQ(processor->getProgramName(0), "..");
    EXPECT_FALSE(processor->isAtPresetRoot());
    EXPECT_EQ(processor->leavePresetFolder(), "v1.2");
    EXPECT_TRUE(processor->isAtPresetRoot());

    // A path that names a file stays: the look-up tests existence only.
    processor->enterPresetFolder("Notes.kvpreset");
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 } }));
    processor->leavePresetFolder();

    processor->setCurrentProgram(7);
    processor->enterPresetFolder("Bass");
    processor->enterPresetFolder("Gone");
    EXPECT_EQ(listOf(*processor), rootList);
    EXPECT_TRUE(processor->isAtPresetRoot());
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST_F(PresetTest, SelectedPathMatchesOnlyTheExactFolderOfTheCurrentPreset)
{
    write("Bass/Sub.kvpreset", anyPreset());
    makeFolder("bass");
    auto processor = makeProcessor();
    EXPECT_TRUE(processor->isBrowsingSelectedPath()) << "two empty paths";

    processor->enterPresetFolder("Bass");
    ASSERT_TRUE(processor->loadPresetFile("Sub", 0));
    EXPECT_TRUE(processor->isBrowsingSelectedPath());

    processor->leavePresetFolder();
    EXPECT_FALSE(processor->isBrowsingSelectedPath()) << "the parent";

    processor->enterPresetFolder("bass");
    EXPECT_FALSE(processor->isBrowsingSelectedPath()) << "differs in case only";
}

TEST_F(PresetTest, ProgramListOfAnEmptyRootIsOneNamedProgramAndProgramChangesLoadNothing)
{
    auto processor = makeProcessor();
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getProgramName(0), "Default");
    EXPECT_EQ(processor->getProgramName(1), "");
    EXPECT_EQ(processor->getPresetName(), "");
    processor->setPresetName("Restored Pad");
    EXPECT_EQ(processor->getProgramName(0), "Restored Pad");

    set(*processor, "OSC1_1", 33.0f);
    processor->setCurrentProgram(3);
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 33.0f);
}

// The list is kept between calls, and the next call sees every change of the folder: files and
// folders that appear, go or are renamed behind the processor's back, just after the last change
// or once the folder has been quiet long enough for its times to be trusted, and the processor's
// own saves, renames, deletions and new folders.
TEST_F(PresetTest, KeptListFollowsEveryChangeOfTheBrowsedFolder)
{
    write("Lead.kvpreset", anyPreset());
    auto processor = makeProcessor();
    const auto waitUntilQuiet = [this] {
        while (kestavon::stampOf(presets.root)->isTooRecentToTrust())
            juce::Thread::sleep(10);
    };
    const auto rename = [this](const char* from, const char* to) {
        ASSERT_TRUE(presets.root.getChildFile(from).moveFileTo(presets.root.getChildFile(to)));
    };

    for (const bool quiet : { false, true })
    {
        SCOPED_TRACE(quiet ? "after a quiet while" : "at once");
        const auto before = [&] {
            if (quiet)
                waitUntilQuiet();
            listOf(*processor); // the kept list, read before the change
        };

        before();
        write("New.kvpreset", anyPreset());
        EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Lead", 2 }, { "New", 2 } }));
        before();
        rename("New.kvpreset", "Renamed.kvfpreset");
        EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Renamed", 3 }, { "Lead", 2 } }));
        before();
        ASSERT_TRUE(presets.root.getChildFile("Renamed.kvfpreset").deleteFile());
        before();
        makeFolder("Pads");
        EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Pads", 1 }, { "Lead", 2 } }));
        before();
        ASSERT_TRUE(presets.root.getChildFile("Pads").deleteRecursively());
        EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Lead", 2 } }));
    }

#if !JUCE_WINDOWS
    // A file added by a tool that then sets the folder's modification time back, as unpacking an
    // archive does.
    waitUntilQuiet();
    listOf(*processor);
    const auto stamp = *kestavon::stampOf(presets.root);
    write("Unpacked.kvpreset", anyPreset());
    const timespec times[2] = { { 0, UTIME_OMIT }, { stamp.modified / 1'000'000'000, stamp.modified % 1'000'000'000 } };
    ASSERT_EQ(utimensat(AT_FDCWD, presets.root.getFullPathName().toRawUTF8(), times, 0), 0);
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Lead", 2 }, { "Unpacked", 2 } }));
    ASSERT_TRUE(presets.root.getChildFile("Unpacked.kvpreset").deleteFile());
#endif

    // The processor's own changes, each after a quiet while.
    const std::pair<std::function<bool()>, std::vector<PresetEntry>> ownChanges[] = {
        { [&] { return processor->savePresetFile("Mine"); }, { { "Lead", 2 }, { "Mine", 2 } } },
        { [&] { return processor->renamePresetFile("Mine", "Yours") == kestavon::RenameOutcome::renamed; }, { { "Lead", 2 }, { "Yours", 2 } } },
        { [&] { return processor->deletePresetFile("Yours"); }, { { "Lead", 2 } } },
        { [&] { return processor->createPresetFolder("Keys"); }, { { "Keys", 1 }, { "Lead", 2 } } },
    };
    for (const auto& [change, expected] : ownChanges)
    {
        waitUntilQuiet();
        listOf(*processor);
        ASSERT_TRUE(change());
        EXPECT_EQ(listOf(*processor), expected);
    }
}

// A host thread asks for program names while the editor moves through folders: every answer
// must be a name of the folder being browsed at some moment, and the path it sees is whole.
TEST_F(PresetTest, ProgramNamesAskedFromAnotherThreadStayConsistent)
{
    for (const char* file : { "Root A.kvfpreset", "Root B.kvpreset" })
        write(file, anyPreset());
    for (const char* file : { "Deep/Sub A.kvpreset", "Deep/Sub B.kvpreset", "Deep/Sub C.kvfpreset" })
        write(file, anyPreset());
    auto processor = makeProcessor();
    const std::set<juce::String> valid = { "", "..", "Deep", "Root A", "Root B", "Sub A", "Sub B", "Sub C" };

    std::atomic<bool> done { false };
    std::atomic<int> invalid { 0 };
    std::thread host([&] {
        for (int round = 0; !done.load(); ++round)
        {
            if (round % 64 == 0)
            {
                const int count = processor->getNumPrograms();
                invalid += count != 3 && count != 4;
                for (int i = -1; i <= count; ++i)
                    invalid += valid.count(processor->getProgramName(i)) == 0;
            }
            const auto path = processor->getPresetPath();
            invalid += path.size() > 2 || (path.size() >= 1 && path[0] != "Deep");
        }
    });

    for (int i = 0; i < 20000; ++i)
    {
        processor->enterPresetFolder("Deep");
        processor->enterPresetFolder("Deeper");
        if (i % 100 == 0)
            processor->buildPresetList(); // "Deeper" is missing: falls back to the root
        processor->leavePresetFolder();
        processor->leavePresetFolder();
    }
    done.store(true);
    host.join();
    EXPECT_EQ(invalid.load(), 0);
}

#if JUCE_LINUX
TEST_F(PresetTest, RootComesFromTheOverrideOrElseTheUsersDataFolder)
{
    EXPECT_EQ(kestavon::presetRootLocation().getFullPathName(), presets.root.getFullPathName());

    const auto previousDataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto restoreDataHome = [&] {
        if (previousDataHome.isEmpty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
    };

    TemporaryPresetRoot::setRoot({});
    setenv("XDG_DATA_HOME", presets.base.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    const auto fromDataHome = kestavon::presetRootLocation();
    unsetenv("XDG_DATA_HOME");
    const auto fromHome = kestavon::presetRootLocation();
    restoreDataHome();
    TemporaryPresetRoot::setRoot(presets.root.getFullPathName());

    EXPECT_EQ(fromDataHome.getFullPathName(), presets.base.getChildFile("data/Dovrin/Kestavon").getFullPathName());
    EXPECT_EQ(fromHome.getFullPathName(), juce::File("~/.local/share/Dovrin/Kestavon").getFullPathName());
}

// The variables that place the root come from outside. KESTAVON_PRESET_ROOT, once set, decides
// alone: a value that names no usable folder (not well-formed text, a surrogate, a relative path,
// one starting with "~") leaves no root at all, never the user's own presets, which it is set to
// keep away from. Of the others, one whose value is not well-formed text counts as unset, and a
// home folder named so leaves no root. Without a root: no list, no preset, no save, no crash.
TEST_F(PresetTest, ARootVariableThatIsSetButUnusableLeavesNoRoot)
{
    const char* const variables[] = { "KESTAVON_PRESET_ROOT", "XDG_DATA_HOME", "HOME" };
    std::vector<std::optional<std::string>> previous;
    for (const auto* variable : variables)
        previous.push_back(std::getenv(variable) != nullptr ? std::optional<std::string>(std::getenv(variable)) : std::nullopt);
    const auto restore = juce::ScopeGuard { [&] {
        for (size_t i = 0; i < previous.size(); ++i)
            previous[i].has_value() ? setenv(variables[i], previous[i]->c_str(), 1) : unsetenv(variables[i]);
    } };

    const auto base = presets.base.getFullPathName().toStdString();
    const std::string bad = base + "/R\x80\xC0\x80oot";
    const std::optional<std::string> unset;
    const struct
    {
        std::optional<std::string> root;
        std::string dataHome, home;
        juce::String expected;
    } cases[] = {
        { unset, base + "/data", base + "/home", presets.base.getChildFile("data/Dovrin/Kestavon").getFullPathName() },
        { std::string(), base + "/data", base + "/home", {} },
        { bad, base + "/data", base + "/home", {} },
        { base + "/Surrogate \xED\xA0\x80", base + "/data", base + "/home", {} },
        { std::string("relative/folder"), base + "/data", base + "/home", {} },
        { std::string("~/presets"), base + "/data", base + "/home", {} },
        { unset, bad, base + "/home", presets.base.getChildFile("home/.local/share/Dovrin/Kestavon").getFullPathName() },
        { unset, bad, bad, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.root.value_or("(unset)"));
        c.root.has_value() ? setenv("KESTAVON_PRESET_ROOT", c.root->c_str(), 1) : unsetenv("KESTAVON_PRESET_ROOT");
        setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
        setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(kestavon::presetRootLocation().getFullPathName(), c.expected);
        if (c.expected.isNotEmpty())
            continue;

        auto processor = makeProcessor();
        EXPECT_TRUE(listOf(*processor).empty());
        EXPECT_EQ(processor->getPresetName(), "");
        EXPECT_FALSE(processor->savePresetFile("Nowhere"));
        EXPECT_FALSE(processor->createPresetFolder("Nowhere"));
        EXPECT_EQ(namesIn(presets.base), (std::set<std::string> { "root" }));
    }
}
#endif
