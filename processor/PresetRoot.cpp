#include "PresetRoot.h"
#include "ExternalText.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <climits>
 #include <dirent.h>
 #include <pwd.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kestavon
{

namespace
{
// An absolute path from the environment. A leading "~" is refused too, though JUCE counts it as
// absolute: JUCE would look the home folder up itself, taking HOME's bytes unchecked.
std::optional<juce::File> absoluteFolderFromEnvironment(const char* variable)
{
    const auto text = environmentText(variable);
    if (!text.has_value() || text->startsWithChar('~') || !juce::File::isAbsolutePath(*text))
        return std::nullopt;
    return juce::File(*text);
}

#if !(JUCE_WINDOWS || JUCE_MAC || JUCE_IOS)
// The user's home folder as JUCE finds it (HOME, else the password database), but only when its
// name is well-formed text; else none.
juce::File homeFolder()
{
    if (std::getenv("HOME") != nullptr)
        return absoluteFolderFromEnvironment("HOME").value_or(juce::File());

    const auto* user = ::getpwuid(::getuid());
    const auto home = user != nullptr ? textFromUtf8(user->pw_dir) : std::nullopt;
    return home.has_value() && home->startsWithChar('/') ? juce::File(*home) : juce::File();
}
#endif

bool isSet(const char* variable)
{
#if JUCE_WINDOWS
    const std::wstring wideName(variable, variable + std::strlen(variable)); // names are ASCII
    return _wgetenv(wideName.c_str()) != nullptr;
#else
    return std::getenv(variable) != nullptr;
#endif
}

juce::File rootFromEnvironment()
{
    // Once set, the override decides alone: a value that names no usable folder leaves no root,
    // never the user's own presets, which the variable is set to keep scripted runs away from.
    if (isSet("KESTAVON_PRESET_ROOT"))
        return absoluteFolderFromEnvironment("KESTAVON_PRESET_ROOT").value_or(juce::File());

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
    // user's own data folder. Without a usable home there is no root (and no preset).
    auto base = absoluteFolderFromEnvironment("XDG_DATA_HOME");
    if (!base.has_value())
    {
        const auto home = homeFolder();
        if (home == juce::File())
            return {};
        base = home.getChildFile(".local").getChildFile("share");
    }
    return base->getChildFile("Dovrin").getChildFile("Kestavon");
#endif
}
} // namespace

juce::File presetRootLocation()
{
    // Asked for at every look at the preset list: the variables that decide the place are read
    // each time, the place itself worked out again only when one of them changed (an empty value
    // differs from none: it sets the override, to a place that cannot be used).
    static const char* const variables[] = { "KESTAVON_PRESET_ROOT", "XDG_DATA_HOME", "HOME" };
    static std::mutex lock;
    static std::optional<std::string> lastValues[std::size(variables)];
    static juce::File lastRoot;

    const std::lock_guard<std::mutex> hold(lock);
    bool changed = lastRoot == juce::File();
    for (size_t i = 0; i < std::size(variables); ++i)
    {
        const char* value = std::getenv(variables[i]);
        const auto current = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        if (lastValues[i] != current)
        {
            lastValues[i] = current;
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
    if (error)
        return {};
    const auto wide = resolved.wstring();
    return textFromUtf16(reinterpret_cast<const char16_t*>(wide.data()), wide.size()).value_or(juce::String());
#else
    // A link may lead through a folder whose name is not well-formed text: no place, then.
    char buffer[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return textFromUtf8(buffer).value_or(juce::String());
#endif
}

std::vector<juce::String> entryNamesIn(const juce::File& folder)
{
    std::vector<juce::String> names;
#if JUCE_WINDOWS
    std::error_code error;
    std::filesystem::directory_iterator entry(std::filesystem::path(folder.getFullPathName().toWideCharPointer()), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    {
        const auto wide = entry->path().filename().wstring();
        if (auto name = textFromUtf16(reinterpret_cast<const char16_t*>(wide.data()), wide.size()))
            names.push_back(std::move(*name));
    }
#else
    DIR* const listing = ::opendir(folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return names;
    while (const auto* entry = ::readdir(listing))
    {
        const char* raw = entry->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        if (auto name = textFromUtf8(raw))
            names.push_back(std::move(*name));
    }
    ::closedir(listing);
#endif
    return names;
}

juce::File entryIn(const juce::File& folder, const juce::String& name)
{
    return juce::File::createFileWithoutCheckingPath(juce::File::addTrailingSeparator(folder.getFullPathName()) + name);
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

bool isSameFile(const juce::File& a, const juce::File& b)
{
#if JUCE_WINDOWS
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a.getFullPathName().toWideCharPointer()),
                                       std::filesystem::path(b.getFullPathName().toWideCharPointer()), error)
           && !error;
#else
    struct stat first {}, second {};
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat(b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
