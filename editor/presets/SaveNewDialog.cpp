/*
 * Runs the save dialog as four steps kept in dialogState: browsing a folder with a name field,
 * confirming an overwrite, naming a new folder, and showing an error. buttonClicked dispatches
 * each click on the current step. Every step starts with beginStep and then shows its own buttons
 * and fields. Saving and folder creation go straight to the processor's library calls. On success
 * the dialog rereads the listing, rebuilds the browser and closes. On failure fail() shows a
 * heading, and its OK button returns to the browser with the typed name kept in the field.
 */
#include "presets/SaveNewDialog.h"

#include "PluginProcessor.h"

using namespace kestavon;

SaveNewDialog::SaveNewDialog()
{
    // The two confirmation rows put their buttons in opposite places: overwrite has CANCEL on the
    // left, while folder creation has CREATE on the left.
    addDialogButton(backButton, "backButton", "<", 41.0f, "Close folder and return to previous menu.", Place::back);
    addDialogButton(openPreset, "openPreset", "OPEN", 107.0f,
                    "Open selected folder. (You can double click on folders to open them.)", Place::action);
    addDialogButton(savePreset, "savePreset", "SAVE", 164.0f, "Save selected preset.", Place::upperRight);
    addDialogButton(folderPreset, "folderPreset", "FOLDER", 164.0f, "Create a new folder.", Place::lowerLeft);
    addDialogButton(cancelPreset, "cancelPreset", "CANCEL", 164.0f, "Exit Save Menu.", Place::lowerRight);
    addDialogButton(overwriteYesButton, "overwriteYesButton", "OVERWRITE", 164.0f,
                    "Warning: Overwrite will permanently replace selected preset file.", Place::confirmRight);
    addDialogButton(overwriteNoButton, "overwriteNoButton", "CANCEL", 164.0f, "Exit without overwriting selected preset.",
                    Place::confirmLeft);
    addDialogButton(folderYesButton, "folderYesButton", "CREATE", 164.0f, "Create a new folder.", Place::confirmLeft);
    addDialogButton(renameNoButton, "renameNoButton", "CANCEL", 164.0f, "Exit without creating a new folder.", Place::confirmRight);
    backButton.setArrowIcon(1);

    nameField.setComponentID("nameField");
    folderNameField.setComponentID("folderNameField");
    styleNameField(nameField);
    styleNameField(folderNameField);
}

SaveNewDialog::~SaveNewDialog()
{
    // The base keeps pointers to these member buttons. They are dropped here, while the buttons
    // still exist, because the base destructor runs only after the derived members are destroyed.
    forgetButtons();
}

juce::Array<MenuButton*> SaveNewDialog::browseButtons()
{
    return { &backButton, &openPreset, &savePreset, &folderPreset, &cancelPreset };
}

void SaveNewDialog::connectListButtons()
{
    // The list receives the name field as well, so a clicked preset's name lands in it for saving
    // over.
    list.setDialogButtons(&backButton, &openPreset, &savePreset, &folderPreset, &cancelPreset, &nameField);
}

//==============================================================================
void SaveNewDialog::showPresetList()
{
    addAndMakeVisible(list);
    // The old selection is cleared. The later selectCurrentPreset call decides which row is
    // selected for the folder now shown.
    list.clearSelection();
}

void SaveNewDialog::showNameField()
{
    // The field starts with the text on the preset button, or empty when there is no button.
    nameField.setText(presetButton != nullptr ? presetButton->getText() : juce::String(), juce::dontSendNotification);
    addAndMakeVisible(nameField);
}

void SaveNewDialog::showBrowseButtons()
{
    for (auto* button : browseButtons())
    {
        // Every browse button is enabled here. The selection made afterwards lets the list disable
        // OPEN again when the selected row is a preset.
        button->setEnabled(true);
        showButton(*button);
    }
}

// Also how the dialog follows a state restored while it is open (see LoadDialog::showBrowser).
void SaveNewDialog::showBrowser()
{
    if (processor != nullptr)
        refreshListing();
    beginStep(browsing);
    showPresetList();
    showNameField();
    showBrowseButtons();
    selectCurrentPreset();
    // When the selected row is a preset, its name replaces the preset button's text in the field;
    // otherwise that text stays.
    list.copySelectedNameToField();
}

// The folder may have changed while a step was shown (a failed save usually means it did), so
// the listing is read again; the name the user typed stays in the field.
void SaveNewDialog::returnToBrowser(const juce::String& keptName)
{
    if (processor != nullptr)
        refreshListing();

    beginStep(browsing);
    showPresetList();
    showNameField();
    // showNameField has just put the preset button's text into the field, so the typed name is
    // restored after it. Unlike showBrowser, nothing copies a row's name over it here.
    nameField.setText(keptName, juce::dontSendNotification);
    showBrowseButtons();
    selectCurrentPreset();
}

void SaveNewDialog::showFolderNameEditor()
{
    showButton(folderYesButton);
    showButton(renameNoButton);
    // The field is reset to this text each time the step opens; it is not cleared.
    folderNameField.setText("Folder Name", juce::dontSendNotification);
    addAndMakeVisible(folderNameField);
}

//==============================================================================
void SaveNewDialog::openFolderEntry(int row)
{
    // Preset rows make openFolderRow return false, and that is ignored, so OPEN does nothing on
    // them.
    openFolderRow(row);
}

void SaveNewDialog::save(const juce::String& name)
{
    // Nothing becomes current unless the file was written.
    if (!processor->savePresetFile(listedPath, name))
    {
        fail(saveFailedMessage);
        return;
    }

    // The saved preset is made current first. showBrowser then rebuilds everything around it, and
    // only then does the dialog close.
    selectSavedPreset(name);
    showBrowser();
    closeDialog();
}

void SaveNewDialog::selectSavedPreset(const juce::String& name)
{
    // The listing is reread so the new file has a row. The first user preset with exactly this
    // name is used; if none matches, nothing becomes current.
    refreshListing();
    for (int row = 0; row < entries.size(); ++row)
    {
        if (entries.getReference(row).name != name || entries.getReference(row).type != presetKind::user)
            continue;

        // The saved file now holds the sound, so it becomes the current preset just as if it had
        // been loaded from the folder shown.
        processor->makeSavedPresetCurrent(listedPath, row, name);
        showOnPresetButton(name, presetKind::user);
        selectCurrentPreset();
        list.copySelectedNameToField();
        break;
    }
}

void SaveNewDialog::createFolder()
{
    if (processor == nullptr)
        return;

    const auto name = validNameIn(folderNameField);
    // The checks run in order: an empty or unusable name, an existing folder, then a failed
    // create. Only the first failure is shown.
    if (name.isEmpty())
        fail(invalidNameMessage);
    else if (processor->presetFolderExists(listedPath, name))
        fail(folderExistsMessage);
    else if (!processor->createPresetFolder(listedPath, name))
        fail(createFailedMessage);
    else
    {
        showBrowser();
        closeDialog();
    }
}

void SaveNewDialog::buttonClicked(juce::Button* button)
{
    // The field's text is read at each click, so the overwrite and folder steps can save it or put
    // it back when returning to browsing.
    selectedRow = list.getSelectedRow();
    const auto typedName = nameField.getText().trim();

    switch (dialogState)
    {
        case browsing:
            if (button == &backButton)
                leaveFolder();
            else if (button == &openPreset)
                openFolderEntry(selectedRow);
            else if (button == &savePreset && processor != nullptr)
            {
                const auto name = validNameIn(nameField);
                if (name.isEmpty())
                    fail(invalidNameMessage);
                else if (processor->presetFileExists(listedPath, name))
                {
                    beginStep(confirmingOverwrite, "Overwrite Preset?");
                    showButton(overwriteNoButton);
                    showButton(overwriteYesButton);
                }
                else
                    save(name);
            }
            else if (button == &folderPreset && selectedRow >= 0)
            {
                beginStep(namingFolder);
                showFolderNameEditor();
            }
            else if (button == &cancelPreset)
                closeDialog();
            break;

        case confirmingOverwrite:
            if (button == &overwriteYesButton)
            {
                if (processor != nullptr)
                {
                    save(typedName);
                    // save has already shown either the browser or an error step, so nothing more
                    // may run here.
                    return;
                }
                // Without a processor nothing is written; the browser is rebuilt and the dialog
                // closes.
                showBrowser();
                closeDialog();
            }
            else if (button == &overwriteNoButton)
                returnToBrowser(typedName);
            break;

        case namingFolder:
            if (button == &folderYesButton)
                createFolder();
            else if (button == &renameNoButton)
                returnToBrowser(typedName);
            break;

        case showingError:
            if (button == &errorOkButton)
                returnToBrowser(typedName);
            break;

        default:
            break;
    }
}

//==============================================================================
void SaveNewDialog::paint(juce::Graphics& g)
{
    paintDimLayer(g);

    switch (dialogState)
    {
        case browsing: paintBrowsePanel(g, -147.0f, 265.0f, true); break;
        case confirmingOverwrite: paintHeadingPanel(g, false); break;
        case namingFolder: paintNamePanel(g, juce::Colours::black, 6.0f); break;
        case showingError: paintHeadingPanel(g, true); break;
        default: break;
    }
}

void SaveNewDialog::resized()
{
    const float u = unit();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    auto place = [](juce::Component& component, float x, float y, float width, float height) {
        component.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    };

    // In units, the name field starts 155 left of centre (10 inside the list's left edge) and is
    // 318 wide. The list starts 165 left of centre and 210 above it.
    place(nameField, w / 2 - 165 * u + 10 * u, h / 2 - 203 * u, 348 * u - 30 * u, 33 * u);
    nameField.setFont(font.withHeight(24 * u));
    place(list, w / 2 - 165 * u, h / 2 - 195 * u - 15 * u, 348 * u, 352 * u);
    // The folder field starts 156 units left of centre and 48 above it, and is 312 wide.
    place(folderNameField, w / 2 - 172 * u + 16 * u, h / 2 - 34 * u - 15 * u + 1 * u, 344 * u - 32 * u, 33 * u);
    folderNameField.setFont(font.withHeight(24 * u));

    // The buttons are placed after the fields, and everything is repainted because the panels are
    // drawn scaled by the new width.
    placeButtons();
    repaint();
}
