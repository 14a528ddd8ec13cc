#pragma once

#include "presets/PresetDialog.h"

// The preset browser opened by the editor's SAVE button: walk the folder tree, type or pick a
// name, save the current sound as a user preset in the folder shown (asking before replacing a
// file) and create sub-folders. Presets are never loaded from here.
class SaveNewDialog : public PresetDialog
{
public:
    enum State
    {
        browsing = 0,
        confirmingOverwrite = 1,
        namingFolder = 2,
        showingError = errorState
    };

    SaveNewDialog();
    ~SaveNewDialog() override;

    void showBrowser() override;
    void openEntry(int row) override { openFolderEntry(row); }
    void openFolderEntry(int row);

    SaveListBox& getList() { return list; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    PresetListBox& presetList() override { return list; }
    juce::Array<MenuButton*> browseButtons() override;
    void connectListButtons() override;

    void showPresetList();
    void showNameField();
    void showBrowseButtons();
    void returnToBrowser(const juce::String& keptName);
    void showFolderNameEditor();
    void save(const juce::String& name);
    void selectSavedPreset(const juce::String& name);
    void createFolder();

    SaveListBox list;
    juce::Label nameField;
    MenuButton backButton, openPreset, folderPreset, savePreset, cancelPreset;
    juce::Label folderNameField;
    MenuButton folderYesButton, renameNoButton;
    MenuButton overwriteYesButton, overwriteNoButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveNewDialog)
};
