/*
 * Exercises the processor's preset files from end to end: loading and converting stored files,
 * refusing unreadable ones, saving and reading back, choosing the starting preset, and renaming,
 * deleting and creating folders. Each test writes files under presets.root through the
 * PresetFixture helpers, builds a processor with makeProcessor and drives it through its preset
 * methods. It then checks both the parameter values the processor holds and what is left on disk.
 * The POSIX-only tests swap the calls in kestavon::fileSystemCalls for failing or partial ones,
 * scoped by ScopedFileSystemCalls, to show that a failed save or rename leaves the old files as
 * they were.
 */
#include "PresetFixture.h"

#include <cmath>
#include <functional>

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <csignal>
 #include <ctime>
 #include <fcntl.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using kestavon::PresetEntry;
using Renamed = kestavon::RenameOutcome;

TEST_F(PresetTest, OldFilesHaveTheirLfoRateConvertedFromRadiansAndTempoSyncSwitchedOff)
{
    // Each case pairs a file version and the text stored for LFO_3 with the rate and LFO_BPM value
    // expected after loading. For 1.0, 6.2831853 (2π) becomes 1.0, and 10000 / 2π ≈ 1591.5 comes
    // out as 880. In 1.1 the stored 5 and the stored LFO_BPM of 2 are kept.
    const struct
    {
        const char* version;
        const char* storedRate;
        float rate;
        float bpmSelect;
    } cases[] = {
        { "1.0", "6.2831853", 1.0f, 0.0f },
        { "1.0", "10000", 880.0f, 0.0f },
        { "1.0", "-5", 0.0f, 0.0f },
        { "1.0", "inf", 0.0f, 0.0f }, // not a number: the default, not the top of the range
        { "1.0", "6.2831853abc", 0.0f, 0.0f },
        { "1.1", "5", 5.0f, 2.0f },
    };

    // One processor is reused for every case, so each load must overwrite what the previous case
    // left rather than rely on a fresh instance.
    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " " + c.storedRate);
        // LFO_BPM is always stored as 2, so only the version decides whether tempo sync survives
        // the load.
        write("Old.kvpreset", presetText(c.version, { { "LFO_3", c.storedRate }, { "LFO_BPM", "2" } }));
        ASSERT_TRUE(processor->loadPresetFile("Old", 0));
        EXPECT_FLOAT_EQ(value(*processor, "LFO_3"), c.rate);
        EXPECT_FLOAT_EQ(value(*processor, "LFO_BPM"), c.bpmSelect);
        // The engine's copy is checked as well as the parameter, so the converted rate must reach
        // the engine and not just the host-facing value.
        EXPECT_FLOAT_EQ(processor->engine.stored(kestavon::param::LFO_3), c.rate);
    }
}

TEST_F(PresetTest, FilesThatCannotBeReadLoadNothingAndChangeNothing)
{
    // Each file fails in its own way: a version newer than 1.1, no version at all, a foreign root
    // tag passed as "Other", truncated XML, a version with trailing junk, and a factory extension
    // that kind 0 does not look for.
    write("Bass/Future.kvpreset", presetText("1.2", { { "OSC1_1", "50" } }));
    write("Bass/Unversioned.kvpreset", presetText(nullptr, { { "OSC1_1", "50" } }));
    write("Bass/Foreign.kvpreset", presetText("1.1", { { "OSC1_1", "50" } }, "Other"));
    write("Bass/Broken.kvpreset", "<Kestavon><VERSION version=\"1.1\"/><PARAM id=");
    write("Bass/Junk version.kvpreset", presetText("1.1abc", { { "OSC1_1", "50" } }));
    write("Bass/Factory.kvfpreset", presetText("1.1", { { "OSC1_1", "50" } }));

    auto processor = makeProcessor();
    setAllAwayFromDefault(*processor);
    processor->setPresetName("Current");
    processor->setCurrentProgram(4);
    processor->enterPresetFolder("Bass");

    // "Missing" has no file at all, and "Future" with kind 1 looks for Future.kvfpreset, which was
    // never written.
    const std::pair<const char*, int> refused[] = { { "Future", 0 }, { "Unversioned", 0 }, { "Foreign", 0 }, { "Broken", 0 },
                                                    { "Junk version", 0 }, { "Missing", 0 }, { "Factory", 0 }, { "Future", 1 } };
    for (const auto& [name, kind] : refused)
    {
        SCOPED_TRACE(name);
        // A change is recorded before each attempt so that canUndo afterwards shows a refused load
        // keeps the undo history; a load that succeeds clears it, as the next test checks.
        recordUndoableChange(*processor);
        EXPECT_FALSE(processor->loadPresetFile(name, kind));
        EXPECT_TRUE(processor->apvts.undoManager->canUndo());
        EXPECT_TRUE(processor->getSelectedPresetPath().isEmpty());
        EXPECT_EQ(processor->getPresetName(), "Current");
        EXPECT_EQ(processor->getCurrentProgram(), 4);
        // The expected value mirrors the state setAllAwayFromDefault is relied on to leave: the
        // maximum, or the minimum where the default is the maximum. No parameter sits at its
        // default, so any parameter a refused load touched would show.
        for (const auto& entry : kestavon::parameterTable)
            EXPECT_FLOAT_EQ(value(*processor, entry.id), entry.defaultValue == entry.maximum ? entry.minimum : entry.maximum) << entry.id;
    }
}

TEST_F(PresetTest, KindChoosesTheExtensionAndMissingParametersTakeTheirDefaults)
{
    write("Twin.kvfpreset", presetText("1.1", { { "OSC1_1", "10" } }));
    write("Twin.kvpreset", presetText("1.1", { { "OSC1_1", "20" } }));
    auto processor = makeProcessor();

    // Kind 1 reads Twin.kvfpreset (10), while kinds 0 and 2 both read Twin.kvpreset (20).
    const std::pair<int, float> kinds[] = { { 1, 10.0f }, { 0, 20.0f }, { 2, 20.0f } };
    for (const auto& [kind, expected] : kinds)
    {
        // Values are pushed away from default every round. Since the file holds only OSC1_1, each
        // other parameter must then come from its default, not stay where the previous round left
        // it.
        setAllAwayFromDefault(*processor);
        recordUndoableChange(*processor);
        ASSERT_TRUE(processor->loadPresetFile("Twin", kind));
        // A successful load clears the undo history recorded just before it.
        EXPECT_FALSE(processor->apvts.undoManager->canUndo());
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), expected);
        for (const auto& entry : kestavon::parameterTable)
        {
            if (juce::String(entry.id) != "OSC1_1")
            {
                EXPECT_FLOAT_EQ(value(*processor, entry.id), entry.defaultValue) << entry.id;
            }
        }
    }
}

TEST_F(PresetTest, SavedPresetIsListedAndLoadsBackEveryValueExactly)
{
    makeFolder("Keys");
    auto processor = makeProcessor();
    // Taking 0.37 of the way across each range gives a value that is neither an end nor likely the
    // default; a range of 0 to 100, for example, gives 37.
    for (const auto& entry : kestavon::parameterTable)
        set(*processor, entry.id, entry.minimum + (entry.maximum - entry.minimum) * 0.37f);
    // The values are read back after setting, so the comparison is against what the processor
    // actually holds rather than the computed numbers.
    float saved[kestavon::numParameters];
    for (int i = 0; i < kestavon::numParameters; ++i)
        saved[i] = value(*processor, kestavon::parameterTable[i].id);

    processor->enterPresetFolder("Keys");
    ASSERT_TRUE(processor->savePresetFile("Mine"));
    // Inside a folder the listing starts with ".." as kind 0, and a saved user preset appears
    // without its extension as kind 2.
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Mine", 2 } }));
    EXPECT_TRUE(processor->presetFileExists("Mine"));

    const auto file = juce::parseXML(presets.root.getChildFile("Keys/Mine.kvpreset"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getTagName(), "Kestavon");
    // The root holds exactly one VERSION element plus one element per parameter.
    EXPECT_EQ(file->getNumChildElements(), 1 + kestavon::numParameters) << "VERSION and the parameters, nothing else";
    EXPECT_EQ(file->getChildByName("VERSION")->getStringAttribute("version"), "1.1");

    setAllAwayFromDefault(*processor);
    ASSERT_TRUE(processor->loadPresetFile("Mine", 0));
    for (int i = 0; i < kestavon::numParameters; ++i)
    {
        const auto& entry = kestavon::parameterTable[i];
        // EXPECT_EQ rather than EXPECT_FLOAT_EQ: the round trip through the file must be exact to
        // the bit, both for the parameter and for the engine.
        EXPECT_EQ(value(*processor, entry.id), saved[i]) << entry.id;
        EXPECT_EQ(processor->engine.stored(entry.engineIndex), saved[i]) << entry.id;
    }
}

TEST_F(PresetTest, NewInstanceStartsWithTheFirstPresetThatLoads)
{
    makeFolder("Folder");
    // The root lists the folder, then factory presets in name order, then user presets. The broken
    // file is skipped and "B Good" is taken at index 2, so its number becomes the current program
    // even though "A User" sorts first by name.
    write("A Broken.kvfpreset", "not xml");
    write("B Good.kvfpreset", presetText("1.1", { { "OSC1_1", "42" } }));
    write("A User.kvpreset", presetText("1.1", { { "OSC1_1", "7" } }));

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getPresetName(), "B Good");
    EXPECT_EQ(processor->getPresetType(), 3);
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 42.0f);
    EXPECT_FLOAT_EQ(processor->engine.stored(kestavon::param::OSC1_1), 42.0f);
    // After the start-up load the browser sits at the root, on the folder that holds the selected
    // preset.
    EXPECT_TRUE(processor->isAtPresetRoot());
    EXPECT_TRUE(processor->isBrowsingSelectedPath());
}

TEST_F(PresetTest, NewInstanceOnARootWithOnlyFoldersKeepsTheDefaultsAndNamesTheFirstFolder)
{
    makeFolder("Pads");
    makeFolder("Bass");
    // The preset inside Bass is not loaded: only the root's own entries are considered.
    write("Bass/Deep.kvpreset", presetText("1.1", { { "OSC1_1", "42" } }));

    auto processor = makeProcessor();
    // With no preset at the root, the name comes from the first folder in name order ("Bass"
    // before "Pads"), as type 1 and program 0, and every parameter keeps its default.
    EXPECT_EQ(processor->getPresetName(), "Bass");
    EXPECT_EQ(processor->getPresetType(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    expectAllDefaults(*processor);
}

TEST_F(PresetTest, WriteOperationsKeepPresetsWholeAndReportWhatTheyDid)
{
    write("Lead.kvpreset", presetText("1.1", { { "OSC1_1", "12" } }));
    write("Factory.kvfpreset", presetText("1.1", { { "OSC1_1", "13" } }));
    // A folder whose name looks like a preset file checks that renames and deletes never treat it
    // as a preset.
    makeFolder("Trap.kvpreset");
    auto processor = makeProcessor();

    // Renaming to the same name reports unchanged and leaves the file where it is.
    EXPECT_EQ(processor->renamePresetFile("Lead", "Lead"), Renamed::unchanged);
    EXPECT_TRUE(processor->presetFileExists("Lead"));

    // A rename that only changes case reports renamed, and the preset then loads under the new
    // spelling with its old value.
    EXPECT_EQ(processor->renamePresetFile("Lead", "LEAD"), Renamed::renamed);
    ASSERT_TRUE(processor->loadPresetFile("LEAD", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);

    EXPECT_EQ(processor->renamePresetFile("Nobody", "Somebody"), Renamed::failed);
    EXPECT_EQ(processor->renamePresetFile("LEAD", "Trap"), Renamed::failed) << "a folder is never replaced";
    EXPECT_TRUE(processor->presetFileExists("LEAD"));

    // Deletion is refused for a folder, a factory preset and a name with no file, and each of the
    // first two stays on disk.
    EXPECT_FALSE(processor->deletePresetFile("Trap"));
    EXPECT_TRUE(presets.root.getChildFile("Trap.kvpreset").isDirectory());
    EXPECT_FALSE(processor->deletePresetFile("Factory"));
    EXPECT_TRUE(presets.root.getChildFile("Factory.kvfpreset").existsAsFile());
    EXPECT_FALSE(processor->deletePresetFile("Nobody"));
    EXPECT_TRUE(processor->deletePresetFile("LEAD"));
    EXPECT_FALSE(processor->presetFileExists("LEAD"));

    // The dot in "New v1.2" stays part of a folder name; it is not taken as an extension.
    EXPECT_FALSE(processor->presetFolderExists("New v1.2"));
    EXPECT_TRUE(processor->createPresetFolder("New v1.2"));
    EXPECT_TRUE(processor->presetFolderExists("New v1.2"));
    EXPECT_TRUE(processor->isAtPresetRoot());
    EXPECT_TRUE(processor->createPresetFolder("New v1.2")) << "already there";
    EXPECT_FALSE(processor->createPresetFolder("Factory.kvfpreset")) << "a file of that name";

    // Saving over a preset and renaming onto one replace it.
    set(*processor, "OSC1_1", 30.0f);
    ASSERT_TRUE(processor->savePresetFile("One"));
    set(*processor, "OSC1_1", 31.0f);
    ASSERT_TRUE(processor->savePresetFile("Two"));
    // Saving "One" a second time replaces its contents, so loading it gives the later 31.
    ASSERT_TRUE(processor->savePresetFile("One"));
    ASSERT_TRUE(processor->loadPresetFile("One", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 31.0f);
    set(*processor, "OSC1_1", 32.0f);
    ASSERT_TRUE(processor->savePresetFile("Three"));
    // Renaming onto an existing user preset replaces it, and the old name is gone.
    ASSERT_EQ(processor->renamePresetFile("Three", "One"), Renamed::renamed);
    EXPECT_FALSE(processor->presetFileExists("Three"));
    ASSERT_TRUE(processor->loadPresetFile("One", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 32.0f);

    // Nothing but presets and folders is left behind.
    const auto list = listOf(*processor);
    // The listing orders folders first, then factory presets, then user presets, each group by
    // name.
    EXPECT_EQ(list, (std::vector<PresetEntry> { { "New v1.2", 1 }, { "Trap.kvpreset", 1 }, { "Factory", 3 }, { "One", 2 }, { "Two", 2 } }));
    // Five entries on disk match the five listed, so no scratch or aside file remains.
    EXPECT_EQ(presets.root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 5);
}

#if JUCE_LINUX || JUCE_MAC
// A write that the file system cuts short (here a file-size limit, which binds every user) must
// leave the old preset as it was and say that it failed.
TEST_F(PresetTest, FailedSaveReportsFailureAndLeavesTheOldPresetWhole)
{
    const auto original = presetText("1.1", { { "OSC1_1", "12" } });
    const auto file = write("Lead.kvpreset", original);
    auto processor = makeProcessor();

    // SIGXFSZ is ignored so that going over the limit makes the write return an error instead of
    // ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    // 512 bytes is relied on to be less than a saved preset with every parameter, so the save's
    // write is cut short.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);

    const bool saved = processor->savePresetFile("Lead");

    // The limit and handler are restored before any check, so the framework's own output and later
    // tests are not bound by them.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(file.loadFileAsString(), original);
    // Only Lead.kvpreset remains in the root.
    EXPECT_EQ(presets.root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}
#endif

#if JUCE_LINUX || JUCE_MAC
// Any step of a save may fail: a write (a full disk), the flush or the close (a network mount that
// reports its errors late), the rename (a mount that cannot rename over a file). Each leaves the old
// preset byte for byte and no scratch file, and says that it failed; neither a save nor a rename
// ever falls back to deleting the target and copying in its place.
TEST_F(PresetTest, SaveOrRenameThatFailsAtAnyStepChangesNothingAndSaysSo)
{
    using Calls = kestavon::FileSystemCalls;
    // Each step names one call that misbehaves, installs that behaviour, and says whether saves
    // and renames should still succeed. Only a failing rename call makes a rename fail.
    const struct
    {
        const char* what;
        void (*cause)(Calls&);
        bool saves, renames;
    } steps[] = {
        { "a write finds the disk full",
          [](Calls& calls) {
              // ENOSPC is the error a full disk reports.
              calls.write = [](int, const void*, size_t) -> std::ptrdiff_t {
                  errno = ENOSPC;
                  return -1;
              };
          },
          false, true },
        { "a write takes nothing",
          [](Calls& calls) { calls.write = [](int, const void*, size_t) -> std::ptrdiff_t { return 0; }; }, false, true },
        { "the flush fails", [](Calls& calls) { calls.sync = [](int) { errno = EIO; return -1; }; }, false, true },
        { "the close fails",
          [](Calls& calls) {
              // The descriptor really is closed, so nothing is leaked, yet the caller is told the
              // close failed.
              calls.close = [](int descriptor) {
                  ::close(descriptor);
                  errno = EIO;
                  return -1;
              };
          },
          false, true },
        { "the rename fails",
          [](Calls& calls) {
              calls.rename = [](const juce::File&, const juce::File&) {
                  errno = EIO;
                  return false;
              };
          },
          false, false },
        { "writes take a byte at a time",
          [](Calls& calls) {
              // Each call writes one byte whatever size is asked, so a save must keep writing the
              // rest; here both saves and renames succeed.
              calls.write = [](int descriptor, const void* data, size_t) -> std::ptrdiff_t { return ::write(descriptor, data, 1); };
          },
          true, true },
    };

    const auto keep = presetText("1.1", { { "OSC1_1", "12" } });
    const auto other = presetText("1.1", { { "OSC1_1", "13" } });
    auto processor = makeProcessor();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        // New.kvpreset from a previous round is removed, so each step starts with only Keep and
        // Other on disk.
        presets.root.getChildFile("New.kvpreset").deleteFile();
        const auto keepFile = write("Keep.kvpreset", keep);
        write("Other.kvpreset", other);
        set(*processor, "OSC1_1", 77.0f);

        // The real calls come back when restore leaves scope at the end of each round.
        const ScopedFileSystemCalls restore;
        step.cause(kestavon::fileSystemCalls());
        EXPECT_EQ(processor->savePresetFile("Keep"), step.saves);
        EXPECT_EQ(processor->savePresetFile("New"), step.saves);
        // Keep is captured after the saves, because a step that saves has already rewritten it.
        const auto keptBeforeRename = keepFile.loadFileAsString();
        if (step.saves)
        {
            EXPECT_EQ(namesIn(presets.root), (std::set<std::string> { "Keep.kvpreset", "New.kvpreset", "Other.kvpreset" }));
            ASSERT_TRUE(processor->loadPresetFile("Keep", 0));
            EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 77.0f);
        }
        else
        {
            EXPECT_EQ(keptBeforeRename, keep);
            EXPECT_EQ(namesIn(presets.root), (std::set<std::string> { "Keep.kvpreset", "Other.kvpreset" }));
        }

        // When renames is true, Other replaces Keep and disappears. Otherwise Keep holds what it
        // had before the rename and Other stays.
        EXPECT_EQ(processor->renamePresetFile("Other", "Keep"), step.renames ? Renamed::renamed : Renamed::failed);
        EXPECT_EQ(keepFile.loadFileAsString(), step.renames ? other : keptBeforeRename);
        EXPECT_EQ(presets.root.getChildFile("Other.kvpreset").existsAsFile(), !step.renames);
    }
}

// A save replaces the preset as it stands. The new file takes the permission bits of the one it
// replaces; a preset that is a link keeps its link, and the file it leads to takes the new
// contents. A preset the user may not write, a link that leads out of the root and one that leads
// nowhere are refused and stay as they were. Another hard link of a preset keeps the old contents.
TEST_F(PresetTest, SaveKeepsThePresetsPermissionsAndLinks)
{
    // A fixed umask of 022 keeps the mode checks independent of the environment's mask; the guard
    // puts the old one back.
    const auto previousMask = ::umask(022);
    const juce::ScopeGuard restoreMask { [previousMask] { ::umask(previousMask); } };
    const auto before = presetText("1.1", { { "OSC1_1", "12" } });
    const auto outside = presets.base.getChildFile("Outside.kvpreset");
    // Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails. stat
    // follows links, so for a link it reports the file the link leads to.
    const auto modeOf = [](const juce::File& file) {
        struct stat status {};
        return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    const auto makeFile = [&](const char* name, mode_t mode) {
        const auto file = write(name, before);
        ::chmod(file.getFullPathName().toRawUTF8(), mode);
        return file;
    };
    const auto makeLink = [&](const char* name, const juce::String& leadsTo) {
        const auto link = presets.root.getChildFile(name);
        EXPECT_EQ(::symlink(leadsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        return link;
    };

    struct Case
    {
        const char* what;
        const char* saved;
        std::function<juce::File()> make; // the file whose contents a save replaces
        bool saves;
        std::function<juce::File()> untouched = nullptr; // another name that must keep the old contents
    };
    const Case cases[] = {
        { "a private preset", "Private", [&] { return makeFile("Private.kvpreset", 0600); }, true },
        { "a preset its group may read", "Shared", [&] { return makeFile("Shared.kvpreset", 0640); }, true },
        { "a read-only preset", "Locked", [&] { return makeFile("Locked.kvpreset", 0444); }, false },
        { "a link to a preset beside it", "Alias",
          [&] {
              // A relative link target, so the link leads to a preset beside it inside the root.
              const auto real = makeFile("Real.kvpreset", 0600);
              makeLink("Alias.kvpreset", "Real.kvpreset");
              return real;
          },
          true },
        { "a link out of the root", "Out",
          [&] {
              outside.replaceWithText(before);
              // An absolute link target outside presets.root, which a save must refuse.
              makeLink("Out.kvpreset", outside.getFullPathName());
              return outside;
          },
          false },
        { "a link that leads nowhere", "Gone",
          [&] {
              // Nothing.kvpreset is never created, so the link dangles and the "contents" file
              // does not exist.
              makeLink("Gone.kvpreset", "Nothing.kvpreset");
              return presets.root.getChildFile("Nothing.kvpreset");
          },
          false },
        { "one of two hard links", "Hard",
          [&] { return makeFile("Hard.kvpreset", 0600); },
          true,
          [&] {
              // Twin is made as a second hard link of Hard after make has created Hard.
              const auto twin = presets.root.getChildFile("Twin.kvpreset");
              EXPECT_EQ(::link(presets.root.getChildFile("Hard.kvpreset").getFullPathName().toRawUTF8(),
                               twin.getFullPathName().toRawUTF8()), 0);
              return twin;
          } },
    };

    auto processor = makeProcessor();
    set(*processor, "OSC1_1", 77.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto contents = c.make();
        // untouched is called only after make, because the hard link needs Hard.kvpreset to exist
        // first.
        const auto other = c.untouched != nullptr ? c.untouched() : juce::File();
        const auto entry = presets.root.getChildFile(juce::String(c.saved) + ".kvpreset");
        const bool wasLink = entry.isSymbolicLink();
        const auto modeBefore = modeOf(contents);
        const auto namesBefore = namesIn(presets.root);

        EXPECT_EQ(processor->savePresetFile(c.saved), c.saves);
        EXPECT_EQ(entry.isSymbolicLink(), wasLink);
        // The mode of the file holding the contents must not change, whether the save replaced it
        // or was refused.
        EXPECT_EQ(modeOf(contents), modeBefore);
        EXPECT_EQ(namesIn(presets.root), namesBefore);
        if (c.saves)
        {
            EXPECT_NE(contents.loadFileAsString(), before);
            ASSERT_TRUE(processor->loadPresetFile(c.saved, 0));
            EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 77.0f);
        }
        else
        {
            // For the dangling link, loadFileAsString of a missing file yields an empty string, so
            // the check also shows that the refusal did not create the target.
            EXPECT_EQ(contents.loadFileAsString(), contents.exists() ? before : juce::String());
        }
        if (other != juce::File())
        {
            // The other hard link keeps the old text, so a save puts a new file under the name
            // rather than writing into the shared one.
            EXPECT_EQ(other.loadFileAsString(), before);
        }
    }
}

// Two names of one file in a folder: a link and the file it leads to, or two hard links. A rename
// from one onto the other would leave a link to itself and no file, or do nothing and leave the
// file hidden where it was moved aside. It is refused, and both names stay as they were.
TEST_F(PresetTest, RenamesBetweenTwoNamesOfOneFileAreRefusedAndLoseNothing)
{
    const auto text = presetText("1.1", { { "OSC1_1", "12" } });
    const auto real = write("Real.kvpreset", text);
    // Alias is a symbolic link to Real, and LEAD is a hard link of Lead, so each pair names one
    // file.
    ASSERT_EQ(::symlink("Real.kvpreset", presets.root.getChildFile("Alias.kvpreset").getFullPathName().toRawUTF8()), 0);
    const auto lead = write("Lead.kvpreset", text);
    ASSERT_EQ(::link(lead.getFullPathName().toRawUTF8(), presets.root.getChildFile("LEAD.kvpreset").getFullPathName().toRawUTF8()), 0);
    const auto names = namesIn(presets.root);
    // The expected listing shows "LEAD" before "Lead"; the hard link appears as its own user
    // preset.
    const std::vector<PresetEntry> list { { "Alias", 2 }, { "LEAD", 2 }, { "Lead", 2 }, { "Real", 2 } };

    auto processor = makeProcessor();
    ASSERT_EQ(listOf(*processor), list);
    for (const auto& [from, to] : { std::pair { "Alias", "Real" }, std::pair { "Real", "Alias" }, std::pair { "Lead", "LEAD" } })
    {
        SCOPED_TRACE(juce::String(from) + " to " + to);
        // Every pair is reported as namesShareOneFile, and the checks after it show that nothing
        // on disk or in the listing moved.
        EXPECT_EQ(processor->renamePresetFile(from, to), Renamed::namesShareOneFile);
        EXPECT_EQ(namesIn(presets.root), names);
        EXPECT_EQ(listOf(*processor), list);
        EXPECT_FALSE(real.isSymbolicLink());
        EXPECT_EQ(real.loadFileAsString(), text);
        // Each of the four names must still load after every refused rename.
        for (const auto* name : { "Alias", "Real", "Lead", "LEAD" })
            EXPECT_TRUE(processor->loadPresetFile(name, 0)) << name;
    }
}

// A rename that has to move a file aside keeps it in a hidden folder under the name it is going
// to. If the rename breaks off there (the process killed), the next listing of the folder puts
// the file in place, beside a file that took the name meanwhile if it must; such a folder is
// never listed. (A rename needs the aside folder only where the two names are one entry of the
// folder, on a file system that ignores case; the steps are the same for any two names.)
TEST_F(PresetTest, AFileLeftAsideByABrokenRenameIsPutInPlaceByTheNextListing)
{
    const auto moved = presetText("1.1", { { "OSC1_1", "33" } });
    const auto taken = presetText("1.1", { { "OSC1_1", "44" } });
    // Two aside folders sit at the root, one whose file name is free and one whose name Taken is
    // already in use, and a third sits in Sub.
    write(".kestavon-rename-0123456789abcdef/Moved.kvpreset", moved);
    write(".kestavon-rename-fedcba9876543210/Taken.kvpreset", moved);
    write("Taken.kvpreset", taken);
    write("Sub/.kestavon-rename-00000000000000ff/Deep.kvpreset", moved);

    auto processor = makeProcessor();
    // Listing the root puts Moved in place and restores Taken's aside copy as "Taken (restored)"
    // beside the existing Taken. The aside folders are never listed.
    EXPECT_EQ(listOf(*processor),
              (std::vector<PresetEntry> { { "Sub", 1 }, { "Moved", 2 }, { "Taken", 2 }, { "Taken (restored)", 2 } }));
    EXPECT_EQ(namesIn(presets.root),
              (std::set<std::string> { "Moved.kvpreset", "Sub", "Taken.kvpreset", "Taken (restored).kvpreset" }));
    EXPECT_EQ(presets.root.getChildFile("Moved.kvpreset").loadFileAsString(), moved);
    EXPECT_EQ(presets.root.getChildFile("Taken.kvpreset").loadFileAsString(), taken);
    EXPECT_EQ(presets.root.getChildFile("Taken (restored).kvpreset").loadFileAsString(), moved);

    ASSERT_TRUE(processor->enterPresetFolder("Sub"));
    // Sub's aside file is put in place when Sub itself is listed.
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Deep", 2 } }));
    processor->leavePresetFolder();

    // Through the aside folder and out again, as a rename that only changes case goes.
    const auto lead = write("Lead.kvpreset", moved);
    // Going through the aside folder and back leaves no aside folder behind.
    ASSERT_TRUE(kestavon::renameThroughAside(lead, presets.root.getChildFile("Lead2.kvpreset")));
    ASSERT_TRUE(kestavon::renameThroughAside(presets.root.getChildFile("Lead2.kvpreset"), lead));
    EXPECT_EQ(namesIn(presets.root),
              (std::set<std::string> { "Lead.kvpreset", "Moved.kvpreset", "Sub", "Taken.kvpreset", "Taken (restored).kvpreset" }));

    // A rename through an aside folder whose every later step is refused leaves the file there.
    {
        const ScopedFileSystemCalls restore;
        // The counter is static so that the captureless lambda can reach it; it is reset because a
        // static keeps its value.
        static int renames;
        renames = 0;
        kestavon::fileSystemCalls().rename = [](const juce::File& from, const juce::File& to) {
            // Only the first call, the move aside, really renames; each later call fails without
            // touching the disk.
            return ++renames == 1 && std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
        };
        EXPECT_FALSE(kestavon::renameThroughAside(lead, presets.root.getChildFile("Renamed.kvpreset")));
        EXPECT_EQ(renames, 3) << "moved aside, then neither to its new name nor back";
    }
    EXPECT_FALSE(lead.exists());
    // The next listing puts the stranded file under the name it was going to, Renamed.
    EXPECT_EQ(listOf(*processor),
              (std::vector<PresetEntry> { { "Sub", 1 }, { "Moved", 2 }, { "Renamed", 2 }, { "Taken", 2 }, { "Taken (restored)", 2 } }));
    EXPECT_EQ(presets.root.getChildFile("Renamed.kvpreset").loadFileAsString(), moved);
}

// A save killed halfway leaves its scratch file behind. The next save into that folder, or the
// next reading of its list, removes those that have lain untouched for minutes, and nothing else:
// not a fresh one (a save under way may own it), no other name, no folder, link or FIFO.
TEST_F(PresetTest, AbandonedScratchFilesGoAtTheNextSaveOrListingAndNothingElseDoes)
{
    enum class Kind { file, folder, link, fifo };
    const struct
    {
        const char* name;
        Kind kind;
        // aged means both times are set 11 minutes back; removed is whether the entry must be
        // gone. Only a file named ".kestavon-save-" plus 1 to 16 lowercase hex digits plus ".tmp"
        // that has aged goes. Seventeen digits, an uppercase digit, no digits, an extra suffix, a
        // missing dot, the rename prefix, a folder, a link or a FIFO all stay.
        bool aged, removed;
    } entries[] = {
        { ".kestavon-save-0123456789abcdef.tmp", Kind::file, true, true },
        { ".kestavon-save-1f.tmp", Kind::file, true, true },
        { ".kestavon-save-2f.tmp", Kind::file, false, false },
        { ".kestavon-save-0123456789abcdef0.tmp", Kind::file, true, false },
        { ".kestavon-save-3F.tmp", Kind::file, true, false },
        { ".kestavon-save-.tmp", Kind::file, true, false },
        { ".kestavon-save-4f.tmp.kvpreset", Kind::file, true, false },
        { "kestavon-save-5f.tmp", Kind::file, true, false },
        { ".kestavon-rename-6f.tmp", Kind::file, true, false }, // the only copy of a preset being renamed
        { ".kestavon-save-7f.tmp", Kind::folder, true, false },
        { ".kestavon-save-8f.tmp", Kind::link, true, false },
        { ".kestavon-save-9f.tmp", Kind::fifo, true, false },
    };
    const auto linkTarget = presets.base.getChildFile("Target.txt");
    ASSERT_TRUE(linkTarget.replaceWithText("kept"));

    auto processor = makeProcessor();
    const auto place = [&](const juce::File& folder) {
        folder.createDirectory();
        // Eleven minutes back is relied on to be past the age at which scratch files count as
        // abandoned.
        const auto oldEnough = std::time(nullptr) - 11 * 60;
        for (const auto& entry : entries)
        {
            const auto path = folder.getChildFile(entry.name).getFullPathName();
            const auto* raw = path.toRawUTF8();
            switch (entry.kind)
            {
                case Kind::file: ASSERT_TRUE(juce::File(path).replaceWithText("scratch")); break;
                case Kind::folder: ASSERT_TRUE(juce::File(path).createDirectory()); break;
                case Kind::link: ASSERT_EQ(::symlink(linkTarget.getFullPathName().toRawUTF8(), raw), 0); break;
                case Kind::fifo: ASSERT_EQ(::mkfifo(raw, 0600), 0); break;
            }
            const timespec times[2] = { { oldEnough, 0 }, { oldEnough, 0 } };
            if (entry.aged)
            {
                // AT_SYMLINK_NOFOLLOW ages the link itself, not Target.txt.
                ASSERT_EQ(::utimensat(AT_FDCWD, raw, times, AT_SYMLINK_NOFOLLOW), 0);
            }
        }
    };
    const auto expectOnlyAbandonedGone = [&](const juce::File& folder) {
        const auto names = namesIn(folder);
        for (const auto& entry : entries)
            EXPECT_EQ(names.count(entry.name), entry.removed ? 0u : 1u) << entry.name;
    };

    place(presets.root);
    place(presets.root.getChildFile("Sub"));
    // A save at the root cleans the root only; Sub is left for its own listing to clean.
    ASSERT_TRUE(processor->savePresetFile("Saved"));
    expectOnlyAbandonedGone(presets.root);

    ASSERT_TRUE(processor->enterPresetFolder("Sub"));
    // Sub's listing shows the scratch-named folder as a folder and the ".tmp.kvpreset" file as a
    // user preset; the other scratch names are not presets and are not listed.
    EXPECT_EQ(listOf(*processor),
              (std::vector<PresetEntry> { { "..", 0 }, { ".kestavon-save-7f.tmp", 1 }, { ".kestavon-save-4f.tmp", 2 } }));
    expectOnlyAbandonedGone(presets.root.getChildFile("Sub"));
    // Keeping the link did not touch the file it leads to.
    EXPECT_EQ(linkTarget.loadFileAsString(), "kept");
}
#endif
