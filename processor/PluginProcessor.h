#pragma once

#include <JuceHeader.h>

#include "ParameterTable.h"
#include "PresetLibrary.h"
#include "PresetRoot.h"
#include "SynthEngine.h"

#include <atomic>

// The object the host talks to: buses, parameters, MIDI and audio, programs and state.
// It owns the engine by value, which makes it large: it is always created on the heap.
class KestavonAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    KestavonAudioProcessor();
    ~KestavonAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    // A host that deactivates the plug-in, stops processing or switches off its MIDI input can no
    // longer release the notes it holds: both end every note, at the next block (any thread).
    void releaseResources() override;
    void reset() override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Current-preset bookkeeping. Hosts may ask for programs and state off the message thread,
    // so these take presetLock (never taken on the audio thread); the program number is atomic.
    int getPresetType() const;
    void setPresetType(int type);
    juce::String getPresetName() const;
    void setPresetName(juce::String name);
    float getEditorWidth() const { return editorWidth.load(); }
    void setEditorWidth(float width) { editorWidth.store(width); }
    // A width from a restored state: kept when the editor can open at it, else 0 (its default
    // width); while the window is open its own width stays the one in use.
    void restoreEditorWidth(double width);
    juce::StringArray getPresetPath() const;
    juce::StringArray getSelectedPresetPath() const;

    // Preset library (PresetLibrary.cpp): the browsed folder and its list. Names that are not one
    // plain path component are refused.
    juce::File getPresetRootFolder() const;
    juce::File getCurrentPresetFolder();
    juce::Array<kestavon::PresetEntry> buildPresetList();
    bool enterPresetFolder(const juce::String& name);
    juce::String leavePresetFolder();
    bool isAtPresetRoot() const;
    bool isBrowsingSelectedPath() const;
    bool presetFileExists(const juce::String& name);
    bool presetFolderExists(const juce::String& name);

    // The browsed folder's list with the folder path it was read from, as one reading.
    kestavon::PresetListing listBrowsedFolder();
    // Browses the folder `path` from the root (the whole path at once, not a step from wherever
    // the browsing is by now); false, changing nothing, when an element is not plain.
    bool browsePresetFolder(const juce::StringArray& path);

    // Preset files (PresetFiles.cpp). Each reports whether it did what was asked. The names given
    // to new files and folders (saving, the new name of a rename, a new folder) must be legal new
    // names; existing ones need only be plain.
    bool loadPresetFile(const juce::String& name, int isFactory);
    // The parameter values of any preset file, wherever it lies; the browser's bookkeeping
    // stays as it is (used by the render tool).
    bool loadPresetFromFile(const juce::File& file);
    void loadInitialPreset();
    bool savePresetFile(const juce::String& name);
    bool deletePresetFile(const juce::String& name);
    kestavon::RenameOutcome renamePresetFile(const juce::String& oldName, const juce::String& newName);
    bool createPresetFolder(const juce::String& name);

    // The same, in the folder `folderPath` from the root instead of the browsed one: the preset
    // dialogs act on the folder whose rows they show, whatever a state restored meanwhile has made
    // the browsed folder. A folder that is gone is not replaced by the root: nothing is done.
    bool presetFileExists(const juce::StringArray& folderPath, const juce::String& name);
    bool presetFolderExists(const juce::StringArray& folderPath, const juce::String& name);
    bool loadPresetFile(const juce::StringArray& folderPath, const juce::String& name, int isFactory);
    bool savePresetFile(const juce::StringArray& folderPath, const juce::String& name);
    bool deletePresetFile(const juce::StringArray& folderPath, const juce::String& name);
    kestavon::RenameOutcome renamePresetFile(const juce::StringArray& folderPath, const juce::String& oldName,
                                             const juce::String& newName);
    bool createPresetFolder(const juce::StringArray& folderPath, const juce::String& name);

    // Makes the user preset just saved as `name` in the folder `folderPath`, at row `row` of that
    // folder's list, the current preset, as loading it from there would.
    void makeSavedPresetCurrent(const juce::StringArray& folderPath, int row, const juce::String& name);

    // Oscilloscope hand-over, message thread only: take the newest published frame, then read
    // it. Samples come negated so that a positive signal is drawn upward.
    void acquireScopeFrame() { engine.scope.acquireFrame(); }
    float getScopeSample(int index) const { return -engine.scope.sample(index); }

    // Written by prepareToPlay; the oscilloscope view reads it on the message thread.
    std::atomic<float> sampleRate { 0.0f };

private:
    juce::UndoManager undoManager { 30000, 30 };

    // Clears the undo history under the parameter tree's own lock, which its flush timer (on
    // the message thread) holds while it writes the history; a host may restore state or pick
    // a program on a thread of its own meanwhile.
    void clearUndoHistory();

public:
    juce::AudioProcessorValueTreeState apvts;
    kestavon::SynthEngine engine;

private:
    // Block processing helpers (BlockProcessing.cpp), audio thread only.
    void updateHostTempo();
    void handleMidiEvent(const juce::uint8* data, int size);

    double hostBpm = 120.0;
    // Set by releaseResources and reset; the audio thread ends every note at its next block.
    std::atomic<bool> notesEndRequested { false };
    std::atomic<float>* rawParameterValues[kestavon::numParameters] = {};
    std::atomic<int> currentProgram { 0 };
    int presetType = 0;
    juce::String presetName;
    std::atomic<float> editorWidth { 0.0f };
    juce::StringArray presetPath;
    juce::StringArray selectedPresetPath;
    juce::CriticalSection presetLock;

    // Restoring state and loading or saving a preset each read or replace the whole parameter
    // tree, and a host may ask for them from two threads at once: they take turns, each whole.
    // Taken before presetLock, never on the audio thread.
    juce::CriticalSection stateLock;

    // The browsed folder as one look-up saw it: the path used (empty after the fallback), the
    // folder, and the resolved paths of the folder and of the root (empty when missing).
    struct BrowsedFolder
    {
        juce::StringArray path;
        juce::File folder;
        juce::String resolvedFolder, resolvedRoot;

        // The child `name` + `extension`, or an empty File when the name is not plain or the child
        // resolves to somewhere other than this folder.
        juce::File childNamed(const juce::String& name, const juce::String& extension) const;

        // The preset list of this folder, read from the disk.
        juce::Array<kestavon::PresetEntry> readList() const;
    };
    // The folder `path` from the root, with no fallback: its `folder` is empty when the path does
    // not lead to a place inside the root.
    BrowsedFolder lookUpFolder(const juce::StringArray& path) const;
    // The browsed folder, or the root when it does not lead to a place inside the root (the path
    // is then emptied).
    BrowsedFolder lookUpBrowsedFolder();

    // The preset files' operations on a folder looked up (PresetFiles.cpp).
    bool loadPresetIn(const BrowsedFolder& folder, const juce::String& name, int isFactory);
    bool savePresetIn(const BrowsedFolder& folder, const juce::String& name);
    bool deletePresetIn(const BrowsedFolder& folder, const juce::String& name);
    kestavon::RenameOutcome renamePresetIn(const BrowsedFolder& folder, const juce::String& oldName,
                                           const juce::String& newName);
    bool createPresetFolderIn(const BrowsedFolder& folder, const juce::String& name);

    // The browsed folder's list, kept between calls. It is read again when the browsed folder or
    // the root changes, when the folder's stamp moves (an entry added, removed or renamed on disk,
    // by anyone) or was too recent to trust, and after this processor writes in the folder. Hosts
    // may ask for program names from several threads; the audio thread never asks.
    struct PresetListCache
    {
        juce::CriticalSection lock; // taken after stateLock, before presetLock
        bool trusted = false;
        juce::File root, folder;
        juce::StringArray path;
        kestavon::FolderStamp stamp;
        juce::Array<kestavon::PresetEntry> entries;
    } presetListCache;

    // Calls `read` with the browsed folder's current list, under the cache's lock.
    template <typename Read>
    auto readPresetList(Read&& read);
    void forgetPresetList();
    bool isBrowsing(const juce::StringArray& path) const;
    void replaceParameterState(juce::ValueTree document);
    void makePresetCurrent(int row, const kestavon::PresetEntry& entry);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestavonAudioProcessor)
};
