#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <vector>

namespace kestavon
{

// Writes `size` bytes as the file `target`, whole or not at all. They go to a hidden scratch file
// beside the target (in its folder, so on its file system), written with every write checked,
// flushed to the disk and closed, and then renamed over the target in one step. Nothing else ever
// happens to the target: when any step fails, the scratch file is removed, the target stays byte
// for byte as it was, and the result is false. After the rename the folder is flushed too, so that
// a power cut leaves the old file or the new one.
//
// A file that is replaced hands on its permission bits, and its owner and group where the process
// may set them. A target that is a link stays a link: the file it leads to is replaced, the same
// way in that file's own folder (a link that leads nowhere is refused). A read-only file (one that
// the process may not write, or that nobody may) is refused, as Windows refuses to replace a
// read-only file. Being a new file, the
// replacement is no longer one of the target's hard links: other links keep the old contents.
bool writeFileWhole(const juce::File& target, const void* data, size_t size);

// Gives `from` the name `to` in the same folder, replacing a file there, by one rename: never by
// copying and deleting, which a failure halfway leaves with two files or none.
bool renameInPlace(const juce::File& from, const juce::File& to);

// Gives `from` the name `to` in the same folder where the folder takes the two names for one
// entry (they differ only in case on a file system that ignores case), so that a rename from one
// to the other would do nothing. The file moves into a hidden aside folder under the name it is
// going to, and from there to that name. Should that step fail it goes back to its old name;
// should that fail too, the aside folder keeps it under its new name for restoreInterruptedRenames.
bool renameThroughAside(const juce::File& from, const juce::File& to);

// Whether an entry's name is that of an aside folder of renameThroughAside; no list shows one.
bool isRenameAsideName(const juce::String& name);

// Puts every file that a broken-off rename (the process killed, every later step refused) left in
// an aside folder among `names`, the entries of `folder`, under the name it was going to, or beside
// a file that took that name meanwhile as "<name> (restored)", and removes the emptied aside
// folders. An aside folder of a rename still under way in this process is left alone. Returns
// whether it moved or removed anything.
bool restoreInterruptedRenames(const juce::File& folder, const std::vector<juce::String>& names);

// Removes `entry` when it is a scratch file that a killed save left behind: a regular file (no
// link, no folder) named as writeFileWhole names its scratch files and not written to for minutes,
// so that no save still under way can own it. Anything else stays. Returns whether it removed it.
bool removeIfAbandonedScratchFile(const juce::File& entry);

// The same for every entry of the folder.
void removeAbandonedScratchFiles(const juce::File& folder);

// The file-system calls that writing and renaming make, gathered in one place so that a test can
// make one of them fail as a full disk or a network mount would. Each returns what the system
// call does (the byte count or 0 on success, -1 with errno set on failure); rename returns whether
// it renamed. Only tests replace them, and never while a save may run on another thread.
struct FileSystemCalls
{
    std::ptrdiff_t (*write)(int descriptor, const void* data, size_t size);
    int (*sync)(int descriptor);
    int (*close)(int descriptor);
    bool (*rename)(const juce::File& from, const juce::File& to);
};
FileSystemCalls& fileSystemCalls();

} // namespace kestavon
