// The factory bank as a user meets it: installed into the preset folder by the install script,
// loaded through the preset library, and played.

#include "OfflineRender.h"
#include "TemporaryPresetRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using namespace kestavon;

#if !defined(KESTAVON_FACTORY_PRESETS_DIR) || !defined(KESTAVON_INSTALL_SCRIPT) || !defined(KESTAVON_CMAKE_COMMAND)
 #error "the factory bank tests need the bank's folder, the install script and the cmake command"
#endif

namespace
{
// The preset a fresh instance starts with: the first factory preset of the top folder.
constexpr const char* startingPatch = "Basic Saw";

// Every preset, at velocity 100 on a chord and on a single note, peaks in this window.
constexpr float quietestPeakDb = -12.0f;
constexpr float loudestPeakDb = -3.0f;

const juce::File bankFolder { KESTAVON_FACTORY_PRESETS_DIR };

// The bank's presets as paths relative to its folder, sorted.
juce::StringArray bankPresets()
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator(bankFolder, true, "*.kvfpreset", juce::File::findFiles))
        paths.add(entry.getFile().getRelativePathFrom(bankFolder));
    paths.sort(false);
    return paths;
}

// Runs a CMake script with `environment` (arguments to env(1): "NAME=value", "-u NAME") on top
// of the test's own. Returns the exit code.
int runScript(const juce::StringArray& environment, const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command { "/usr/bin/env" };
    command.addArray(environment);
    command.add(KESTAVON_CMAKE_COMMAND);
    command.addArray(arguments);
    juce::ChildProcess script;
    if (!script.start(command))
        return -1;
    output = script.readAllProcessOutput();
    return script.waitForProcessToFinish(60000) ? static_cast<int>(script.getExitCode()) : -1;
}

// Runs the install script for the factory presets alone; it installs into the preset root that
// the plug-in reads (here the temporary one in KESTAVON_PRESET_ROOT). Returns the exit code.
int installFactoryBank(juce::String& output, const juce::StringArray& environment = {})
{
    return runScript(environment, { "-DKESTAVON_FACTORY_PRESETS=" + bankFolder.getFullPathName(), "-P", KESTAVON_INSTALL_SCRIPT },
                     output);
}

int uninstall(juce::String& output, const juce::StringArray& environment)
{
    return runScript(environment, { "-P", juce::File(KESTAVON_INSTALL_SCRIPT).getSiblingFile("uninstall.cmake").getFullPathName() },
                     output);
}

void installFactoryBank()
{
    juce::String output;
    ASSERT_EQ(installFactoryBank(output), 0) << output;
}

// Notes held from 0.1 s (after a block of silence, as in a host) to 2.1 s, at velocity 100.
juce::MidiMessageSequence heldNotes(std::initializer_list<int> notes)
{
    juce::MidiMessageSequence sequence;
    for (const int note : notes)
    {
        sequence.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0.1);
        sequence.addEvent(juce::MidiMessage::noteOff(1, note), 2.1);
    }
    sequence.sort();
    return sequence;
}

float peakDb(const juce::AudioBuffer<float>& audio, int start = 0)
{
    float peak = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax(peak, audio.getMagnitude(channel, start, audio.getNumSamples() - start));
    return juce::Decibels::gainToDecibels(peak, -200.0f);
}

juce::AudioBuffer<float> play(KestavonAudioProcessor& processor, const juce::MidiMessageSequence& notes)
{
    processor.engine.seedRandom(17);
    render::RenderSettings settings;
    settings.sampleRate = 48000;
    settings.tailSeconds = 4.0; // releases and echoes die away within it
    return render::renderSequence(processor, notes, settings);
}

// A fresh instance with `relativePath` (e.g. "Pads/Warm Pad.kvfpreset") loaded the way the
// browser loads it: into its folder, then by name.
std::unique_ptr<KestavonAudioProcessor> instanceWith(const juce::String& relativePath)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    auto folders = juce::StringArray::fromTokens(relativePath, "/", "");
    const auto name = folders[folders.size() - 1].upToLastOccurrenceOf(".kvfpreset", false, false);
    folders.remove(folders.size() - 1);
    for (const auto& folder : folders)
        processor->enterPresetFolder(folder);
    return processor->loadPresetFile(name, 1) ? std::move(processor) : nullptr;
}

std::map<juce::String, juce::String> filesUnder(const juce::File& root)
{
    std::map<juce::String, juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        files[entry.getFile().getRelativePathFrom(root)] = entry.getFile().loadFileAsString();
    for (const auto& entry : juce::RangedDirectoryIterator(root, true, ".*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom(root)] = "(hidden file)";
    return files;
}

// Every file under `folder`, hidden ones and those in hidden folders included.
std::map<juce::String, juce::String> everyFileUnder(const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom(folder)] = entry.getFile().loadFileAsString();
    return files;
}
} // namespace

// Every factory preset names all 82 parameters once, loads through the preset library with every
// value finite and in range, and plays an A minor chord and a middle C within the level window,
// free of DC and dying away after the release.
TEST(FactoryBank, EveryPresetLoadsFullyAndPlaysWithinTheLevelWindow)
{
    TemporaryPresetRoot presets;
    installFactoryBank();
    const auto paths = bankPresets();
    ASSERT_GE(paths.size(), 10);

    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.toStdString());
        const auto document = juce::parseXML(bankFolder.getChildFile(path));
        ASSERT_NE(document, nullptr);
        std::map<juce::String, int> named;
        for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
            ++named[child->getStringAttribute("id")];
        EXPECT_EQ(named.size(), static_cast<size_t>(numParameters));
        for (const auto& entry : parameterTable)
            EXPECT_EQ(named[entry.id], 1) << entry.id;

        float peaks[2] = {};
        int played = 0;
        for (const auto& notes : { heldNotes({ 57, 60, 64 }), heldNotes({ 60 }) })
        {
            auto processor = instanceWith(path);
            ASSERT_NE(processor, nullptr) << "does not load";
            for (const auto& entry : parameterTable)
            {
                const float value = processor->apvts.getRawParameterValue(entry.id)->load();
                EXPECT_TRUE(std::isfinite(value) && value >= entry.minimum && value <= entry.maximum) << entry.id << " = " << value;
            }

            const auto audio = play(*processor, notes);
            const float peak = peaks[played++] = peakDb(audio);
            EXPECT_GE(peak, quietestPeakDb);
            EXPECT_LE(peak, loudestPeakDb);
            EXPECT_LT(peakDb(audio, audio.getNumSamples() - 24000), -60.0f) << "still sounding 3.5 s after the release";
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            {
                double sum = 0;
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    sum += audio.getSample(channel, i);
                EXPECT_LT(std::abs(sum / audio.getNumSamples()), 1e-3) << "DC on channel " << channel;
            }
        }
        std::printf("%-28s chord %6.1f dBFS   note %6.1f dBFS\n", path.toRawUTF8(), peaks[0], peaks[1]);
    }
}

// Installing twice leaves exactly one up-to-date copy of every factory preset and touches nothing
// of the user's: presets, a folder named like a factory folder, a folder where a factory preset
// would go.
TEST(FactoryBank, InstallingTwiceKeepsOneCopyAndLeavesTheUsersFilesAlone)
{
    TemporaryPresetRoot presets;
    const auto& root = presets.root;
    const std::map<juce::String, juce::String> mine = {
        { juce::String(startingPatch) + ".kvpreset", "my own version" },
        { "Pads/Night.kvpreset", "my pad" },
        { "Mine/Lead.kvpreset", "my lead" },
        { "Echo Pluck.kvfpreset/notes.txt", "a folder of mine where a factory preset would go" },
    };
    for (const auto& [path, text] : mine)
    {
        root.getChildFile(path).getParentDirectory().createDirectory();
        ASSERT_TRUE(root.getChildFile(path).replaceWithText(text));
    }
    const auto stale = root.getChildFile("Bass Round.kvfpreset");
    ASSERT_TRUE(stale.replaceWithText("an older factory preset"));

    for (int run = 0; run < 2; ++run)
    {
        juce::String output;
        ASSERT_EQ(installFactoryBank(output), 0) << output;
    }

    auto expected = mine;
    for (const auto& path : bankPresets())
        if (path != "Echo Pluck.kvfpreset")
            expected[path] = bankFolder.getChildFile(path).loadFileAsString();
    EXPECT_EQ(filesUnder(root), expected);
}

// A fresh instance finds the installed bank, starts with the starting patch and is heard at a
// sensible level at once.
TEST(FactoryBank, AFreshInstanceStartsWithTheStartingPatchAndIsHeard)
{
    TemporaryPresetRoot presets;
    installFactoryBank();

    KestavonAudioProcessor processor;
    EXPECT_EQ(processor.getPresetName(), startingPatch);
    EXPECT_EQ(processor.getPresetType(), presetKind::factory);
    EXPECT_EQ(processor.getCurrentProgram(), processor.buildPresetList().indexOf({ startingPatch, presetKind::factory }));

    const float peak = peakDb(play(processor, heldNotes({ 60 })));
    EXPECT_GE(peak, quietestPeakDb);
    EXPECT_LE(peak, loudestPeakDb);
}

// Uninstalling removes the plug-in, the app, the app's settings and every factory preset from the
// preset folder the installer chose, keeps every preset and folder of the user's and whatever else
// lies beside them, and removes the bank's folders, the preset folder and the maker's folder
// around a default one as they become empty; a second run finds nothing to do and succeeds.
TEST(FactoryBank, UninstallingRemovesTheInstallAndKeepsTheUsersFiles)
{
    TemporaryPresetRoot presets;
    const auto home = presets.base.getChildFile("home");
    const std::map<juce::String, juce::String> installed = {
        { ".vst3/Kestavon.vst3/Contents/x86_64-linux/Kestavon.so", "plug-in" },
        { ".local/bin/kestavon", "app" },
        { ".config/Kestavon.settings", "app settings" },
    };
    const std::map<juce::String, juce::String> others = {
        { ".vst3/Other.vst3/Contents/x86_64-linux/Other.so", "another plug-in" },
        { ".local/bin/other", "another app" },
        { ".config/Other.settings", "another app's settings" },
    };

    const struct
    {
        const char* name;
        bool chosenByVariable;
    } places[] = { { "KESTAVON_PRESET_ROOT", true }, { "XDG_DATA_HOME", false } };
    for (const auto& place : places)
    {
        SCOPED_TRACE(place.name);
        const auto data = presets.base.getChildFile("data");
        const auto root = place.chosenByVariable ? presets.root : data.getChildFile("Dovrin/Kestavon");
        juce::StringArray environment;
        if (!place.chosenByVariable)
            environment.addArray({ "-u", TemporaryPresetRoot::variable });
        environment.addArray({ "HOME=" + home.getFullPathName(), "XDG_DATA_HOME=" + data.getFullPathName() });

        for (const auto* files : { &installed, &others })
            for (const auto& [path, text] : *files)
            {
                home.getChildFile(path).getParentDirectory().createDirectory();
                ASSERT_TRUE(home.getChildFile(path).replaceWithText(text));
            }
        juce::String output;
        ASSERT_EQ(installFactoryBank(output, environment), 0) << output;
        const std::map<juce::String, juce::String> mine = {
            { "Pads/Night.kvpreset", "my pad" },
            { "Mine/Lead.kvpreset", "my lead" },
        };
        for (const auto& [path, text] : mine)
        {
            root.getChildFile(path).getParentDirectory().createDirectory();
            ASSERT_TRUE(root.getChildFile(path).replaceWithText(text));
        }
        ASSERT_TRUE(root.getChildFile("Empty of mine").createDirectory());

        ASSERT_EQ(uninstall(output, environment), 0) << output;
        EXPECT_EQ(filesUnder(root), mine);
        EXPECT_TRUE(root.getChildFile("Empty of mine").isDirectory());
        EXPECT_EQ(everyFileUnder(home), others);
        EXPECT_FALSE(home.getChildFile(".vst3/Kestavon.vst3").exists());

        for (const auto& [path, text] : mine)
            ASSERT_TRUE(root.getChildFile(path).deleteFile());
        ASSERT_TRUE(root.getChildFile("Mine").deleteFile());
        ASSERT_TRUE(root.getChildFile("Empty of mine").deleteFile());
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(uninstall(output, environment), 0) << output;
        EXPECT_FALSE(root.exists());
        if (place.chosenByVariable)
            EXPECT_TRUE(presets.base.isDirectory()) << "the folder around a chosen preset folder";
        else
            EXPECT_TRUE(!root.getParentDirectory().exists() && data.isDirectory()) << "the maker's folder";
        EXPECT_EQ(everyFileUnder(home), others);

        home.deleteRecursively();
        presets.root.createDirectory();
    }
}
