/*
 * Implements the scrolling preset list that both dialogs embed, and its load and save variants.
 * The base keeps its own copy of the entries and draws each row as a name plus a silhouette icon,
 * with every size scaled from the component's width. Double-clicks go to the parent dialog through
 * PresetListOwner. On each selection change the base records the row and its kind, enables the
 * back button unless the owner is at the root, and then lets the variant set the action wording.
 * The variant does this only once setDialogButtons has handed it an action button.
 */
#include "PresetListBox.h"

#include "BinaryData.h"

using namespace kestavon;

namespace
{
struct ActionWording
{
    const char* text;
    const char* helpText;
};

// Each wording sets the action button's label and its help text together, so the two always match
// the row kind.
const ActionWording closeWording { "CLOSE", "Close selected folder. (You can double click on the back arrow to return to the previous folder.)" };
const ActionWording openWording { "OPEN", "Open selected folder. (You can double click on folders to open them.)" };
const ActionWording loadWording { "LOAD", "Load selected preset. (You can double click on presets to open them.)" };

void setWording(MenuButton& button, const ActionWording& wording)
{
    button.setText(wording.text);
    button.setHelpText(wording.helpText);
}

bool isPreset(int type)
{
    // User and factory presets act alike for the action button and the name field; only the load
    // list tells them apart, for rename and delete.
    return type == presetKind::user || type == presetKind::factory;
}

struct RowIcon
{
    const char* data;
    int size;
};

// A row's height, in design pixels of the list's width.
constexpr int designRowHeight = 32;

// Indexed by entry kind.
const RowIcon rowIconResources[] = {
    { BinaryData::file_arrow_png, BinaryData::file_arrow_pngSize },
    { BinaryData::file_folder_png, BinaryData::file_folder_pngSize },
    { BinaryData::file_preset_png, BinaryData::file_preset_pngSize },
    { BinaryData::file_fpreset_png, BinaryData::file_fpreset_pngSize },
};
} // namespace

//==============================================================================
PresetListBox::PresetListBox()
    : listBox({}, nullptr)
{
    addAndMakeVisible(listBox);
    // The component has no size yet during construction, so this height is only a starting value;
    // resized() sets it again from the real width.
    listBox.setRowHeight(static_cast<int>(componentWidth() * perListWidth(designRowHeight)));
    listBox.setModel(this);

    theme = ColourTheme::getInstance();
    font = getThemeFont();

    listBox.setColour(juce::ListBox::textColourId, brightGreen);
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    verticalScrollBar = &listBox.getVerticalScrollBar();
    verticalScrollBar->setColour(juce::ScrollBar::thumbColourId, midGreen);
    verticalScrollBar->setVisible(true);
}

PresetListBox::~PresetListBox()
{
    // The model is detached before the members go, so the list box cannot call back into a model
    // that is being destroyed.
    listBox.setModel(nullptr);
}

void PresetListBox::setPresetList(const juce::Array<PresetEntry>& list)
{
    entries = list;
    // updateContent makes the list box ask getNumRows again and redraw. Any selection it still
    // holds refers to row numbers from the previous contents.
    listBox.updateContent();
}

PresetEntry PresetListBox::entryAt(int row) const
{
    return juce::isPositiveAndBelow(row, entries.size()) ? entries.getReference(row) : PresetEntry {};
}

void PresetListBox::selectRowAndShow(int row)
{
    // The two flags skip scrolling and deselect the others first. The scroll happens below, after
    // selectedRow is stored, so it uses the row asked for.
    listBox.selectRow(row, true, true);
    selectedRow = row;
    selectedType = entryAt(row).type;
    listBox.scrollToEnsureRowIsOnscreen(row);
}

void PresetListBox::clearSelection()
{
    listBox.deselectAllRows();
}

int PresetListBox::getNumRows()
{
    return entries.size();
}

void PresetListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const float w = componentWidth();

    g.fillAll(rowIsSelected ? brightGreen : darkGreen);
    g.setColour(rowIsSelected ? darkGreen : brightGreen);
    // The text is 56% of the row height: a 32-pixel row gets a font 17.92 pixels high.
    g.setFont(font.withHeight(static_cast<float>(height) * 0.7f * 0.8f));

    const auto entry = entryAt(row);
    g.drawText(displayName(entry.name), static_cast<int>(w * perListWidth(40)), 2,
               static_cast<int>(static_cast<float>(width) - w * perListWidth(30)), height,
               juce::Justification::centredLeft, true);

    // A kind with no slot in rowIconResources still gets its name drawn, but no icon.
    if (!juce::isPositiveAndBelow(entry.type, static_cast<int>(std::size(rowIconResources))))
        return;

    // The icon is a silhouette: dark on the selected row, bright on the others. Each slot keeps
    // its silhouette once made.
    const bool isSelectedRow = row == selectedRow;
    // Kind k uses slot k on ordinary rows and k + 4 on the selected row. The choice follows
    // selectedRow, not rowIsSelected. Each slot is built once and then reused at every size.
    auto& icon = rowIcons[entry.type + (isSelectedRow ? 4 : 0)];
    if (icon.isNull())
    {
        const auto& resource = rowIconResources[entry.type];
        icon = silhouetteOf(juce::ImageCache::getFromMemory(resource.data, resource.size),
                            isSelectedRow ? darkGreen : brightGreen);
    }

    // The icon is a square 70% of the row height, drawn 8 design pixels from the left and 6 from
    // the top.
    const float side = static_cast<float>(height) * 0.7f;
    drawImageInto(g, icon, { w * perListWidth(8), w * perListWidth(6), side, side });
}

void PresetListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    // The dialog may rebuild the list or close in response, so the repaint follows its handling.
    if (auto* dialog = owner())
        dialog->openEntry(row);
    repaint();
}

void PresetListBox::selectedRowsChanged(int lastRowSelected)
{
    // lastRowSelected is -1 when the selection is cleared. entryAt then returns the default entry,
    // and its kind becomes selectedType.
    selectedRow = lastRowSelected;

    if (auto* dialog = owner(); dialog != nullptr && backButton != nullptr)
    {
        const bool atRoot = dialog->isBrowsingRoot();
        backButton->setEnabled(!atRoot);
        // refreshAppearance is called only when the button has just been disabled at the root.
        if (atRoot)
            backButton->refreshAppearance();
    }

    selectedType = entryAt(selectedRow).type;

    // Subclasses dereference actionButton without checking it, so their update waits until
    // setDialogButtons has supplied one.
    if (actionButton != nullptr)
    {
        updateActionButtons();
        actionButton->repaint();
    }
}

void PresetListBox::paint(juce::Graphics& g)
{
    // The transparent fill lets the dialog's panel and well show around and behind the rows.
    g.fillAll(juce::Colours::transparentBlack);
}

void PresetListBox::resized()
{
    const float w = componentWidth();
    listBox.setBounds(listBoxBounds(w));
    listBox.setRowHeight(static_cast<int>(w * perListWidth(designRowHeight)));
    // The row height changes with the width, so the selected row is scrolled back into view after
    // every resize.
    listBox.scrollToEnsureRowIsOnscreen(selectedRow);
    repaint();
}

//==============================================================================
void LoadListBox::setDialogButtons(MenuButton* back, MenuButton* action, MenuButton* rename, MenuButton* remove,
                                   MenuButton* cancel)
{
    backButton = back;
    actionButton = action;
    renameButton = rename;
    deleteButton = remove;
    cancelButton = cancel;
}

juce::Rectangle<int> LoadListBox::listBoxBounds(float w) const
{
    // At a width of 364 pixels the list box starts 10 pixels in from the left and the top, and is
    // 328 pixels wide and 329 pixels high.
    const int inset = static_cast<int>(w * perListWidth(10));
    return { inset, inset, juce::jmax(0, static_cast<int>(w * perListWidth(328))),
             juce::jmax(0, static_cast<int>(w * perListWidth(329))) };
}

void LoadListBox::updateActionButtons()
{
    // Factory presets, folders and ".." can be neither renamed nor deleted from here.
    const bool isUserPreset = selectedType == presetKind::user;
    if (renameButton != nullptr)
        renameButton->setEnabled(isUserPreset);
    if (deleteButton != nullptr)
        deleteButton->setEnabled(isUserPreset);

    // A kind that matches none of these leaves the button's wording as it was. Rename and delete
    // are still disabled for it.
    if (selectedType == presetKind::parent)
        setWording(*actionButton, closeWording);
    else if (selectedType == presetKind::folder)
        setWording(*actionButton, openWording);
    else if (isPreset(selectedType))
        setWording(*actionButton, loadWording);
}

//==============================================================================
void SaveListBox::setDialogButtons(MenuButton* back, MenuButton* action, MenuButton* save, MenuButton* folder,
                                   MenuButton* cancel, juce::Label* field)
{
    backButton = back;
    actionButton = action;
    saveButton = save;
    folderButton = folder;
    cancelButton = cancel;
    nameField = field;
}

juce::Rectangle<int> SaveListBox::listBoxBounds(float w) const
{
    // The top of the component is left free for the name field.
    const int inset = static_cast<int>(w * perListWidth(10));
    // At 364 pixels the box starts 71 pixels down, below the name field, and is 270 pixels high
    // (332 minus 62).
    return { inset, static_cast<int>(static_cast<float>(inset) + w * perListWidth(61)),
             juce::jmax(0, static_cast<int>(w * perListWidth(328))),
             juce::jmax(0, static_cast<int>(w * perListWidth(332) - w * perListWidth(62))) };
}

void SaveListBox::updateActionButtons()
{
    // Presets are never opened from the save dialog: the action button only walks folders.
    if (selectedType == presetKind::parent)
    {
        actionButton->setEnabled(true);
        setWording(*actionButton, closeWording);
    }
    else if (selectedType == presetKind::folder)
    {
        actionButton->setEnabled(true);
        setWording(*actionButton, openWording);
    }
    else if (isPreset(selectedType))
    {
        // A selected preset disables the action button and leaves its wording unchanged. Unknown
        // kinds change neither the enabled state nor the wording.
        actionButton->setEnabled(false);
    }
}

void SaveListBox::copyNameToField(int row)
{
    const auto entry = entryAt(row);
    // The row is checked against the list because entryAt turns any bad row into a default entry.
    // Folders and ".." rows never touch the field.
    if (nameField != nullptr && juce::isPositiveAndBelow(row, entries.size()) && isPreset(entry.type))
        nameField->setText(entry.name, juce::dontSendNotification);
}

void SaveListBox::copySelectedNameToField()
{
    if (isPreset(selectedType))
        copyNameToField(selectedRow);
}

void SaveListBox::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // A single click copies the name straight away. The selection change also arrives, separately,
    // through selectedRowsChanged.
    copyNameToField(row);
}
