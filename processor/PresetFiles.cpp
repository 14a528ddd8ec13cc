#include "FileReplacement.h"
#include "NumberText.h"
#include "PluginProcessor.h"
#include "UntrustedXml.h"

#include <algorithm>
#include <optional>

using namespace kestavon;

namespace
{
enum class PresetVersion
{
    unsupported,
    oldRateInRadians, // 1.0: LFO rate stored as 2 pi times Hz, no LFO_BPM
    current,          // 1.1
};

PresetVersion readVersion(const juce::ValueTree& document)
{
    for (const auto& child : document)
    {
        if (!child.hasType("VERSION"))
            continue;
        const double version = readStoredNumber(child["version"]).value_or(0.0);
        if (version == -1.0)
            continue;
        if (version == 1.0)
            return PresetVersion::oldRateInRadians;
        if (version == 1.1)
            return PresetVersion::current;
        break;
    }
    return PresetVersion::unsupported;
}

void migrateFromOldRate(juce::ValueTree& document)
{
    constexpr double inverseTwoPi = 0.159154943092;
    for (auto child : document)
    {
        // A missing value counts as 0; one that is not a finite decimal number is left for the
        // load to replace by the default.
        const auto radians = child.hasProperty("value") ? readStoredNumber(child["value"]) : std::optional<double>(0.0);
        if (child.hasType("PARAM") && child.getProperty("id", "none").toString() == "LFO_3" && radians.has_value())
            child.setProperty("value", juce::jlimit(0.0, 880.0, *radians * inverseTwoPi), nullptr);
    }

    juce::ValueTree bpm { "PARAM" };
    bpm.setProperty("id", "LFO_BPM", nullptr);
    bpm.setProperty("value", 0, nullptr);
    document.appendChild(bpm, nullptr);
}

} // namespace

bool KestavonAudioProcessor::loadPresetFile(const juce::String& name, int isFactory)
{
    const juce::ScopedLock turn(stateLock);
    return loadPresetIn(lookUpBrowsedFolder(), name, isFactory);
}

bool KestavonAudioProcessor::loadPresetFile(const juce::StringArray& folderPath, const juce::String& name, int isFactory)
{
    const juce::ScopedLock turn(stateLock);
    return loadPresetIn(lookUpFolder(folderPath), name, isFactory);
}

bool KestavonAudioProcessor::loadPresetIn(const BrowsedFolder& folder, const juce::String& name, int isFactory)
{
    const auto file = folder.childNamed(name, isFactory == 1 ? factoryPresetExtension : userPresetExtension);
    if (!loadPresetFromFile(file))
        return false;

    const juce::ScopedLock lock(presetLock);
    selectedPresetPath = folder.path;
    return true;
}

bool KestavonAudioProcessor::loadPresetFromFile(const juce::File& file)
{
    const juce::ScopedLock turn(stateLock);
    auto document = readUntrustedXmlFile(file);
    if (!document.hasType(stateType))
        return false;

    const auto version = readVersion(document);
    if (version == PresetVersion::unsupported)
        return false;
    if (version == PresetVersion::oldRateInRadians)
        migrateFromOldRate(document);

    replaceParameterState(document);
    clearUndoHistory();
    return true;
}

void KestavonAudioProcessor::makePresetCurrent(int row, const PresetEntry& entry)
{
    const juce::ScopedLock lock(presetLock);
    currentProgram.store(row);
    presetType = entry.type;
    presetName = entry.name;
}

void KestavonAudioProcessor::loadInitialPreset()
{
    const auto list = buildPresetList();
    {
        const juce::ScopedLock lock(presetLock);
        presetPath.clear();
        selectedPresetPath.clear();
    }

    // A preset that does not load is passed over for the next one.
    for (int row = 0; row < list.size(); ++row)
    {
        const auto& entry = list.getReference(row);
        const bool isPreset = entry.type == presetKind::user || entry.type == presetKind::factory;
        if (isPreset && loadPresetFile(entry.name, entry.type == presetKind::factory ? 1 : 0))
        {
            makePresetCurrent(row, entry);
            return;
        }
    }

    if (!list.isEmpty() && list.getReference(0).type == presetKind::folder)
        makePresetCurrent(0, list.getReference(0));
}

bool KestavonAudioProcessor::savePresetFile(const juce::String& name)
{
    return savePresetIn(lookUpBrowsedFolder(), name);
}

bool KestavonAudioProcessor::savePresetFile(const juce::StringArray& folderPath, const juce::String& name)
{
    return savePresetIn(lookUpFolder(folderPath), name);
}

bool KestavonAudioProcessor::savePresetIn(const BrowsedFolder& folder, const juce::String& name)
{
    if (!isLegalNewName(name))
        return false;
    // A link is kept and the file it leads to replaced; childNamed has made sure that file lies in
    // this folder.
    const auto target = folder.childNamed(name, userPresetExtension);
    if (target == juce::File() || target.isDirectory())
        return false;

    const juce::ScopedLock turn(stateLock);
    const juce::ScopeGuard listChanged { [this] { forgetPresetList(); } };
    juce::XmlElement document(stateType);
    document.createNewChildElement("VERSION")->setAttribute("version", "1.1");
    for (const auto& parameter : parameterTable)
    {
        auto* child = document.createNewChildElement("PARAM");
        child->setAttribute("id", parameter.id);
        child->setAttribute("value", exactFloatText(storableValue(parameter, apvts.getRawParameterValue(parameter.id)->load())));
    }

    // A save leaves nothing behind but the preset; what killed saves left here goes now.
    removeAbandonedScratchFiles(target.getParentDirectory());
    const auto text = document.toString();
    return writeFileWhole(target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void KestavonAudioProcessor::makeSavedPresetCurrent(const juce::StringArray& folderPath, int row, const juce::String& name)
{
    const juce::ScopedLock lock(presetLock); // recursive: one step for a host reading the state
    makePresetCurrent(row, { name, presetKind::user });
    selectedPresetPath = folderPath;
}

bool KestavonAudioProcessor::deletePresetFile(const juce::String& name)
{
    return deletePresetIn(lookUpBrowsedFolder(), name);
}

bool KestavonAudioProcessor::deletePresetFile(const juce::StringArray& folderPath, const juce::String& name)
{
    return deletePresetIn(lookUpFolder(folderPath), name);
}

bool KestavonAudioProcessor::deletePresetIn(const BrowsedFolder& folder, const juce::String& name)
{
    const auto file = folder.childNamed(name, userPresetExtension);
    if (entryKindOf(file, false) != EntryKind::regularFile)
        return false;
    const juce::ScopeGuard listChanged { [this] { forgetPresetList(); } };
    return file.deleteFile();
}

RenameOutcome KestavonAudioProcessor::renamePresetFile(const juce::String& oldName, const juce::String& newName)
{
    return renamePresetIn(lookUpBrowsedFolder(), oldName, newName);
}

RenameOutcome KestavonAudioProcessor::renamePresetFile(const juce::StringArray& folderPath, const juce::String& oldName,
                                                       const juce::String& newName)
{
    return renamePresetIn(lookUpFolder(folderPath), oldName, newName);
}

RenameOutcome KestavonAudioProcessor::renamePresetIn(const BrowsedFolder& folder, const juce::String& oldName,
                                                     const juce::String& newName)
{
    if (!isLegalNewName(newName))
        return RenameOutcome::failed;
    const auto source = folder.childNamed(oldName, userPresetExtension);
    const auto target = folder.childNamed(newName, userPresetExtension);
    if (!source.existsAsFile() || target == juce::File() || target.isDirectory())
        return RenameOutcome::failed;
    if (oldName == newName)
        return RenameOutcome::unchanged;
    const juce::ScopeGuard listChanged { [this] { forgetPresetList(); } };

    // A rename onto another preset replaces it (the dialog has asked).
    if (entryKindOf(target, false) == EntryKind::missing || !isSameFile(source, target))
        return renameInPlace(source, target) ? RenameOutcome::renamed : RenameOutcome::failed;

    // One file under both names. Where the folder holds two entries (a link and the file it leads
    // to, two hard links), a rename would remove the file or do nothing: it is refused. Where it
    // holds one, the new name differs from the old only in what the file system ignores (case): a
    // rename from one to the other would do nothing, so the file goes aside and comes back.
    const auto names = entryNamesIn(folder.folder);
    const auto listed = [&names](const juce::String& fileName) { return std::find(names.begin(), names.end(), fileName) != names.end(); };
    if (listed(source.getFileName()) && listed(target.getFileName()))
        return RenameOutcome::namesShareOneFile;
    return renameThroughAside(source, target) ? RenameOutcome::renamed : RenameOutcome::failed;
}

bool KestavonAudioProcessor::createPresetFolder(const juce::String& name)
{
    return createPresetFolderIn(lookUpBrowsedFolder(), name);
}

bool KestavonAudioProcessor::createPresetFolder(const juce::StringArray& folderPath, const juce::String& name)
{
    return createPresetFolderIn(lookUpFolder(folderPath), name);
}

bool KestavonAudioProcessor::createPresetFolderIn(const BrowsedFolder& folder, const juce::String& name)
{
    if (!isLegalNewName(name))
        return false;
    const auto created = folder.childNamed(name, {});
    const juce::ScopeGuard listChanged { [this] { forgetPresetList(); } };
    if (created == juce::File() || !created.createDirectory().wasOk())
        return false;
    return created.isDirectory();
}
