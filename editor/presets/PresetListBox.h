#pragma once

#include <JuceHeader.h>

#include "ColourTheme.h"
#include "PresetLibrary.h"
#include "controls/MenuButton.h"

// What a preset list needs from the dialog it sits in.
class PresetListOwner
{
public:
    virtual ~PresetListOwner() = default;

    // A double-click on a row.
    virtual void openEntry(int row) = 0;

    // Whether the folder shown is the preset root, which has no way further up.
    virtual bool isBrowsingRoot() const = 0;
};

// The scrolling list of one preset folder inside a preset dialog: one row per entry with the
// icon of its kind. Whenever the selection changes it brings the dialog's buttons in line with
// what the selected row allows. The load and save lists differ only in their buttons, their
// place inside the component and how they draw names; they derive from this class.
class PresetListBox : public juce::ListBoxModel,
                      public juce::Component
{
public:
    ~PresetListBox() override;

    // The rows to show; the list keeps its own copy.
    void setPresetList(const juce::Array<kestavon::PresetEntry>& list);

    // Selects the row without scrolling, remembers it (even when there is no such row) and then
    // scrolls it into view.
    void selectRowAndShow(int row);
    void clearSelection();
    int getSelectedRow() const { return selectedRow; }
    int getSelectedType() const { return selectedType; }

    // The entry in `row`; any row outside the list reads as an empty ".." entry.
    kestavon::PresetEntry entryAt(int row) const;

    juce::ListBox& getListBox() { return listBox; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    PresetListBox();

    // Every size is a fraction of the component's width, designed at 364 pixels: a length of that
    // design times perListWidth.
    float componentWidth() const { return static_cast<float>(getWidth()); }
    static constexpr float perListWidth(double designLength) { return static_cast<float>(designLength / 364.0); }

    // Where the inner list box sits in a component `w` pixels wide.
    virtual juce::Rectangle<int> listBoxBounds(float w) const = 0;

    // The name as drawn in a row.
    virtual juce::String displayName(const juce::String& name) const { return name; }

    // Brings the dialog's own buttons in line with `selectedType`; called only once they are set.
    virtual void updateActionButtons() = 0;

    PresetListOwner* owner() const { return dynamic_cast<PresetListOwner*>(getParentComponent()); }

    juce::ListBox listBox;
    juce::ScrollBar* verticalScrollBar = nullptr;
    juce::Array<kestavon::PresetEntry> entries;
    juce::Image rowIcons[8]; // per entry kind, the silhouettes for ordinary rows and then for the selected row
    MenuButton* backButton = nullptr;
    MenuButton* actionButton = nullptr;
    MenuButton* cancelButton = nullptr;
    int selectedType = kestavon::presetKind::parent;
    int selectedRow = -1;
    ColourTheme* theme = nullptr;
    juce::Font font;
    const juce::Colour darkGreen { 0, 64, 0 }, midGreen { 0, 196, 0 }, brightGreen { 0, 255, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListBox)
};

// The list of the load dialog: its selection decides whether the action button loads, opens or
// closes, and whether rename and delete are allowed (user presets only).
class LoadListBox : public PresetListBox
{
public:
    LoadListBox() = default;

    void setDialogButtons(MenuButton* back, MenuButton* action, MenuButton* rename, MenuButton* remove, MenuButton* cancel);

protected:
    juce::Rectangle<int> listBoxBounds(float w) const override;
    void updateActionButtons() override;

private:
    MenuButton* renameButton = nullptr;
    MenuButton* deleteButton = nullptr;
};

// The list of the save dialog: presets cannot be opened from it; clicking one puts its name into
// the dialog's name field so that it can be saved over.
class SaveListBox : public PresetListBox
{
public:
    SaveListBox() = default;

    void setDialogButtons(MenuButton* back, MenuButton* action, MenuButton* save, MenuButton* folder, MenuButton* cancel,
                          juce::Label* nameField);

    // Puts the selected row's name into the name field when that row is a preset.
    void copySelectedNameToField();

    void listBoxItemClicked(int row, const juce::MouseEvent&) override;

protected:
    juce::Rectangle<int> listBoxBounds(float w) const override;
    juce::String displayName(const juce::String& name) const override { return name.trim(); }
    void updateActionButtons() override;

private:
    void copyNameToField(int row);

    MenuButton* saveButton = nullptr;
    MenuButton* folderButton = nullptr;
    juce::Label* nameField = nullptr;
};
