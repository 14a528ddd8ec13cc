#pragma once

#include <JuceHeader.h>

// The text the About screen appends to the version: " (Intel)", " (Arm)" or " (Rosetta)".
// Windows builds always answer " (Intel)"; macOS asks the system whether the process runs
// translated and which processor brand it runs on; other systems answer from the architecture
// the plug-in was compiled for.
juce::String getArchitectureSuffix();

// The macOS decision, kept apart from the system calls: a translated process is " (Rosetta)",
// otherwise a brand containing "Apple" is " (Arm)" and anything else, an empty or unreadable
// brand included, " (Intel)". The brand is a zero-terminated byte string read as Latin-1, or null.
juce::String architectureSuffixFor(bool runsTranslated, const char* processorBrand);
