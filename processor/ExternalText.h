#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <optional>

namespace kestavon
{

// Text that comes from outside as bytes: names read from a folder, paths the system resolves,
// environment variables, command-line arguments. A juce::String made of bytes that are not
// well-formed holds U+FFFD in place of each bad part (see WellFormedUtf8.h), which names no file,
// so such bytes become a juce::String only through these, which refuse anything that is not
// well-formed: a stray or missing continuation byte, an overlong form, an encoded surrogate, a
// code point above U+10FFFF, a zero. The refusal is total (no text in place of a bad byte): a name
// is either the file's own name or none at all.

// The text of `size` bytes of UTF-8, or nothing when they are not well-formed.
std::optional<juce::String> textFromUtf8(const char* bytes, size_t size);

// The same for a zero-terminated string (nothing for a null pointer).
std::optional<juce::String> textFromUtf8(const char* zeroTerminated);

// The text of `count` UTF-16 units (as Windows gives names and paths), or nothing when a
// surrogate stands unpaired or a unit is zero.
std::optional<juce::String> textFromUtf16(const char16_t* units, size_t count);

// An environment variable's value, or nothing when it is not set or is not well-formed text.
std::optional<juce::String> environmentText(const char* name);

} // namespace kestavon
