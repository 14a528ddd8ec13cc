#pragma once

#include "FileReplacement.h"
#include "PluginProcessor.h"
#include "TemporaryPresetRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Each test gets an empty preset root of its own; processors are built after the files it needs.
class PresetTest : public ::testing::Test
{
public:
    using Values = std::vector<std::pair<const char*, const char*>>;

    TemporaryPresetRoot presets;

    static std::unique_ptr<KestavonAudioProcessor> makeProcessor()
    {
        return std::make_unique<KestavonAudioProcessor>();
    }

    juce::File write(const juce::String& relativePath, const juce::String& text) const
    {
        const auto file = presets.root.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
        return file;
    }

    juce::File makeFolder(const juce::String& relativePath) const
    {
        const auto folder = presets.root.getChildFile(relativePath);
        folder.createDirectory();
        return folder;
    }

    // A preset document with the given version attribute (none when null) and PARAM values.
    static juce::String presetText(const char* version, const Values& values, const char* tag = "Kestavon")
    {
        juce::XmlElement document(tag);
        if (version != nullptr)
            document.createNewChildElement("VERSION")->setAttribute("version", version);
        for (const auto& [id, value] : values)
        {
            auto* child = document.createNewChildElement("PARAM");
            child->setAttribute("id", id);
            child->setAttribute("value", value);
        }
        return document.toString();
    }

    static float value(KestavonAudioProcessor& processor, const char* id)
    {
        return processor.apvts.getRawParameterValue(id)->load();
    }

    static void set(KestavonAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    // Moves every parameter away from its default (to its maximum, or its minimum when the
    // default is the maximum).
    static void setAllAwayFromDefault(KestavonAudioProcessor& processor)
    {
        for (const auto& parameter : kestavon::parameterTable)
            set(processor, parameter.id, parameter.defaultValue == parameter.maximum ? parameter.minimum : parameter.maximum);
    }

    static void expectAllDefaults(KestavonAudioProcessor& processor)
    {
        for (const auto& parameter : kestavon::parameterTable)
            EXPECT_FLOAT_EQ(value(processor, parameter.id), parameter.defaultValue) << parameter.id;
    }

    static std::vector<kestavon::PresetEntry> listOf(KestavonAudioProcessor& processor)
    {
        const auto list = processor.buildPresetList();
        return { list.begin(), list.end() };
    }

    static std::vector<juce::String> pathOf(const juce::StringArray& path) { return { path.begin(), path.end() }; }

    // The raw names in a folder, read without JUCE (whose listing cannot take names that are not
    // UTF-8).
    static std::set<std::string> namesIn(const juce::File& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getFullPathName().toStdString()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// The state block the processor gives a host.
inline juce::MemoryBlock stateOf(KestavonAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// Makes a change that the undo manager records, so that a test can see the history cleared.
inline void recordUndoableChange(KestavonAudioProcessor& processor)
{
    processor.apvts.undoManager->beginNewTransaction();
    processor.apvts.state.setProperty("probe", juce::Random::getSystemRandom().nextInt(), processor.apvts.undoManager);
    ASSERT_TRUE(processor.apvts.undoManager->canUndo());
}

// Puts back the file-system calls of saves and renames that a test replaced to make them fail.
struct ScopedFileSystemCalls
{
    const kestavon::FileSystemCalls saved = kestavon::fileSystemCalls();
    ~ScopedFileSystemCalls() { kestavon::fileSystemCalls() = saved; }
};

namespace kestavon
{
inline void PrintTo(const PresetEntry& entry, std::ostream* os)
{
    *os << "{" << entry.name << ", " << entry.type << "}";
}

inline void PrintTo(RenameOutcome outcome, std::ostream* os)
{
    const char* const names[] = { "renamed", "unchanged", "namesShareOneFile", "failed" };
    *os << names[static_cast<int>(outcome)];
}
} // namespace kestavon
