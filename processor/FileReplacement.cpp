#include "FileReplacement.h"
#include "PresetLibrary.h"
#include "PresetRoot.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <filesystem>
 #include <io.h>
 #include <share.h>
 #include <sys/stat.h>
#else
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kestavon
{

namespace
{
constexpr const char* saveScratchStem = ".kestavon-save";
constexpr const char* renameAsideStem = ".kestavon-rename";

// A save writes a few kilobytes and flushes them: far within this, even on a slow network mount.
constexpr std::chrono::minutes abandonedAfter { 10 };

#if JUCE_WINDOWS
std::filesystem::path nativePath(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toWideCharPointer());
}

int openNew(const juce::File& file)
{
    int descriptor = -1;
    _wsopen_s(&descriptor, file.getFullPathName().toWideCharPointer(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
              _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return descriptor;
}

bool removeFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::remove(nativePath(file), error);
}

// NTFS journals the rename itself; a folder cannot be flushed from here.
void flushFolder(const juce::File&) {}

bool makeNewFolder(const juce::File& folder)
{
    std::error_code error;
    return std::filesystem::create_directory(nativePath(folder), error);
}

bool removeEmptyFolder(const juce::File& folder)
{
    std::error_code error;
    return std::filesystem::remove(nativePath(folder), error);
}

// What a replaced file hands on: Windows gives a new file the folder's inherited access rules,
// and refuses to replace a read-only file anyway.
struct HandedOn
{
};

std::optional<HandedOn> handedOnBy(const juce::File&)
{
    return HandedOn {};
}

bool isMarkedReadOnly(const juce::File& file)
{
    return !file.hasWriteAccess();
}

void handOn(int, const HandedOn&) {}

FileSystemCalls systemCalls {
    [](int descriptor, const void* data, size_t size) -> std::ptrdiff_t {
        return _write(descriptor, data, static_cast<unsigned int>(juce::jmin(size, size_t { 1 } << 30)));
    },
    [](int descriptor) { return _commit(descriptor); },
    [](int descriptor) { return _close(descriptor); },
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING and without MOVEFILE_COPY_ALLOWED: never a copy.
    [](const juce::File& from, const juce::File& to) {
        std::error_code error;
        std::filesystem::rename(nativePath(from), nativePath(to), error);
        return !error;
    },
};
#else
int openNew(const juce::File& file)
{
    int descriptor;
    do
        descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool removeFile(const juce::File& file)
{
    return ::unlink(file.getFullPathName().toRawUTF8()) == 0;
}

// Makes the folder's new entry durable. Some file systems cannot flush a folder; the rename has
// happened all the same, so the outcome does not depend on it.
void flushFolder(const juce::File& folder)
{
    const int descriptor = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

bool makeNewFolder(const juce::File& folder)
{
    return ::mkdir(folder.getFullPathName().toRawUTF8(), 0700) == 0;
}

bool removeEmptyFolder(const juce::File& folder)
{
    return ::rmdir(folder.getFullPathName().toRawUTF8()) == 0;
}

// What a replaced file hands on to its replacement.
struct HandedOn
{
    mode_t mode;
    uid_t owner;
    gid_t group;
};

std::optional<HandedOn> handedOnBy(const juce::File& file)
{
    struct stat status {};
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return HandedOn { static_cast<mode_t>(status.st_mode & 07777), status.st_uid, status.st_gid };
}

// Read-only for this process, or for everyone (as the user marks a file to keep it, which even a
// process that may write anything is to respect).
bool isMarkedReadOnly(const juce::File& file)
{
    struct stat status {};
    return ::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || (status.st_mode & 0222) == 0
           || ::access(file.getFullPathName().toRawUTF8(), W_OK) != 0;
}

// Owner and group first: a change of owner may clear mode bits. A file system that keeps no owner
// or mode bits (FAT) refuses, and a user may give a file away only to a group of theirs; what can
// be set is set, and the save goes on either way.
void handOn(int descriptor, const HandedOn& kept)
{
    if (::fchown(descriptor, kept.owner, kept.group) != 0)
        static_cast<void>(::fchown(descriptor, static_cast<uid_t>(-1), kept.group) == 0);
    static_cast<void>(::fchmod(descriptor, kept.mode) == 0);
}

FileSystemCalls systemCalls {
    [](int descriptor, const void* data, size_t size) -> std::ptrdiff_t { return ::write(descriptor, data, size); },
    [](int descriptor) {
 #if JUCE_MAC || JUCE_IOS
        // fsync on Apple systems leaves the data in the drive's cache; this flushes that too.
        if (::fcntl(descriptor, F_FULLFSYNC) == 0)
            return 0;
 #endif
        return ::fsync(descriptor);
    },
    [](int descriptor) { return ::close(descriptor); },
    [](const juce::File& from, const juce::File& to) {
        return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    },
};
#endif

bool writeAll(int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = fileSystemCalls().write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool hasLainUntouchedForLong(const juce::File& file)
{
#if JUCE_WINDOWS
    std::error_code error;
    const auto path = nativePath(file);
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        return false;
    const auto written = std::filesystem::last_write_time(path, error);
    return !error && std::filesystem::file_time_type::clock::now() - written >= abandonedAfter;
#else
    struct stat status {};
    if (::lstat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const auto age = std::chrono::seconds(std::time(nullptr) - status.st_mtime);
    return age >= abandonedAfter;
#endif
}

// `stem`, "-" and 16 random hex digits, so that two instances working in one folder at once do not
// pick the same name.
juce::String randomName(const char* stem)
{
    juce::Random random;
    return juce::String(stem) + "-" + juce::String::toHexString(random.nextInt64()).paddedLeft('0', 16);
}

bool hasStemAndHexTail(const juce::String& name, const char* stem, const char* suffix)
{
    const juce::String prefix = juce::String(stem) + "-";
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const auto randomPart = name.substring(prefix.length(), name.length() - static_cast<int>(std::strlen(suffix)));
    return randomPart.length() >= 1 && randomPart.length() <= 16 && randomPart.containsOnly("0123456789abcdef");
}

// The aside folders of renames under way in this process, which a listing on another thread
// must not take for abandoned ones.
struct RenamesUnderWay
{
    std::mutex lock;
    std::set<juce::String> folders;
};

RenamesUnderWay& renamesUnderWay()
{
    static RenamesUnderWay underWay;
    return underWay;
}

bool isUnderWay(const juce::File& aside)
{
    auto& underWay = renamesUnderWay();
    const std::lock_guard<std::mutex> hold(underWay.lock);
    return underWay.folders.count(aside.getFullPathName()) != 0;
}

struct ScopedRenameUnderWay
{
    explicit ScopedRenameUnderWay(const juce::File& aside) : path(aside.getFullPathName())
    {
        auto& underWay = renamesUnderWay();
        const std::lock_guard<std::mutex> hold(underWay.lock);
        underWay.folders.insert(path);
    }
    ~ScopedRenameUnderWay()
    {
        auto& underWay = renamesUnderWay();
        const std::lock_guard<std::mutex> hold(underWay.lock);
        underWay.folders.erase(path);
    }
    const juce::String path;
};

// "Name.ext" as "Name (restored).ext".
juce::String restoredName(const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar('.');
    return dot > 0 ? fileName.substring(0, dot) + " (restored)" + fileName.substring(dot) : fileName + " (restored)";
}

// A hidden name in `folder` that no listing takes for a preset.
juce::File scratchFileIn(const juce::File& folder, const char* stem)
{
    return folder.getChildFile(randomName(stem) + ".tmp");
}
} // namespace

FileSystemCalls& fileSystemCalls()
{
    return systemCalls;
}

bool writeFileWhole(const juce::File& requestedTarget, const void* data, size_t size)
{
    auto target = requestedTarget;
    if (entryKindOf(requestedTarget, false) == EntryKind::link)
    {
        const auto resolved = resolvedPath(requestedTarget);
        if (resolved.isEmpty())
            return false;
        target = juce::File(resolved);
    }
    const bool replacing = target.existsAsFile();
    if (replacing && isMarkedReadOnly(target))
        return false;
    const auto kept = replacing ? handedOnBy(target) : std::nullopt;

    const auto folder = target.getParentDirectory();
    juce::File scratch;
    int descriptor = -1;
    // Another instance may take the same free name between the look and the creation.
    for (int attempt = 0; attempt < 4 && descriptor < 0; ++attempt)
    {
        scratch = scratchFileIn(folder, saveScratchStem);
        descriptor = openNew(scratch);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;
    if (kept.has_value())
        handOn(descriptor, *kept);

    bool written = writeAll(descriptor, static_cast<const char*>(data), size) && fileSystemCalls().sync(descriptor) == 0;
    written = fileSystemCalls().close(descriptor) == 0 && written;
    if (!written || !fileSystemCalls().rename(scratch, target))
    {
        removeFile(scratch);
        return false;
    }
    flushFolder(folder);
    return true;
}

bool renameInPlace(const juce::File& from, const juce::File& to)
{
    if (!fileSystemCalls().rename(from, to))
        return false;
    flushFolder(to.getParentDirectory());
    return true;
}

bool removeIfAbandonedScratchFile(const juce::File& entry)
{
    return hasStemAndHexTail(entry.getFileName(), saveScratchStem, ".tmp") && hasLainUntouchedForLong(entry)
           && removeFile(entry);
}

void removeAbandonedScratchFiles(const juce::File& folder)
{
    for (const auto& name : entryNamesIn(folder))
        removeIfAbandonedScratchFile(entryIn(folder, name));
}

bool isRenameAsideName(const juce::String& name)
{
    return hasStemAndHexTail(name, renameAsideStem, "");
}

bool renameThroughAside(const juce::File& from, const juce::File& to)
{
    const auto folder = from.getParentDirectory();
    juce::File aside;
    bool made = false;
    for (int attempt = 0; attempt < 4 && !made; ++attempt)
    {
        aside = folder.getChildFile(randomName(renameAsideStem));
        made = makeNewFolder(aside);
    }
    if (!made)
        return false;

    const ScopedRenameUnderWay underWay(aside);
    const auto parked = aside.getChildFile(to.getFileName());
    const auto isParked = [&parked] { return entryKindOf(parked, false) != EntryKind::missing; };
    bool renamed = false;
    if (fileSystemCalls().rename(from, parked))
    {
        // A rename that finds another entry of the same file under the new name does nothing and
        // leaves the file parked.
        renamed = fileSystemCalls().rename(parked, to) && !isParked();
        if (!renamed && isParked())
            fileSystemCalls().rename(parked, from);
    }
    // Refused while the file is still parked in it: the folder then keeps it for the next listing.
    removeEmptyFolder(aside);
    flushFolder(folder);
    return renamed;
}

bool restoreInterruptedRenames(const juce::File& folder, const std::vector<juce::String>& names)
{
    bool changed = false;
    for (const auto& name : names)
    {
        const auto aside = entryIn(folder, name);
        if (!isRenameAsideName(name) || entryKindOf(aside, false) != EntryKind::folder || isUnderWay(aside))
            continue;

        for (const auto& parkedName : entryNamesIn(aside))
        {
            const auto parked = entryIn(aside, parkedName);
            const auto kind = entryKindOf(parked, false);
            if ((kind != EntryKind::regularFile && kind != EntryKind::link) || !isPlainPathComponent(parkedName))
                continue;
            for (const auto& placeName : { parkedName, restoredName(parkedName) })
            {
                const auto place = entryIn(folder, placeName);
                if (entryKindOf(place, false) == EntryKind::missing && fileSystemCalls().rename(parked, place))
                {
                    changed = true;
                    break;
                }
            }
        }
        changed = removeEmptyFolder(aside) || changed;
    }
    if (changed)
        flushFolder(folder);
    return changed;
}

} // namespace kestavon
