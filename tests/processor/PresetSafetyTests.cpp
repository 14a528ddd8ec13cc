#include "NumberText.h"
#include "PresetFixture.h"

#include <cmath>
#include <limits>
#include <map>

#if !JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using kestavon::PresetEntry;
using Renamed = kestavon::RenameOutcome;

namespace
{
// Every path below `folder` with the contents of its files, links not followed.
std::map<juce::String, juce::String> treeOf(const juce::File& folder)
{
    std::map<juce::String, juce::String> tree;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                  juce::File::FollowSymlinks::no))
        tree[file.getRelativePathFrom(folder)] = file.isSymbolicLink() ? "link " + file.getNativeLinkedTarget()
                                                 : file.isDirectory()   ? juce::String("folder")
                                                                        : file.loadFileAsString();
    return tree;
}

void restoreWithPath(KestavonAudioProcessor& processor, const juce::String& path)
{
    juce::XmlElement document("Kestavon");
    document.createNewChildElement("PATH")->setAttribute("path", path);
    document.createNewChildElement("SELECTED_PATH")->setAttribute("selected_path", path);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(document, block);
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace

class HostilePresetTest : public PresetTest
{
protected:
    const juce::File outside = presets.base.getChildFile("outside");

    void SetUp() override
    {
        outside.createDirectory();
        outside.getChildFile("Victim.kvpreset").replaceWithText(presetText("1.1", { { "OSC1_1", "99" } }));
        outside.getChildFile("Victim.kvfpreset").replaceWithText(presetText("1.1", { { "OSC1_1", "98" } }));
        write("Real.kvpreset", presetText("1.1", { { "OSC1_1", "12" } }));
    }
};

TEST_F(HostilePresetTest, NamesThatAreNotOnePlainFolderOrFileNameAreRefusedEverywhere)
{
    auto processor = makeProcessor();
    const auto outsideBefore = treeOf(outside);
    const auto rootBefore = treeOf(presets.root);

    const juce::String names[] = {
        "", ".", "..", "...", "/tmp", "~", "~root", "a/../b", "../outside/Victim", "..\\outside\\Victim",
        outside.getChildFile("Victim").getFullPathName(), "CON", "nul", "LPT1", "com9.txt", "Aux.kvpreset",
        "tab\there", "line\nbreak",
        // A lone surrogate (from UTF-16 text or the clipboard): written as bytes that are not UTF-8,
        // so no listing could show the file it would name.
        juce::String::charToString(0xD800) + "Pad", "Pad" + juce::String::charToString(0xDFFF),
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.quoted().toStdString());
        EXPECT_FALSE(processor->enterPresetFolder(name));
        EXPECT_TRUE(processor->isAtPresetRoot());
        EXPECT_FALSE(processor->presetFileExists(name));
        EXPECT_FALSE(processor->presetFolderExists(name));
        EXPECT_FALSE(processor->loadPresetFile(name, 0));
        EXPECT_FALSE(processor->loadPresetFile(name, 1));
        EXPECT_FALSE(processor->savePresetFile(name));
        EXPECT_FALSE(processor->createPresetFolder(name));
        EXPECT_FALSE(processor->deletePresetFile(name));
        EXPECT_EQ(processor->renamePresetFile("Real", name), Renamed::failed);
        EXPECT_EQ(processor->renamePresetFile(name, "Other"), Renamed::failed);

        restoreWithPath(*processor, name);
        EXPECT_TRUE(processor->getPresetPath().isEmpty()) << "a restored path that fails means the root";
        EXPECT_TRUE(processor->getSelectedPresetPath().isEmpty());
    }

    restoreWithPath(*processor, "Real,../..");
    EXPECT_TRUE(processor->getPresetPath().isEmpty());

    // Plain names that a file may have but no new one may take (Windows drops a trailing dot or
    // space; createLegalFileName changes the rest).
    // 100 euro signs are 300 bytes: beyond what a file system takes for a name.
    const auto euros = [](int count) { return juce::String::repeatedString(juce::String::fromUTF8("\xE2\x82\xAC"), count); };
    for (const auto& name : { juce::String("Trailing."), juce::String("Trailing "), juce::String("Hash#1"), juce::String("a:b"),
                              juce::String::repeatedString("n", 129), euros(100), euros(82) + "ab" })
    {
        SCOPED_TRACE(name.quoted().toStdString());
        EXPECT_FALSE(processor->savePresetFile(name));
        EXPECT_FALSE(processor->createPresetFolder(name));
        EXPECT_EQ(processor->renamePresetFile("Real", name), Renamed::failed);
    }

    // The longest name that fits, extension and all.
    EXPECT_TRUE(processor->savePresetFile(euros(82)));
    EXPECT_TRUE(processor->createPresetFolder(euros(82)));
    EXPECT_TRUE(processor->deletePresetFile(euros(82)));
    EXPECT_TRUE(presets.root.getChildFile(euros(82)).deleteFile());

    // Plain names all, but deeper than any folder can be: the root.
    restoreWithPath(*processor, juce::String::repeatedString("a,", 80000) + "a");
    EXPECT_EQ(processor->getPresetPath().size(), 80001);
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "Real", 2 } }));
    EXPECT_TRUE(processor->isAtPresetRoot());

    EXPECT_EQ(treeOf(outside), outsideBefore);
    EXPECT_EQ(treeOf(presets.root), rootBefore);
    EXPECT_EQ(presets.base.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
    EXPECT_FALSE(juce::File("/tmp.kvpreset").exists());
}

TEST_F(HostilePresetTest, LinksOutOfTheRootAndDotOnlyFoldersAreNeitherListedNorFollowed)
{
    makeFolder("...");
    write(".../Hidden.kvpreset", presetText("1.1", { { "OSC1_1", "97" } }));
    write("Bass/Sub.kvpreset", presetText("1.1", { { "OSC1_1", "5" } }));
    ASSERT_TRUE(outside.createSymbolicLink(presets.root.getChildFile("Escape"), false));
    ASSERT_TRUE(outside.getChildFile("Victim.kvpreset").createSymbolicLink(presets.root.getChildFile("Stolen.kvpreset"), false));
    ASSERT_TRUE(outside.getChildFile("Victim.kvfpreset").createSymbolicLink(presets.root.getChildFile("Stolen.kvfpreset"), false));
    // Links that stay inside the root: a folder is followed, a file leading out of its folder is not.
    ASSERT_TRUE(presets.root.getChildFile("Bass").createSymbolicLink(presets.root.getChildFile("Fav"), false));
    ASSERT_TRUE(presets.root.getChildFile("Real.kvpreset").createSymbolicLink(presets.root.getChildFile("Bass/Up.kvpreset"), false));
    const auto outsideBefore = treeOf(outside);

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getPresetName(), "Real");
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);
    const std::vector<PresetEntry> rootList = { { "Bass", 1 }, { "Fav", 1 }, { "Real", 2 } };
    EXPECT_EQ(listOf(*processor), rootList);

    EXPECT_FALSE(processor->loadPresetFile("Stolen", 0));
    EXPECT_FALSE(processor->loadPresetFile("Stolen", 1));
    EXPECT_FALSE(processor->presetFileExists("Stolen"));
    EXPECT_FALSE(processor->savePresetFile("Stolen"));
    EXPECT_FALSE(processor->deletePresetFile("Stolen"));
    EXPECT_EQ(processor->renamePresetFile("Stolen", "Mine"), Renamed::failed);
    EXPECT_EQ(processor->renamePresetFile("Real", "Stolen"), Renamed::failed);
    EXPECT_FALSE(processor->presetFolderExists("Escape"));
    EXPECT_FALSE(processor->createPresetFolder("Escape"));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);

    // The name is plain, so it is entered, but the look-up refuses to leave the root.
    EXPECT_TRUE(processor->enterPresetFolder("Escape"));
    EXPECT_EQ(listOf(*processor), rootList);
    EXPECT_TRUE(processor->isAtPresetRoot());

    restoreWithPath(*processor, "Escape");
    ASSERT_TRUE(processor->savePresetFile("New"));
    EXPECT_TRUE(presets.root.getChildFile("New.kvpreset").existsAsFile());

    ASSERT_TRUE(processor->enterPresetFolder("Fav"));
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { "..", 0 }, { "Sub", 2 } }));
    EXPECT_TRUE(processor->loadPresetFile("Sub", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 5.0f);
    EXPECT_FALSE(processor->loadPresetFile("Up", 0));

    EXPECT_EQ(treeOf(outside), outsideBefore);
}

TEST_F(PresetTest, ValuesThatAreNotFiniteNumbersGiveTheDefault)
{
    const Values values = {
        { "FILTER_1", "nan" }, { "MIX_1", "inf" }, { "OUTPUT_2", "-inf" }, { "ENV1_3", "1e999" },
        { "NOISE_FREQ", "1e300" }, { "GLOBAL_TUNE", "NaN" }, { "OSC2_1", "25" },
    };
    write("Odd.kvpreset", presetText("1.1", values));
    auto fromFile = makeProcessor();
    auto fromState = makeProcessor();
    setAllAwayFromDefault(*fromFile);
    setAllAwayFromDefault(*fromState);

    ASSERT_TRUE(fromFile->loadPresetFile("Odd", 0));
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(presetText(nullptr, values)), block);
    fromState->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    for (auto* processor : { fromFile.get(), fromState.get() })
    {
        for (const auto& [id, text] : values)
        {
            const auto& entry = kestavon::parameterTable[kestavon::findParameter(id)];
            const float expected = juce::String(id) == "OSC2_1" ? 25.0f : entry.defaultValue;
            EXPECT_FLOAT_EQ(value(*processor, id), expected) << id;
            EXPECT_FLOAT_EQ(processor->engine.stored(entry.engineIndex), expected) << id;
        }
        for (const auto& entry : kestavon::parameterTable)
            EXPECT_TRUE(std::isfinite(processor->engine.stored(entry.engineIndex))) << entry.id;
    }
}

// What the window shows and the engine plays can never be a number that is not finite, but a
// parameter itself takes NaN from whoever hands it one: a state or preset written while one holds
// NaN stores the parameter's default instead, never "nan" text.
TEST_F(PresetTest, StateAndPresetWritersNeverWriteANumberThatIsNotFinite)
{
    // Infinity is limited to the range on the way in; NaN is not.
    const char* const odd[] = { "FILTER_1", "MIX_1", "ENV1_1" };
    auto processor = makeProcessor();
    set(*processor, "OSC2_1", 25.0f);
    for (const auto* id : odd)
    {
        processor->apvts.getParameter(id)->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(std::isnan(value(*processor, id))) << id;
    }

    const auto block = stateOf(*processor);
    const auto state = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(processor->savePresetFile("Odd"));
    const auto preset = juce::parseXML(presets.root.getChildFile("Odd.kvpreset"));
    ASSERT_NE(preset, nullptr);

    for (const auto* document : { state.get(), preset.get() })
    {
        for (const auto* id : odd)
        {
            const auto* child = document->getChildByAttribute("id", id);
            ASSERT_NE(child, nullptr) << id;
            const auto& entry = kestavon::parameterTable[kestavon::findParameter(id)];
            EXPECT_EQ(child->getStringAttribute("value"), kestavon::exactFloatText(entry.defaultValue)) << id;
        }
        EXPECT_EQ(document->getChildByAttribute("id", "OSC2_1")->getStringAttribute("value"), kestavon::exactFloatText(25.0f));
    }
}

#if !JUCE_WINDOWS
// Names copied from other systems may hold bytes that are not UTF-8: the euro sign of a Windows
// code page alone (0x80), a no-break space (0xA0), overlong forms. Such an entry is not listed,
// nor followed through a link; its neighbours are listed and load as ever, a new instance starts
// with the first of them, and names beyond ASCII that are well-formed are listed and load.
TEST_F(PresetTest, EntriesNamedInBytesThatAreNotUtf8AreLeftOutAndTheRestLoads)
{
    const std::string notUtf8[] = {
        "\x80", "\xC0\x80", "\xC1\x81", "a\x80" "b", "\xA0raw", "\xED\xA0\x80", "\xF4\x90\x80\x80", "Pad \xE2\x82",
    };
    const auto root = presets.root.getFullPathName().toStdString() + "/";
    const auto preset = presetText("1.1", { { "OSC1_1", "99" } }).toStdString();
    for (const auto& name : notUtf8)
    {
        if (::mkdir((root + name).c_str(), 0700) != 0)
            GTEST_SKIP() << "this file system refuses names that are not UTF-8";
        for (const auto& file : { root + name + ".kvpreset", root + name + ".kvfpreset", root + name + "/Inner.kvpreset" })
        {
            const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(descriptor, 0) << file;
            ASSERT_EQ(::write(descriptor, preset.data(), preset.size()), static_cast<ssize_t>(preset.size()));
            ::close(descriptor);
        }
    }
    ASSERT_EQ(::symlink((root + "\x80").c_str(), (root + "Link").c_str()), 0);
    const auto beyondAscii = juce::String::fromUTF8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9");
    write("Plain.kvfpreset", presetText("1.1", { { "OSC1_1", "42" } }));
    write(beyondAscii + ".kvpreset", presetText("1.1", { { "OSC1_1", "5" } }));
    write(beyondAscii + "/Inner.kvpreset", presetText("1.1", { { "OSC1_1", "6" } }));

    auto processor = makeProcessor();
    EXPECT_EQ(processor->getPresetName(), "Plain");
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 42.0f);
    EXPECT_EQ(listOf(*processor), (std::vector<PresetEntry> { { beyondAscii, 1 }, { "Plain", 3 }, { beyondAscii, 2 } }));
    EXPECT_EQ(processor->getNumPrograms(), 3);

    ASSERT_TRUE(processor->loadPresetFile(beyondAscii, 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 5.0f);
    ASSERT_TRUE(processor->enterPresetFolder(beyondAscii));
    ASSERT_TRUE(processor->loadPresetFile("Inner", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 6.0f);
    EXPECT_TRUE(processor->savePresetFile("Saved"));
    EXPECT_TRUE(processor->presetFileExists("Saved"));

    // The link's own name is well-formed, but where it leads is not.
    processor->leavePresetFolder();
    EXPECT_TRUE(processor->enterPresetFolder("Link"));
    EXPECT_EQ(listOf(*processor).size(), 3u) << "the root's list";
    EXPECT_TRUE(processor->isAtPresetRoot());
}
#endif
