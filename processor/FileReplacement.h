#pragma once

#include <JuceHeader.h>

#include <cstddef>

namespace kestavon
{

// Writes `size` bytes as the file `target`, whole or not at all. They go to a hidden scratch file
// beside the target (in its folder, so on its file system), written with every write checked,
// flushed to the disk and closed, and then renamed over the target in one step. Nothing else ever
// happens to the target: when any step fails, the scratch file is removed, the target stays byte
// for byte as it was, and the result is false. After the rename the folder is flushed too, so that
// a power cut leaves the old file or the new one.
bool writeFileWhole(const juce::File& target, const void* data, size_t size);

// Gives `from` the name `to` in the same folder, replacing a file there, by one rename: never by
// copying and deleting, which a failure halfway leaves with two files or none.
bool renameInPlace(const juce::File& from, const juce::File& to);

// A hidden name in `folder` that no listing takes for a preset: `stem`, "-", 16 random hex digits
// (so that two instances working in one folder at once do not pick the same one) and ".tmp".
juce::File scratchFileIn(const juce::File& folder, const char* stem);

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
