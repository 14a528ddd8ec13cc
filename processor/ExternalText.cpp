#include "ExternalText.h"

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
bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The well-formed sequences of the Unicode standard: the second byte's range depends on the first
// so that overlong forms, surrogates and code points above U+10FFFF are refused.
bool isWellFormedUtf8(const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;

        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (!isContinuation(bytes[i + k]))
                return false;
        i += length;
    }
    return true;
}
} // namespace

std::optional<juce::String> textFromUtf8(const char* bytes, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())
        || (size > 0 && (bytes == nullptr || !isWellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes), size))))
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
    return textFromUtf16(reinterpret_cast<const char16_t*>(value), std::wcslen(value));
#else
    return textFromUtf8(std::getenv(name));
#endif
}

} // namespace kestavon
