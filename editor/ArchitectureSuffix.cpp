/*
 * Builds the version suffix. On macOS, getArchitectureSuffix reads the translation flag first and
 * reads the processor brand only when the process is not translated, then hands both to
 * architectureSuffixFor, so that decision never touches the system.
 */
#include "ArchitectureSuffix.h"

#if JUCE_MAC
 #include <sys/sysctl.h>
#endif

namespace
{
// Widens each byte to its own code point, so a byte above 127 becomes a Latin-1 character instead
// of being read as UTF-8. The argument must be non-null.
juce::String fromLatin1(const char* bytes)
{
    juce::String text;
    for (auto* b = reinterpret_cast<const unsigned char*>(bytes); *b != 0; ++b)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(*b));
    return text;
}
} // namespace

juce::String architectureSuffixFor(bool runsTranslated, const char* processorBrand)
{
    if (runsTranslated)
        return " (Rosetta)";
    if (processorBrand != nullptr && fromLatin1(processorBrand).contains("Apple"))
        return " (Arm)";
    return " (Intel)";
}

juce::String getArchitectureSuffix()
{
#if JUCE_WINDOWS
    return " (Intel)";
#elif JUCE_MAC
    // A failing read counts as "not translated" and as an empty brand.
    int translated = 0;
    size_t translatedSize = sizeof(translated);
    if (sysctlbyname("sysctl.proc_translated", &translated, &translatedSize, nullptr, 0) == 0 && translated == 1)
        return architectureSuffixFor(true, nullptr);

    char brand[64] = {};
    size_t brandSize = sizeof(brand);
    if (sysctlbyname("machdep.cpu.brand_string", brand, &brandSize, nullptr, 0) != 0)
        brand[0] = 0;
    // Forces a terminator even when the call filled all 64 bytes.
    brand[sizeof(brand) - 1] = 0;
    return architectureSuffixFor(false, brand);
#elif JUCE_ARM
    return " (Arm)";
#else
    return " (Intel)";
#endif
}
