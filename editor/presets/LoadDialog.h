#pragma once

#include "presets/PresetDialog.h"

// The preset browser opened by the editor's preset-name button: walk the folder tree, load a
// user or factory preset, rename or delete a user preset (each after a confirmation step).
class LoadDialog : public PresetDialog
{
public:
    enum State
    {
        browsing = 0,
        confirmingDelete = 1,
        renaming = 2,
        confirmingOverwrite = 3,
        showingError = errorState
    };

    LoadDialog();
    ~LoadDialog() override;

    void showBrowser() override;
    void openEntry(int row) override;

    LoadListBox& getList() { return list; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    PresetListBox& presetList() override { return list; }
    juce::Array<MenuButton*> browseButtons() override;
    void connectListButtons() override;

    void showBrowseButtons();
    void showRenameEditor();
    void loadEntry(int row, const kestavon::PresetEntry& entry);
    void deleteTarget();
    void confirmRename();
    void renameTarget(const juce::String& newName);
    void loadFirstPresetAfterDelete();
    void selectPresetAfterRename(const juce::String& newName, bool renamedCurrentPreset);
    void refuseNewName();

    LoadListBox list;
    MenuButton backButton, loadPreset, deletePreset, renamePreset, cancelPreset;
    MenuButton yesButton, noButton;
    juce::Label renameField;
    MenuButton renameYesButton, renameNoButton;
    MenuButton overwriteYesButton, overwriteNoButton;

    // The preset that the delete or rename step works on, as the list showed it when the step
    // began: the step acts on that file even if the folder changes meanwhile.
    kestavon::PresetEntry target;

    // Whether OK on the error step goes back to the rename step (a bad name) or to browsing.
    bool errorBackToRenaming = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoadDialog)
};
