#include <JuceHeader.h>

#include "BinaryData.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#if JUCE_LINUX

namespace
{

// Points XDG_DATA_HOME at a fresh folder for as long as it lives; JUCE scans its fonts/ folder
// (through fontconfig's "xdg" entry) for system fonts.
class TemporaryDataHome
{
public:
    TemporaryDataHome()
    {
        if (const char* value = std::getenv(variable))
            previous = value;
        std::filesystem::create_directories(fonts);
        setenv(variable, base.c_str(), 1);
    }

    ~TemporaryDataHome()
    {
        if (previous)
            setenv(variable, previous->c_str(), 1);
        else
            unsetenv(variable);
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }

    // A font file under a name made of any bytes, as a file system keeps them.
    void addFont(const std::string& name, const void* data, int size) const
    {
        std::ofstream(fonts / name, std::ios::binary).write(static_cast<const char*>(data), size);
    }

    static constexpr const char* variable = "XDG_DATA_HOME";
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("kestavon-data-" + juce::Uuid().toString().toStdString());
    const std::filesystem::path fonts = base / "fonts";
    std::optional<std::string> previous;
};

} // namespace

// JUCE scans the user's font folders when the window first makes its font. A font file there named
// in bytes that are not UTF-8 (names unpacked from archives made on other systems) must leave the
// window opening and drawing, and the fonts beside it found.
TEST(EditorFonts, AFontNamedInBytesThatAreNotUtf8LeavesTheWindowDrawingAndTheOtherFontsFound)
{
    TemporaryDataHome dataHome;
    const auto* font = BinaryData::Courier_Prime_ttf;
    const int size = BinaryData::Courier_Prime_ttfSize;
    dataHome.addFont("Courier Prime Regular.ttf", font, size);
    for (const std::string bad : { "\x80", "\xC0\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82" })
    {
        std::string name = "Unpacked ";
        for (int i = 0; i < 40; ++i)
            name += bad;
        dataHome.addFont(name + ".ttf", font, size);
    }

    KestavonAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted(editor.get());
    editor.reset();
    EXPECT_GT(picture.getWidth(), 0);

    // When an earlier test in this process drew text first, the folder was not scanned then.
    juce::Typeface::scanFolderForFonts(juce::File(dataHome.fonts.string()));
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains("Courier Prime"));
}

#endif
