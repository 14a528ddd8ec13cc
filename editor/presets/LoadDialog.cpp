#include "presets/LoadDialog.h"

#include "PluginProcessor.h"

#include <utility>

using namespace kestavon;

LoadDialog::LoadDialog()
{
    addDialogButton(backButton, "backButton", "<", 41.0f, "Close folder and return to previous menu.", Place::back);
    addDialogButton(loadPreset, "loadPreset", "OPEN", 107.0f, "Load selected preset or Open/Close selected folder.", Place::action);
    addDialogButton(renamePreset, "renamePreset", "RENAME", 164.0f,
                    "Rename selected preset. (Factory presets cannot be renamed from this menu.)", Place::upperRight);
    addDialogButton(deletePreset, "deletePreset", "DELETE", 164.0f,
                    "Warning: Delete will permanently remove selected preset file. (Factory presets cannot be deleted from this menu.)",
                    Place::lowerLeft);
    addDialogButton(cancelPreset, "cancelPreset", "CANCEL", 164.0f, "Exit Load Menu.", Place::lowerRight);
    addDialogButton(yesButton, "yesButton", "DELETE", 164.0f, "Warning: Delete will permanently remove selected preset file.",
                    Place::confirmLeft);
    addDialogButton(noButton, "noButton", "CANCEL", 164.0f, "Exit without deleting selected preset.", Place::confirmRight);
    addDialogButton(renameYesButton, "renameYesButton", "RENAME", 164.0f, "Rename selected preset.", Place::confirmLeft);
    addDialogButton(renameNoButton, "renameNoButton", "CANCEL", 164.0f, "Exit without renaming selected preset.", Place::confirmRight);
    addDialogButton(overwriteYesButton, "overwriteYesButton", "OVERWRITE", 164.0f,
                    "Warning: Overwrite will permanently replace selected preset file.", Place::confirmRight);
    addDialogButton(overwriteNoButton, "overwriteNoButton", "CANCEL", 164.0f, "Exit without overwriting selected preset.",
                    Place::confirmLeft);
    backButton.setArrowIcon(1);

    renameField.setComponentID("renameField");
    styleNameField(renameField);
}

LoadDialog::~LoadDialog()
{
    forgetButtons();
}

juce::Array<MenuButton*> LoadDialog::browseButtons()
{
    return { &backButton, &loadPreset, &renamePreset, &deletePreset, &cancelPreset };
}

void LoadDialog::connectListButtons()
{
    list.setDialogButtons(&backButton, &loadPreset, &renamePreset, &deletePreset, &cancelPreset);
}

//==============================================================================
void LoadDialog::showBrowseButtons()
{
    for (auto* button : browseButtons())
    {
        button->setEnabled(true);
        showButton(*button);
    }
    renamePreset.setEnabled(false);
    deletePreset.setEnabled(false);
}

// Also how the dialog comes back from a step, and how it follows a state restored while it is
// open: whatever step was shown goes, and the folder the processor browses now is listed again
// (it may have changed meanwhile) with the current preset selected.
void LoadDialog::showBrowser()
{
    if (processor != nullptr)
        refreshListing();
    beginStep(browsing);
    addAndMakeVisible(list);
    list.clearSelection();
    showBrowseButtons();
    selectCurrentPreset();
}

void LoadDialog::showRenameEditor()
{
    showButton(renameYesButton);
    showButton(renameNoButton);
    renameField.setText(target.name, juce::dontSendNotification);
    addAndMakeVisible(renameField);
}

void LoadDialog::refuseNewName()
{
    fail(invalidNameMessage);
    errorBackToRenaming = true;
}

//==============================================================================
void LoadDialog::openEntry(int row)
{
    if (openFolderRow(row) || row < 0)
        return;

    if (const auto entry = entryAt(row); entry.type == presetKind::user || entry.type == presetKind::factory)
        loadEntry(row, entry);
}

void LoadDialog::loadEntry(int row, const PresetEntry& entry)
{
    if (processor != nullptr)
    {
        // The current preset changes only once its file has loaded.
        if (!processor->loadPresetFile(listedPath, entry.name, entry.type == presetKind::factory ? 1 : 0))
        {
            fail(loadFailedMessage);
            return;
        }

        processor->setCurrentProgram(row);
        processor->setPresetName(entry.name);
        processor->setPresetType(entry.type);
        showOnPresetButton(entry.name, entry.type);
    }
    closeDialog();
}

void LoadDialog::deleteTarget()
{
    if (processor != nullptr)
    {
        const bool deletingCurrentPreset = isCurrentPreset(target);
        if (!processor->deletePresetFile(listedPath, target.name))
        {
            fail(deleteFailedMessage);
            return;
        }

        // Only the sound of a preset that no longer exists is replaced; deleting any other file
        // keeps the sound being played and its unsaved changes.
        if (deletingCurrentPreset)
            loadFirstPresetAfterDelete();
    }
    showBrowser();
    closeDialog();
}

// The first preset that loads is taken: a damaged file is passed over for the next one.
void LoadDialog::loadFirstPresetAfterDelete()
{
    refreshListing();
    for (int row = 0; row < entries.size(); ++row)
    {
        const auto entry = entries.getReference(row);
        if (entry.type != presetKind::user && entry.type != presetKind::factory)
            continue;
        if (!processor->loadPresetFile(listedPath, entry.name, entry.type == presetKind::factory ? 1 : 0))
            continue;

        processor->setCurrentProgram(row);
        processor->setPresetName(entry.name);
        processor->setPresetType(entry.type);
        showOnPresetButton(entry.name, entry.type);
        break;
    }
    selectCurrentPreset();
}

void LoadDialog::confirmRename()
{
    if (processor == nullptr)
        return;

    const auto newName = validNameIn(renameField);
    if (newName.isEmpty())
        refuseNewName();
    else if (processor->presetFileExists(listedPath, newName))
    {
        beginStep(confirmingOverwrite, "Overwrite Preset?");
        showButton(overwriteNoButton);
        showButton(overwriteYesButton);
    }
    else
        renameTarget(newName);
}

void LoadDialog::renameTarget(const juce::String& newName)
{
    const bool renamingCurrentPreset = isCurrentPreset(target);
    switch (processor->renamePresetFile(listedPath, target.name, newName))
    {
        case RenameOutcome::renamed:
        case RenameOutcome::unchanged: break;
        case RenameOutcome::namesShareOneFile: fail(samePresetMessage); return;
        case RenameOutcome::failed: fail(renameFailedMessage); return;
    }

    selectPresetAfterRename(newName, renamingCurrentPreset);
    showBrowser();
    closeDialog();
}

// The current preset follows its file to the new name. Renaming another preset leaves the
// current one as it is: the sound playing is still that preset's.
void LoadDialog::selectPresetAfterRename(const juce::String& newName, bool renamedCurrentPreset)
{
    refreshListing();
    if (renamedCurrentPreset)
    {
        for (int row = 0; row < entries.size(); ++row)
        {
            const auto& entry = entries.getReference(row);
            if (entry.name != newName || entry.type != presetKind::user)
                continue;

            processor->setCurrentProgram(row);
            processor->setPresetName(entry.name);
            processor->setPresetType(entry.type);
            showOnPresetButton(entry.name, presetKind::user);
            break;
        }
    }
    selectCurrentPreset();
}

//==============================================================================
// The delete and rename steps act on the entry as the list shows it, so the file the user
// confirmed is the file that is changed even when another instance has changed the folder.
void LoadDialog::buttonClicked(juce::Button* button)
{
    selectedRow = list.getSelectedRow();
    const auto entry = entryAt(selectedRow);

    switch (dialogState)
    {
        case browsing:
            if (button == &backButton)
                leaveFolder();
            else if (button == &loadPreset)
                openEntry(selectedRow);
            else if ((button == &renamePreset || button == &deletePreset) && selectedRow >= 0
                     && entry.type == presetKind::user)
            {
                target = entry;
                if (button == &renamePreset)
                {
                    beginStep(renaming);
                    showRenameEditor();
                }
                else
                {
                    beginStep(confirmingDelete, "Delete Preset?", target.name);
                    showButton(yesButton);
                    showButton(noButton);
                }
            }
            else if (button == &cancelPreset)
                closeDialog();
            break;

        case confirmingDelete:
            if (button == &yesButton)
                deleteTarget();
            else if (button == &noButton)
                showBrowser();
            break;

        case renaming:
            if (button == &renameYesButton)
                confirmRename();
            else if (button == &renameNoButton)
                showBrowser();
            break;

        case confirmingOverwrite:
            if (button == &overwriteYesButton)
            {
                if (processor != nullptr)
                {
                    renameTarget(validNameIn(renameField));
                    return;
                }
                showBrowser();
                closeDialog();
            }
            else if (button == &overwriteNoButton)
                showBrowser();
            break;

        case showingError:
            if (button == &errorOkButton)
            {
                const bool backToRenaming = std::exchange(errorBackToRenaming, false);
                if (backToRenaming)
                {
                    beginStep(renaming);
                    showRenameEditor();
                }
                else
                    showBrowser();
            }
            break;

        default:
            break;
    }
}

//==============================================================================
void LoadDialog::paint(juce::Graphics& g)
{
    paintDimLayer(g);

    switch (dialogState)
    {
        case browsing: paintBrowsePanel(g, -204.0f, 322.0f, false); break;
        case confirmingDelete:
        case confirmingOverwrite: paintHeadingPanel(g, false); break;
        case renaming: paintNamePanel(g, backgroundColour, 3.0f); break;
        case showingError: paintHeadingPanel(g, true); break;
        default: break;
    }
}

void LoadDialog::resized()
{
    using kestavon::editor::geometry::perWidth;

    // The list's height (345 design pixels) and the span the rename field is cut from (344), as
    // the factors the dialog was designed with: each is a bit above perWidth of its length, which
    // moves an edge by a pixel at some widths.
    constexpr float listHeightFactor = 0.32670456f;
    constexpr float fieldSpanFactor = 0.3257576f;

    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());

    list.setBounds(static_cast<int>(w * 0.5f - w * perWidth(165)),
                   static_cast<int>(h * 0.5f - w * perWidth(195) - w * perWidth(13)),
                   static_cast<int>(w * perWidth(348)), static_cast<int>(w * listHeightFactor));

    // The rename step's field, in the well of its panel.
    renameField.setBounds(static_cast<int>(w * 0.5f - w * columnsLeftOfCentre + w * perWidth(16)),
                          static_cast<int>(w * perWidth(browseRowY) - w * perWidth(54) - w * perWidth(134)),
                          static_cast<int>(w * fieldSpanFactor - w * perWidth(32)), static_cast<int>(w * perWidth(33)));
    renameField.setFont(font.withHeight(w * perWidth(24)));

    placeButtons();
    repaint();
}
