#include "PresetRoot.h"

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <climits>
 #include <cstdlib>
#endif

namespace kestavon
{

juce::File presetRootLocation()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable("KESTAVON_PRESET_ROOT", {});
    if (overridden.isNotEmpty() && juce::File::isAbsolutePath(overridden))
        return juce::File(overridden);

#if JUCE_WINDOWS
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory)
        .getChildFile("Dovrin")
        .getChildFile("Kestavon");
#elif JUCE_MAC || JUCE_IOS
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory)
        .getChildFile("Audio")
        .getChildFile("Presets")
        .getChildFile("Dovrin")
        .getChildFile("Kestavon");
#else
    // The machine-wide data folders are not writable by users here, so presets live in the
    // user's own data folder.
    auto dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto base = dataHome.isNotEmpty() && juce::File::isAbsolutePath(dataHome)
                          ? juce::File(dataHome)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                .getChildFile(".local")
                                .getChildFile("share");
    return base.getChildFile("Dovrin").getChildFile("Kestavon");
#endif
}

juce::String resolvedPath(const juce::File& file)
{
    if (file == juce::File())
        return {};

#if JUCE_WINDOWS
    std::error_code error;
    const auto resolved = std::filesystem::canonical(std::filesystem::path(file.getFullPathName().toWideCharPointer()), error);
    return error ? juce::String() : juce::String(resolved.wstring().c_str());
#else
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8(buffer);
#endif
}

bool isSamePath(const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase(b);
}

bool isSameOrInside(const juce::String& inner, const juce::String& outer)
{
    if (inner.isEmpty() || outer.isEmpty())
        return false;
    if (isSamePath(inner, outer))
        return true;

    const auto separator = juce::File::getSeparatorString();
    const auto prefix = outer.endsWith(separator) ? outer : outer + separator;
    return juce::File::areFileNamesCaseSensitive() ? inner.startsWith(prefix) : inner.startsWithIgnoreCase(prefix);
}

} // namespace kestavon
