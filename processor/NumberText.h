#pragma once

#include <JuceHeader.h>

#include <optional>

namespace kestavon
{

// The text of a number in a state block or preset file: the classic form ("0.375", no digit
// grouping) whatever locale the host has set for the process, with the fewest digits (at least
// six) that read back as the same float. JUCE's own number formatting follows the process-wide
// locale.
juce::String exactFloatText(float value);

// A number as a state block or preset file stores it, read strictly: the whole text must be one
// finite decimal number (an optional sign, digits with an optional decimal point, an optional
// exponent) with at most white space around it, read the same under any process locale. Anything
// else ("", "5abc", "12,5", "0x1p3", "inf", a number beyond a double) is no number, which its
// reader takes as a missing value. JUCE's own reading takes what it can from the front of any text.
std::optional<double> readStoredNumber(const juce::var& value);

} // namespace kestavon
