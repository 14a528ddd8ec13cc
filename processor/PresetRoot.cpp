#include "PresetRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <climits>
 #include <sys/stat.h>
#endif

namespace kestavon
{

namespace
{
juce::File rootFromEnvironment()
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
} // namespace

juce::File presetRootLocation()
{
    // Asked for at every look at the preset list: the variables that decide the place are read
    // each time, the place itself worked out again only when one of them changed.
    static const char* const variables[] = { "KESTAVON_PRESET_ROOT", "XDG_DATA_HOME", "HOME" };
    static std::mutex lock;
    static std::string lastValues[std::size(variables)];
    static juce::File lastRoot;

    const std::lock_guard<std::mutex> hold(lock);
    bool changed = lastRoot == juce::File();
    for (size_t i = 0; i < std::size(variables); ++i)
    {
        const char* value = std::getenv(variables[i]);
        if (lastValues[i] != (value != nullptr ? value : ""))
        {
            lastValues[i] = value != nullptr ? value : "";
            changed = true;
        }
    }
    if (changed)
        lastRoot = rootFromEnvironment();
    return lastRoot;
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

EntryKind entryKindOf(const juce::File& entry, bool followLinks)
{
#if JUCE_WINDOWS
    if (!followLinks && entry.isSymbolicLink())
        return EntryKind::link;
    if (!entry.exists())
        return EntryKind::missing;
    return entry.isDirectory() ? EntryKind::folder : EntryKind::regularFile;
#else
    struct stat status {};
    const auto* path = entry.getFullPathName().toRawUTF8();
    if ((followLinks ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
        return EntryKind::missing;
    if (S_ISLNK(status.st_mode))
        return EntryKind::link;
    if (S_ISDIR(status.st_mode))
        return EntryKind::folder;
    return S_ISREG(status.st_mode) ? EntryKind::regularFile : EntryKind::other;
#endif
}

namespace
{
using Nanoseconds = std::chrono::nanoseconds;

#if JUCE_WINDOWS
using FileSystemClock = std::filesystem::file_time_type::clock;
#else
using FileSystemClock = std::chrono::system_clock;

juce::int64 nanosecondsOf(const timespec& time)
{
    return static_cast<juce::int64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}
#endif
} // namespace

std::optional<FolderStamp> stampOf(const juce::File& folder)
{
    FolderStamp stamp;
#if JUCE_WINDOWS
    // No record change time here: a folder's last write time moves with its entries.
    std::error_code error;
    const std::filesystem::path path(folder.getFullPathName().toWideCharPointer());
    if (!std::filesystem::is_directory(path, error))
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    stamp.modified = stamp.changed = std::chrono::duration_cast<Nanoseconds>(written.time_since_epoch()).count();
#else
    struct stat status {};
    if (::stat(folder.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    stamp.device = static_cast<juce::uint64>(status.st_dev);
    stamp.inode = static_cast<juce::uint64>(status.st_ino);
 #if JUCE_MAC || JUCE_IOS
    stamp.modified = nanosecondsOf(status.st_mtimespec);
    stamp.changed = nanosecondsOf(status.st_ctimespec);
 #else
    stamp.modified = nanosecondsOf(status.st_mtim);
    stamp.changed = nanosecondsOf(status.st_ctim);
 #endif
#endif
    return stamp;
}

bool FolderStamp::isTooRecentToTrust() const
{
    // The later time counts: a modification time may have been set back, while the record's change
    // time is the real time of the last change. Times in whole seconds come from a file system that
    // keeps no finer ones.
    constexpr juce::int64 second = 1'000'000'000;
    const bool wholeSeconds = modified % second == 0 && changed % second == 0;
    const juce::int64 step = wholeSeconds ? 2 * second : second / 10;
    const auto now = std::chrono::duration_cast<Nanoseconds>(FileSystemClock::now().time_since_epoch()).count();
    return now - std::max(changed, modified) < step;
}

} // namespace kestavon
