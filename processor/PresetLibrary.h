#pragma once

#include <JuceHeader.h>

namespace kestavon
{

// Kinds of preset-list rows.
namespace presetKind
{
constexpr int parent = 0;  // ".." back to the enclosing folder
constexpr int folder = 1;
constexpr int user = 2;    // name + userPresetExtension
constexpr int factory = 3; // name + factoryPresetExtension
} // namespace presetKind

constexpr const char* userPresetExtension = ".kvpreset";
constexpr const char* factoryPresetExtension = ".kvfpreset";

// One row of a preset list: a file name without extension (a folder's whole name), or "..".
struct PresetEntry
{
    juce::String name;
    int type = presetKind::parent;

    bool operator==(const PresetEntry& other) const { return name == other.name && type == other.type; }
    bool operator!=(const PresetEntry& other) const { return !(*this == other); }
};

// One reading of a preset folder: the folder's path from the root (empty for the root itself) and
// its rows. Whoever shows the rows acts on them in that folder, whichever folder is browsed by then.
struct PresetListing
{
    juce::StringArray path;
    juce::Array<PresetEntry> entries;
};

// What a rename did. One file under both names (a link and the file it leads to, or two hard links
// of it) is never renamed onto itself: that would leave a link to itself, or hide the file.
enum class RenameOutcome
{
    renamed,
    unchanged,         // the new name is the old one: nothing to do
    namesShareOneFile, // refused: the two names are two entries of one file
    failed,            // refused or failed: a name that cannot be used, a file that is missing, a disk that said no
};

// Whether a name can stand as one folder or file name below the preset root, so that it can be
// listed, entered, loaded or deleted: not empty, not made of dots only, no separators, no leading
// "~" (which JUCE reads as the home folder), no control characters, not a Windows device name, and
// nothing that UTF-8 cannot carry (a lone surrogate, which UTF-16 text may hold, would be written
// as bytes that no listing reads back as a name). Every name that reaches the file system from a
// user, a host or the disk passes this first.
bool isPlainPathComponent(const juce::String& name);

// Whether a name typed for a new preset or folder may be given to one: plain as above, unchanged
// by createLegalFileName (at most 128 characters, none of " # @ , ; : < > * ^ | ? \ /), without
// a trailing dot or space (which Windows drops), and with the preset extension at most 255 bytes
// of UTF-8 (a file system's limit on a name).
bool isLegalNewName(const juce::String& name);

// A folder path as stored in the host state: elements joined with ",", each appended piece cut
// to 100 characters.
juce::String joinPresetPath(const juce::StringArray& path);

// The stored text split back at ","; an empty text gives an empty path.
juce::StringArray splitPresetPath(const juce::String& text);

} // namespace kestavon
