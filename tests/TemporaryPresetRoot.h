#pragma once

#include <JuceHeader.h>

#include <cstdlib>
#include <filesystem>

// Points the processor's preset root (KESTAVON_PRESET_ROOT) at a fresh folder `root` inside a
// fresh folder `base` for as long as it lives; `base` leaves room beside the root for files that
// must stay out of reach. Afterwards the previous root comes back and `base` is removed without
// following any link inside it (and with folders named only of dots, which JUCE never lists).
class TemporaryPresetRoot
{
public:
    TemporaryPresetRoot()
        : previous(juce::SystemStats::getEnvironmentVariable(variable, {})),
          // A name of its own per instance: test processes run in parallel, and two of them
          // must never pick the same "nonexistent" folder and remove it under each other.
          base(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kestavon-presets-" + juce::Uuid().toString())),
          root(base.getChildFile("root"))
    {
        root.createDirectory();
        setRoot(root.getFullPathName());
    }

    ~TemporaryPresetRoot()
    {
        setRoot(previous);
        std::error_code ignored;
        std::filesystem::remove_all(base.getFullPathName().toStdString(), ignored);
    }

    static void setRoot(const juce::String& path)
    {
#if JUCE_WINDOWS
        _putenv_s(variable, path.toRawUTF8());
#else
        if (path.isEmpty())
            unsetenv(variable);
        else
            setenv(variable, path.toRawUTF8(), 1);
#endif
    }

    static constexpr const char* variable = "KESTAVON_PRESET_ROOT";
    const juce::String previous;
    const juce::File base, root;

    JUCE_DECLARE_NON_COPYABLE(TemporaryPresetRoot)
};
