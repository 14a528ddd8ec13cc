#pragma once

#include <JuceHeader.h>

namespace kestavon
{

// The folder that holds the preset tree on this machine (not created here). The environment
// variable KESTAVON_PRESET_ROOT, when it holds an absolute path, takes its place, so that tests
// and scripted runs never touch a user's presets.
juce::File presetRootLocation();

// The file's full path with every link and relative step resolved; empty when it does not exist.
juce::String resolvedPath(const juce::File& file);

// Whether the resolved path `inner` is the resolved path `outer` or lies below it.
bool isSameOrInside(const juce::String& inner, const juce::String& outer);

// Whether two resolved paths name the same place.
bool isSamePath(const juce::String& a, const juce::String& b);

} // namespace kestavon
