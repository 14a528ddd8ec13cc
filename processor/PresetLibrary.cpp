#include "FileReplacement.h"
#include "PluginProcessor.h"
#include "PresetRoot.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

using namespace kestavon;

namespace kestavon
{

namespace
{
bool isWindowsDeviceName(const juce::String& name)
{
    // Windows opens the device whatever extension follows, and ignores trailing spaces.
    const auto stem = name.upToFirstOccurrenceOf(".", false, false).trimEnd().toUpperCase();
    static const char* const reserved[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$" };
    for (const auto* word : reserved)
        if (stem == word)
            return true;

    return stem.length() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT"))
           && juce::CharacterFunctions::isDigit(stem[3]) && stem[3] != '0';
}

// Control characters, and code points that well-formed UTF-8 cannot hold.
bool hasUnlistableCharacter(const juce::String& name)
{
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return true;
    }
    return false;
}

bool endsWithExtension(const juce::String& fileName, const char* extension)
{
    return juce::File::areFileNamesCaseSensitive() ? fileName.endsWith(extension)
                                                   : fileName.endsWithIgnoreCase(extension);
}

void sortByName(juce::Array<PresetEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const PresetEntry& a, const PresetEntry& b) { return a.name.compare(b.name) < 0; });
}
} // namespace

bool isPlainPathComponent(const juce::String& name)
{
    return name.isNotEmpty()
           && !name.containsOnly(".")
           && !name.containsAnyOf("/\\")
           && !name.startsWithChar('~')
           && !hasUnlistableCharacter(name)
           && !isWindowsDeviceName(name);
}

bool isLegalNewName(const juce::String& name)
{
    // File systems take at most 255 bytes of a name (of UTF-8 here and on macOS; Windows counts
    // UTF-16 units, never more). A folder's name is held to a preset's, extension and all.
    constexpr size_t maximumNameBytes = 255;
    return isPlainPathComponent(name)
           && !name.endsWithChar('.') && !name.endsWithChar(' ')
           && juce::File::createLegalFileName(name) == name
           && name.getNumBytesAsUTF8() + std::strlen(userPresetExtension) <= maximumNameBytes;
}

juce::String joinPresetPath(const juce::StringArray& path)
{
    // Joined once at the end: appending piece by piece copies the whole text each time.
    constexpr int maximumPieceLength = 100;
    juce::StringArray pieces;
    pieces.ensureStorageAllocated(path.size());
    for (int i = 0; i < path.size(); ++i)
        pieces.add((i == 0 ? path[i] : "," + path[i]).substring(0, maximumPieceLength));
    return pieces.joinIntoString({});
}

juce::StringArray splitPresetPath(const juce::String& text)
{
    juce::StringArray path;
    if (text.isNotEmpty())
        path.addTokens(text, ",", "");
    return path;
}

} // namespace kestavon

//==============================================================================
int KestavonAudioProcessor::getPresetType() const
{
    const juce::ScopedLock lock(presetLock);
    return presetType;
}

void KestavonAudioProcessor::setPresetType(int type)
{
    const juce::ScopedLock lock(presetLock);
    presetType = type;
}

juce::String KestavonAudioProcessor::getPresetName() const
{
    const juce::ScopedLock lock(presetLock);
    return presetName;
}

void KestavonAudioProcessor::setPresetName(juce::String name)
{
    const juce::ScopedLock lock(presetLock);
    presetName = std::move(name);
}

juce::StringArray KestavonAudioProcessor::getPresetPath() const
{
    const juce::ScopedLock lock(presetLock);
    return presetPath;
}

juce::StringArray KestavonAudioProcessor::getSelectedPresetPath() const
{
    const juce::ScopedLock lock(presetLock);
    return selectedPresetPath;
}

//==============================================================================
juce::File KestavonAudioProcessor::getPresetRootFolder() const
{
    const auto root = presetRootLocation();
    root.createDirectory();
    return root;
}

KestavonAudioProcessor::BrowsedFolder KestavonAudioProcessor::lookUpFolder(const juce::StringArray& path) const
{
    BrowsedFolder found;
    const auto root = getPresetRootFolder();
    found.resolvedRoot = resolvedPath(root);
    found.path = path;

    bool usable = found.resolvedRoot.isNotEmpty();
    for (const auto& element : path)
        usable = usable && isPlainPathComponent(element);
    if (!usable)
        return found;

    // Put together once: a child at a time would copy the whole path each time, which a restored
    // path of many thousand elements makes slow.
    const auto folder = path.isEmpty() ? root : root.getChildFile(path.joinIntoString(juce::File::getSeparatorString()));
    const auto resolved = resolvedPath(folder);
    if (isSameOrInside(resolved, found.resolvedRoot))
    {
        found.folder = folder;
        found.resolvedFolder = resolved;
    }
    return found;
}

// The file-system work runs outside the lock so that a host asking for program names never
// waits behind a slow disk; the fallback empties the path only if nobody changed it meanwhile.
KestavonAudioProcessor::BrowsedFolder KestavonAudioProcessor::lookUpBrowsedFolder()
{
    auto browsed = lookUpFolder(getPresetPath());
    if (browsed.resolvedFolder.isNotEmpty())
        return browsed;

    {
        const juce::ScopedLock lock(presetLock);
        if (presetPath == browsed.path)
        {
            presetPath = juce::StringArray();
            currentProgram.store(0);
        }
    }
    browsed.path.clear();
    browsed.folder = presetRootLocation();
    browsed.resolvedFolder = browsed.resolvedRoot;
    return browsed;
}

juce::File KestavonAudioProcessor::BrowsedFolder::childNamed(const juce::String& name,
                                                             const juce::String& extension) const
{
    if (resolvedFolder.isEmpty() || !isPlainPathComponent(name))
        return {};

    const auto child = folder.getChildFile(name + extension);
    if (entryKindOf(child, false) != EntryKind::missing)
    {
        const auto resolved = resolvedPath(child);
        if (resolved.isEmpty() || !isSamePath(juce::File(resolved).getParentDirectory().getFullPathName(), resolvedFolder))
            return {};
    }
    return child;
}

juce::File KestavonAudioProcessor::getCurrentPresetFolder()
{
    return lookUpBrowsedFolder().folder;
}

juce::Array<PresetEntry> KestavonAudioProcessor::BrowsedFolder::readList() const
{
    juce::Array<PresetEntry> folders, factoryPresets, userPresets;
    if (resolvedFolder.isNotEmpty())
    {
        auto names = entryNamesIn(folder);
        if (restoreInterruptedRenames(folder, names))
            names = entryNamesIn(folder);
        for (const auto& fileName : names)
        {
            // An entry that is no link lies in this folder by its very place; a link must lead to
            // a folder inside the root, or to a file in this folder (as childNamed requires).
            const auto entry = entryIn(folder, fileName);
            if (isRenameAsideName(fileName) || removeIfAbandonedScratchFile(entry))
                continue;
            auto kind = entryKindOf(entry, false);
            if (kind == EntryKind::link)
            {
                kind = entryKindOf(entry, true);
                const auto resolved = resolvedPath(entry);
                const bool staysInPlace = kind == EntryKind::folder
                                              ? isSameOrInside(resolved, resolvedRoot)
                                              : isSamePath(juce::File(resolved).getParentDirectory().getFullPathName(), resolvedFolder);
                if (resolved.isEmpty() || !staysInPlace)
                    continue;
            }

            if (kind == EntryKind::folder)
            {
                // Listed whole: a dotted folder name must come back unchanged to be entered.
                if (isPlainPathComponent(fileName))
                    folders.add({ fileName, presetKind::folder });
                continue;
            }
            if (kind != EntryKind::regularFile)
                continue;

            for (auto [extension, type, list] : { std::tuple { factoryPresetExtension, presetKind::factory, &factoryPresets },
                                                  std::tuple { userPresetExtension, presetKind::user, &userPresets } })
            {
                const auto name = fileName.dropLastCharacters(static_cast<int>(std::strlen(extension)));
                if (endsWithExtension(fileName, extension) && isPlainPathComponent(name))
                    list->add({ name, type });
            }
        }
    }

    sortByName(folders);
    sortByName(factoryPresets);
    sortByName(userPresets);

    // Factory presets come before the user's own, so saving a preset never renumbers the
    // factory programs a host may have stored.
    juce::Array<PresetEntry> list;
    if (!path.isEmpty())
        list.add({ "..", presetKind::parent });
    list.addArray(folders);
    list.addArray(factoryPresets);
    list.addArray(userPresets);
    return list;
}

bool KestavonAudioProcessor::isBrowsing(const juce::StringArray& path) const
{
    const juce::ScopedLock lock(presetLock);
    return presetPath == path;
}

// The check that the kept list still holds costs one look at the folder's record, so a host
// reading every program name of a large folder pays for one reading of it, not one per name.
template <typename Read>
auto KestavonAudioProcessor::readPresetList(Read&& read)
{
    auto& cache = presetListCache;
    const juce::ScopedLock lock(cache.lock);
    const bool current = cache.trusted && cache.root == presetRootLocation() && isBrowsing(cache.path)
                         && stampOf(cache.folder) == cache.stamp;
    if (!current)
    {
        const auto browsed = lookUpBrowsedFolder();
        // Taken before the folder is read: a change made while it is read moves the stamp.
        const auto stamp = stampOf(browsed.folder);
        cache.entries = browsed.readList();
        cache.trusted = stamp.has_value() && !stamp->isTooRecentToTrust();
        cache.root = presetRootLocation();
        cache.folder = browsed.folder;
        cache.path = browsed.path;
        cache.stamp = stamp.value_or(FolderStamp {});
    }
    return read(std::as_const(cache.entries));
}

void KestavonAudioProcessor::forgetPresetList()
{
    const juce::ScopedLock lock(presetListCache.lock);
    presetListCache.trusted = false;
}

juce::Array<PresetEntry> KestavonAudioProcessor::buildPresetList()
{
    return readPresetList([](const juce::Array<PresetEntry>& list) { return list; });
}

PresetListing KestavonAudioProcessor::listBrowsedFolder()
{
    // Called under the cache's lock, so the path is the one the list was read from.
    return readPresetList([this](const juce::Array<PresetEntry>& list) { return PresetListing { presetListCache.path, list }; });
}

bool KestavonAudioProcessor::enterPresetFolder(const juce::String& name)
{
    if (!isPlainPathComponent(name))
        return false;

    const juce::ScopedLock lock(presetLock);
    presetPath.add(name);
    return true;
}

bool KestavonAudioProcessor::browsePresetFolder(const juce::StringArray& path)
{
    for (const auto& element : path)
        if (!isPlainPathComponent(element))
            return false;

    const juce::ScopedLock lock(presetLock);
    presetPath = path;
    return true;
}

juce::String KestavonAudioProcessor::leavePresetFolder()
{
    const juce::ScopedLock lock(presetLock);
    if (presetPath.isEmpty())
        return {};

    const auto last = presetPath[presetPath.size() - 1];
    presetPath.remove(presetPath.size() - 1);
    return last;
}

bool KestavonAudioProcessor::isAtPresetRoot() const
{
    const juce::ScopedLock lock(presetLock);
    return presetPath.isEmpty();
}

bool KestavonAudioProcessor::isBrowsingSelectedPath() const
{
    const juce::ScopedLock lock(presetLock);
    return presetPath == selectedPresetPath;
}

bool KestavonAudioProcessor::presetFileExists(const juce::String& name)
{
    return lookUpBrowsedFolder().childNamed(name, userPresetExtension).existsAsFile();
}

bool KestavonAudioProcessor::presetFileExists(const juce::StringArray& folderPath, const juce::String& name)
{
    return lookUpFolder(folderPath).childNamed(name, userPresetExtension).existsAsFile();
}

bool KestavonAudioProcessor::presetFolderExists(const juce::String& name)
{
    return lookUpBrowsedFolder().childNamed(name, {}).isDirectory();
}

bool KestavonAudioProcessor::presetFolderExists(const juce::StringArray& folderPath, const juce::String& name)
{
    return lookUpFolder(folderPath).childNamed(name, {}).isDirectory();
}

//==============================================================================
int KestavonAudioProcessor::getNumPrograms()
{
    return readPresetList([](const juce::Array<PresetEntry>& list) { return juce::jmax(1, list.size()); });
}

const juce::String KestavonAudioProcessor::getProgramName(int index)
{
    return readPresetList([this, index](const juce::Array<PresetEntry>& list) {
        if (list.isEmpty() && index == 0)
        {
            // Hosts refuse a program without a name, so the one program of an empty folder has one.
            const auto name = getPresetName();
            return name.isNotEmpty() ? name : juce::String("Default");
        }
        return juce::isPositiveAndBelow(index, list.size()) ? list.getReference(index).name : juce::String();
    });
}

int KestavonAudioProcessor::getCurrentProgram()
{
    // A restored state names its preset but no row of the list (-1); a VST3 host takes the program
    // as a value in 0..1, which -1 would leave.
    return juce::jmax(0, currentProgram.load());
}

void KestavonAudioProcessor::setCurrentProgram(int index)
{
    currentProgram.store(index);
}

void KestavonAudioProcessor::changeProgramName(int, const juce::String&) {}
