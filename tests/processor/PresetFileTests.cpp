#include "PresetFixture.h"

#include <cmath>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

using kestavon::PresetEntry;

TEST_F(PresetTest, OldFilesHaveTheirLfoRateConvertedFromRadiansAndTempoSyncSwitchedOff)
{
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

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " " + c.storedRate);
        write("Old.kvpreset", presetText(c.version, { { "LFO_3", c.storedRate }, { "LFO_BPM", "2" } }));
        ASSERT_TRUE(processor->loadPresetFile("Old", 0));
        EXPECT_FLOAT_EQ(value(*processor, "LFO_3"), c.rate);
        EXPECT_FLOAT_EQ(value(*processor, "LFO_BPM"), c.bpmSelect);
        EXPECT_FLOAT_EQ(processor->engine.stored(kestavon::param::LFO_3), c.rate);
    }
}

TEST_F(PresetTest, FilesThatCannotBeReadLoadNothingAndChangeNothing)
{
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

    const std::pair<const char*, int> refused[] = { { "Future", 0 }, { "Unversioned", 0 }, { "Foreign", 0 }, { "Broken", 0 },
                                                    { "Junk version", 0 }, { "Missing", 0 }, { "Factory", 0 }, { "Future", 1 } };
    for (const auto& [name, kind] : refused)
    {
        SCOPED_TRACE(name);
        recordUndoableChange(*processor);
        EXPECT_FALSE(processor->loadPresetFile(name, kind));
        EXPECT_TRUE(processor->apvts.undoManager->canUndo());
        EXPECT_TRUE(processor->getSelectedPresetPath().isEmpty());
        EXPECT_EQ(processor->getPresetName(), "Current");
        EXPECT_EQ(processor->getCurrentProgram(), 4);
        for (const auto& entry : kestavon::parameterTable)
            EXPECT_FLOAT_EQ(value(*processor, entry.id), entry.defaultValue == entry.maximum ? entry.minimum : entry.maximum) << entry.id;
    }
}

TEST_F(PresetTest, KindChoosesTheExtensionAndMissingParametersTakeTheirDefaults)
{
    write("Twin.kvfpreset", presetText("1.1", { { "OSC1_1", "10" } }));
    write("Twin.kvpreset", presetText("1.1", { { "OSC1_1", "20" } }));
    auto processor = makeProcessor();

    const std::pair<int, float> kinds[] = { { 1, 10.0f }, { 0, 20.0f }, { 2, 20.0f } };
    for (const auto& [kind, expected] : kinds)
    {
        setAllAwayFromDefault(*processor);
        recordUndoableChange(*processor);
        ASSERT_TRUE(processor->loadPresetFile("Twin", kind));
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
    for (const auto& entry : kestavon::parameterTable)
        set(*processor, entry.id, entry.minimum + (entry.maximum - entry.minimum) * 0.37f);
    float saved[kestavon::numParameters];
    for (int i = 0; i < kestavon::numParameters; ++i)
        saved[i] = value(*processor, kestavon::parameterTable[i].id);

    processor->enterPresetFolder("Keys");
    ASSERT_TRUE(processor->savePresetFile("Mine"));
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Mine", 2 } }));
    EXPECT_TRUE(processor->presetFileExists("Mine"));

    const auto file = juce::parseXML(presets.root.getChildFile("Keys/Mine.kvpreset"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getTagName(), "Kestavon");
    EXPECT_EQ(file->getNumChildElements(), 1 + kestavon::numParameters) << "VERSION and the parameters, nothing else";
    EXPECT_EQ(file->getChildByName("VERSION")->getStringAttribute("version"), "1.1");

    setAllAwayFromDefault(*processor);
    ASSERT_TRUE(processor->loadPresetFile("Mine", 0));
    for (int i = 0; i < kestavon::numParameters; ++i)
    {
        const auto& entry = kestavon::parameterTable[i];
        EXPECT_EQ(value(*processor, entry.id), saved[i]) << entry.id;
        EXPECT_EQ(processor->engine.stored(entry.engineIndex), saved[i]) << entry.id;
    }
}

TEST_F(PresetTest, NewInstanceStartsWithTheFirstPresetThatLoads)
{
    makeFolder("Folder");
    write("A Broken.kvfpreset", "not xml");
    write("B Good.kvfpreset", presetText("1.1", { { "OSC1_1", "42" } }));
    write("A User.kvpreset", presetText("1.1", { { "OSC1_1", "7" } }));

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getPresetName(), "B Good");
    EXPECT_EQ(processor->getPresetType(), 3);
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 42.0f);
    EXPECT_FLOAT_EQ(processor->engine.stored(kestavon::param::OSC1_1), 42.0f);
    EXPECT_TRUE(processor->isAtPresetRoot());
    EXPECT_TRUE(processor->isBrowsingSelectedPath());
}

TEST_F(PresetTest, NewInstanceOnARootWithOnlyFoldersKeepsTheDefaultsAndNamesTheFirstFolder)
{
    makeFolder("Pads");
    makeFolder("Bass");
    write("Bass/Deep.kvpreset", presetText("1.1", { { "OSC1_1", "42" } }));

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getPresetName(), "Bass");
    EXPECT_EQ(processor->getPresetType(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    expectAllDefaults(*processor);
}

TEST_F(PresetTest, WriteOperationsKeepPresetsWholeAndReportWhatTheyDid)
{
    write("Lead.kvpreset", presetText("1.1", { { "OSC1_1", "12" } }));
    write("Factory.kvfpreset", presetText("1.1", { { "OSC1_1", "13" } }));
    makeFolder("Trap.kvpreset");
    auto processor = makeProcessor();

    EXPECT_TRUE(processor->renamePresetFile("Lead", "Lead"));
    EXPECT_TRUE(processor->presetFileExists("Lead"));

    EXPECT_TRUE(processor->renamePresetFile("Lead", "LEAD"));
    ASSERT_TRUE(processor->loadPresetFile("LEAD", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);

    EXPECT_FALSE(processor->renamePresetFile("Nobody", "Somebody"));
    EXPECT_FALSE(processor->renamePresetFile("LEAD", "Trap")) << "a folder is never replaced";
    EXPECT_TRUE(processor->presetFileExists("LEAD"));

    EXPECT_FALSE(processor->deletePresetFile("Trap"));
    EXPECT_TRUE(presets.root.getChildFile("Trap.kvpreset").isDirectory());
    EXPECT_FALSE(processor->deletePresetFile("Factory"));
    EXPECT_TRUE(presets.root.getChildFile("Factory.kvfpreset").existsAsFile());
    EXPECT_FALSE(processor->deletePresetFile("Nobody"));
    EXPECT_TRUE(processor->deletePresetFile("LEAD"));
    EXPECT_FALSE(processor->presetFileExists("LEAD"));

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
    ASSERT_TRUE(processor->savePresetFile("One"));
    ASSERT_TRUE(processor->loadPresetFile("One", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 31.0f);
    set(*processor, "OSC1_1", 32.0f);
    ASSERT_TRUE(processor->savePresetFile("Three"));
    ASSERT_TRUE(processor->renamePresetFile("Three", "One"));
    EXPECT_FALSE(processor->presetFileExists("Three"));
    ASSERT_TRUE(processor->loadPresetFile("One", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 32.0f);

    // Nothing but presets and folders is left behind.
    const auto list = listOf(*processor);
    EXPECT_EQ(list, (std::vector<PresetEntry> { { "New v1.2", 1 }, { "Trap.kvpreset", 1 }, { "Factory", 3 }, { "One", 2 }, { "Two", 2 } }));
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

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);

    const bool saved = processor->savePresetFile("Lead");

    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(file.loadFileAsString(), original);
    EXPECT_EQ(presets.root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}
#endif
