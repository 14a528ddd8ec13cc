#pragma once

#include <JuceHeader.h>

namespace kestavon
{

// The text of a number in a state block or preset file: the classic form ("0.375", no digit
// grouping) whatever locale the host has set for the process, with the fewest digits (at least
// six) that read back as the same float. JUCE's own number formatting follows the process-wide
// locale; its reading (getDoubleValue) does not, so only the writing needs this.
juce::String exactFloatText(float value);

} // namespace kestavon
