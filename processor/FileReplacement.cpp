#include "FileReplacement.h"
#include "PresetRoot.h"

#include <cerrno>
#include <chrono>
#include <ctime>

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

bool isSaveScratchName(const juce::String& name)
{
    const juce::String prefix = juce::String(saveScratchStem) + "-", suffix = ".tmp";
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const auto randomPart = name.substring(prefix.length(), name.length() - suffix.length());
    return randomPart.length() >= 1 && randomPart.length() <= 16 && randomPart.containsOnly("0123456789abcdef");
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
} // namespace

FileSystemCalls& fileSystemCalls()
{
    return systemCalls;
}

juce::File scratchFileIn(const juce::File& folder, const char* stem)
{
    juce::Random random;
    const auto randomPart = juce::String::toHexString(random.nextInt64()).paddedLeft('0', 16);
    return folder.getChildFile(juce::String(stem) + "-" + randomPart + ".tmp");
}

bool writeFileWhole(const juce::File& target, const void* data, size_t size)
{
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
    return isSaveScratchName(entry.getFileName()) && hasLainUntouchedForLong(entry) && removeFile(entry);
}

void removeAbandonedScratchFiles(const juce::File& folder)
{
    for (const auto& name : entryNamesIn(folder))
        removeIfAbandonedScratchFile(entryIn(folder, name));
}

} // namespace kestavon
