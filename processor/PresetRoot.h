#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

namespace kestavon
{

// The folder that holds the preset tree on this machine (not created here). The environment
// variable KESTAVON_PRESET_ROOT, once set, takes its place, so that tests and scripted runs never
// touch a user's presets. An empty File when the environment names no usable place: that variable
// set to anything but an absolute path of well-formed text, or a home folder whose name is not
// well-formed text.
juce::File presetRootLocation();

// The file's full path with every link and relative step resolved; empty when it does not exist
// or its resolved path is not well-formed text.
juce::String resolvedPath(const juce::File& file);

// The names of the entries directly inside a folder, hidden ones included ("." and ".." left out),
// in no particular order; empty when it cannot be read. JUCE's own directory listing is not used:
// it turns a name whose bytes are not UTF-8 into text that names no file (U+FFFD in place of the
// bad bytes). Such a name is left out here, as if the entry were not there.
std::vector<juce::String> entryNamesIn(const juce::File& folder);

// The entry `name` of `folder`, taken as it stands (no "~", "." or ".." in it is interpreted).
juce::File entryIn(const juce::File& folder, const juce::String& name);

// Whether the resolved path `inner` is the resolved path `outer` or lies below it.
bool isSameOrInside(const juce::String& inner, const juce::String& outer);

// Whether two resolved paths name the same place.
bool isSamePath(const juce::String& a, const juce::String& b);

// What a folder entry is. A link is told as a link, or (following it) as what it leads to; a FIFO,
// a socket or a device is "other".
enum class EntryKind
{
    missing,
    folder,
    regularFile,
    link,
    other,
};
EntryKind entryKindOf(const juce::File& entry, bool followLinks);

// Whether the two names lead to one file (following links); false when either leads nowhere.
bool isSameFile(const juce::File& a, const juce::File& b);

// What a folder's own record says that changes whenever an entry in it is added, removed or
// renamed: which folder it is, and when it and its record last changed (nanoseconds, on the file
// system's clock).
struct FolderStamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 modified = 0, changed = 0;

    bool operator==(const FolderStamp& other) const
    {
        return device == other.device && inode == other.inode && modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FolderStamp& other) const { return !(*this == other); }

    // Whether the folder changed so lately that a further change might leave the stamp as it is:
    // file systems keep times in steps (a clock tick, a second, FAT's two seconds), and a change
    // within the step of the last one need not move them.
    bool isTooRecentToTrust() const;
};

// The folder's stamp as it stands, or nothing when it is not a folder.
std::optional<FolderStamp> stampOf(const juce::File& folder);

} // namespace kestavon
