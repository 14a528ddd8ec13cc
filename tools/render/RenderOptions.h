#pragma once

// The render tool's command line, read into settings before anything is built or rendered.

#include "OfflineRender.h"

namespace kestavon::render
{

struct RenderOptions
{
    juce::File midiFile, presetFile, output;
    bool demo = false;
    RenderSettings settings;
    int bits = 24;
    bool seeded = false;
    juce::uint64 seed = 0;
    ParameterValues assignments;
};

// Reads the arguments (without the program name); relative paths start from `here`. Returns an
// empty string when the arguments are good, "help" when help was asked for, else what is wrong.
juce::String parseRenderOptions(const juce::StringArray& args, const juce::File& here, RenderOptions& options);

} // namespace kestavon::render
