/*
 * Converts bytes or UTF-16 units from outside into a juce::String only after checking every unit,
 * and gives nothing otherwise. The zero-terminated and environment forms both end in the sized
 * UTF-8 or UTF-16 check, so each path refuses the same input.
 */
#include "ExternalText.h"
#include "WellFormedUtf8.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#if JUCE_WINDOWS
 #include <cwchar>
 #include <string>
#endif

namespace kestavon
{

namespace
{
// Well-formed through to the last byte, without a zero.
bool isWellFormedUtf8(const char* bytes, size_t size)
{
    const auto copy = utf8::wellFormedCopySize({ bytes, bytes + size });
    // The checked copy must keep the bytes unchanged and cover all of them; stopping early, as at
    // a zero, refuses.
    return copy.verbatim && copy.sourceBytes == size;
}
} // namespace

std::optional<juce::String> textFromUtf8(const char* bytes, size_t size)
{
    // juce::String takes an int length, so longer input is refused; a size of zero skips the
    // pointer check and gives an empty string.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())
        || (size > 0 && (bytes == nullptr || !isWellFormedUtf8(bytes, size))))
        return std::nullopt;
    return juce::String::fromUTF8(bytes, static_cast<int>(size));
}

std::optional<juce::String> textFromUtf8(const char* zeroTerminated)
{
    if (zeroTerminated == nullptr)
        return std::nullopt;
    return textFromUtf8(zeroTerminated, std::strlen(zeroTerminated));
}

std::optional<juce::String> textFromUtf16(const char16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto unit = units[i];
        // For example, D83D DE00 passes as one pair and ++i skips its low half, while D83D 0041 or
        // a lone DE00 is refused.
        if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (i + 1 == count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            ++i;
        }
    }

    using Unit = juce::CharPointer_UTF16::CharType;
    static_assert(sizeof(Unit) == sizeof(char16_t));
    const auto* start = reinterpret_cast<const Unit*>(units);
    return juce::String(juce::CharPointer_UTF16(start), juce::CharPointer_UTF16(start + count));
}

std::optional<juce::String> environmentText(const char* name)
{
#if JUCE_WINDOWS
    const std::wstring wideName(name, name + std::strlen(name)); // names are ASCII
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr)
        return std::nullopt;
    // The value is passed on as UTF-16 units, one wchar_t each.
    return textFromUtf16(reinterpret_cast<const char16_t*>(value), std::wcslen(value));
#else
    return textFromUtf8(std::getenv(name));
#endif
}

} // namespace kestavon
