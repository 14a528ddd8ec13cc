/*
 * Drives the load and save preset dialogs as a user does and checks the outcome on disk, in the
 * processor and on screen. PresetDialogTest writes presets under the fixture's preset root, builds
 * a processor, and opens a dialog inside DialogHost the way the editor does: it marks the opening
 * button, hands the dialog the preset list, processor, preset button and help label, and shows the
 * browser. Tests then click rows and buttons by component ID, type into fields, and read back the
 * shown IDs, painted headings, files, the current preset and its OUTPUT_2 volume, which tells
 * presets apart. Later tests open the processor's own editor, repaint through a pretend desktop
 * window, or compare against reference pictures.
 */
#include "PresetDialogSupport.h"
#include "PluginEditor.h"
#include "PretendScreen.h"
#include "ReferencePictures.h"
#include "controls/ImageMenuButton.h"
#include "processor/PresetFixture.h"

#include <thread>

#if !JUCE_WINDOWS
 #include <unistd.h>
#endif

using kestavon::PresetEntry;

// Checks the heading as painted; spaces draw nothing, so they are left out of the comparison.
#define EXPECT_HEADING(dialog, text) EXPECT_EQ(paintedHeading(dialog), editortest::withoutSpaces(text))

namespace
{
// The heading every refused name produces, in both dialogs.
const char* const invalidName = "Error: Invalid Filename!";

// Names a typed field must refuse, each with "Error: Invalid Filename!".
const char* const refusedNames[] = { "", "   ", "a/b", "a\\b", "a@b", "Pad:1", "..", "name.", "CON" };

// 129 one-byte characters, which both dialogs must refuse.
juce::String tooLongName()
{
    return juce::String::repeatedString("x", 129);
}

// 100 euro signs: few enough characters, but 300 bytes, more than a file system takes.
juce::String tooManyBytesName()
{
    return juce::String::repeatedString(juce::String::fromUTF8("\xE2\x82\xAC"), 100);
}

// A name holding a lone surrogate, as UTF-16 text from the clipboard may: its bytes on disk would
// not be UTF-8, so no listing could show the file it names.
juce::String loneSurrogateName()
{
    return "Pad " + juce::String::charToString(0xD800);
}

// The editor's side as a dialog sees it: the header buttons it clears when it closes, the preset
// name button and the help line.
class DialogHost : public juce::Component
{
public:
    DialogHost()
    {
        // These IDs match the ones the dialogs look up on the editor.
        for (auto [button, id] : { std::pair { &saveButton, "button_SAVE" }, std::pair { &settingsButton, "button_SETTINGS" },
                                   std::pair { &aboutButton, "button_ABOUT" } })
        {
            button->setComponentID(id);
            addAndMakeVisible(*button);
        }
        presetButton.setComponentID("currentPresetButton");
        // Scaled against the 422 reference, like the editor's preset button.
        presetButton.setReferenceWidth(422.0f);
        addAndMakeVisible(presetButton);
        addAndMakeVisible(helpLabel);
        // The editor window's size; the dialogs are laid over all of it.
        setSize(1056, 926);
    }

    ImageMenuButton saveButton, settingsButton, aboutButton;
    MenuButton presetButton;
    juce::Label helpLabel;
};

class PresetDialogTest : public PresetTest
{
public:
    // A preset with no parameter values, used for filler presets whose content does not matter.
    const juce::String anyPreset = presetText("1.1", {});

    // Root: folders Bass (with Deep and a sub-folder Sub) and Pads, the factory preset Init and
    // the user presets Lead and Soft, each with its own volume. Init loads at start (row 2).
    void writeLibrary()
    {
        // The root lists Bass, Pads, Init, Lead and Soft as rows 0 to 4, which the row numbers
        // below rely on; Init is the factory preset. The volumes 10, 3, 4 and 5 show which file
        // was loaded.
        write("Init.kvfpreset", presetText("1.1", { { "OUTPUT_2", "10" } }));
        write("Lead.kvpreset", presetText("1.1", { { "OUTPUT_2", "3" } }));
        write("Soft.kvpreset", presetText("1.1", { { "OUTPUT_2", "4" } }));
        write("Bass/Deep.kvpreset", presetText("1.1", { { "OUTPUT_2", "5" } }));
        makeFolder("Bass/Sub");
        makeFolder("Pads");
    }

    void start()
    {
        // Built after the files exist; the preset button is given the name and kind the editor's
        // header shows.
        processor = makeProcessor();
        host.presetButton.setText(processor->getPresetName());
        host.presetButton.setPresetKind(processor->getPresetType());
    }

    // What the editor does when its preset-name or SAVE button is clicked.
    void open(PresetDialog& dialog, juce::Component& opener)
    {
        // The mark lets expectClosedWithMarksCleared check that closing the dialog takes it off
        // again.
        if (auto* button = dynamic_cast<MenuButton*>(&opener))
            button->markMenuOpen();
        if (auto* button = dynamic_cast<ImageMenuButton*>(&opener))
            button->markMenuOpen();

        host.addAndMakeVisible(dialog);
        dialog.setPresetList(processor->buildPresetList());
        dialog.setProcessor(processor.get());
        // No editor: the dialog works against the host alone.
        dialog.setEditor(nullptr);
        dialog.setPresetButton(&host.presetButton);
        dialog.showBrowser();
        dialog.setBounds(0, 0, 1056, 926);
        dialog.setHelpLabel(&host.helpLabel);
    }

    void openLoad() { open(loadDialog, host.presetButton); }
    void openSave() { open(saveDialog, host.saveButton); }

    // A closing dialog leaves the host, so its parent tells whether it is shown.
    bool isOpen(const juce::Component& dialog) const { return dialog.getParentComponent() == &host; }

    void expectClosedWithMarksCleared(const juce::Component& dialog)
    {
        EXPECT_FALSE(isOpen(dialog));
        EXPECT_FALSE(host.presetButton.isShownPressed());
        EXPECT_FALSE(host.saveButton.isMenuOpen());
    }

    void type(juce::Component& dialog, const juce::String& fieldId, const juce::String& text)
    {
        auto* field = fieldOf(dialog, fieldId);
        ASSERT_NE(field, nullptr) << fieldId << " is not shown";
        // Sent synchronously so the dialog sees the text at once, as after typing.
        field->setText(text, juce::sendNotificationSync);
    }

    std::vector<PresetEntry> shownRows(PresetListBox& list) const
    {
        std::vector<PresetEntry> rows;
        for (int row = 0; row < list.getNumRows(); ++row)
            rows.push_back(list.entryAt(row));
        return rows;
    }

    // Reads OUTPUT_2 straight from the file's XML; -1 stands for a file that is not XML or has no
    // such parameter.
    static float storedVolume(const juce::File& file)
    {
        const auto document = juce::parseXML(file);
        if (document == nullptr)
            return -1.0f;
        for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
            if (child->getStringAttribute("id") == "OUTPUT_2")
                return static_cast<float>(child->getDoubleAttribute("value"));
        return -1.0f;
    }

    // The processor's live value, which may differ from every file.
    float volume() const { return value(*processor, "OUTPUT_2"); }

    DialogHost host;
    std::unique_ptr<KestavonAudioProcessor> processor;
    LoadDialog loadDialog;
    SaveNewDialog saveDialog;
};

// The processor's own window, opened and closed as a host does.
struct OpenWindow
{
    // createEditorIfNeeded returns the processor's editor, which the unique_ptr then holds.
    explicit OpenWindow(KestavonAudioProcessor& p)
        : processor(p), editor(dynamic_cast<KestavonAudioProcessorEditor*>(p.createEditorIfNeeded()))
    {
    }
    ~OpenWindow() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;
        // The processor is told before the editor is deleted, as a host does; once done, close
        // returns at once, so the destructor can call it again.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }

    KestavonAudioProcessorEditor& operator*() const { return *editor; }
    KestavonAudioProcessorEditor* operator->() const { return editor.get(); }

    KestavonAudioProcessor& processor;
    std::unique_ptr<KestavonAudioProcessorEditor> editor;
};

// IDs shown while browsing, in stacking order, for each dialog.
const std::vector<juce::String> browseIds { "backButton", "loadPreset", "renamePreset", "deletePreset", "cancelPreset" };
const std::vector<juce::String> saveBrowseIds { "nameField", "backButton", "openPreset", "savePreset", "folderPreset", "cancelPreset" };

using LoadDialogTest = PresetDialogTest;
using SaveDialogTest = PresetDialogTest;
} // namespace

//==============================================================================
TEST_F(LoadDialogTest, OpensOnTheCurrentPresetAndWalksIntoAndOutOfFolders)
{
    writeLibrary();
    start();
    ASSERT_EQ(processor->getPresetName(), "Init");
    // Set to 0 first, so the next check shows that opening the dialog sets the program.
    processor->setCurrentProgram(0);

    openLoad();
    auto& list = loadDialog.getList();
    EXPECT_EQ(shownIds(loadDialog), browseIds);
    // Init's row follows the two folders.
    EXPECT_EQ(list.getSelectedRow(), 2);
    EXPECT_EQ(processor->getCurrentProgram(), 2) << "opening on the current preset's row sets the program";
    EXPECT_EQ(buttonOf(loadDialog, "loadPreset")->getText(), "LOAD");
    EXPECT_FALSE(buttonOf(loadDialog, "renamePreset")->isEnabled()) << "a factory preset";
    EXPECT_FALSE(buttonOf(loadDialog, "backButton")->isEnabled()) << "the root has no way up";

    // Selecting a folder turns LOAD into OPEN.
    clickRow(list, 0);
    EXPECT_EQ(buttonOf(loadDialog, "loadPreset")->getText(), "OPEN");
    click(loadDialog, "loadPreset");
    // Each row pairs a name with a kind: 0 for the parent row, 1 a folder, 2 a user preset. Init,
    // a factory preset, reports kind 3.
    EXPECT_EQ(shownRows(list), (std::vector<PresetEntry> { { "..", 0 }, { "Sub", 1 }, { "Deep", 2 } }));
    EXPECT_EQ(list.getSelectedRow(), 0) << "the current preset is not here";
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_TRUE(buttonOf(loadDialog, "backButton")->isEnabled());
    // With the parent row selected the button reads CLOSE.
    EXPECT_EQ(buttonOf(loadDialog, "loadPreset")->getText(), "CLOSE");

    // Double-clicking Sub enters it, and it holds only the parent row.
    clickRow(list, 1, 2);
    EXPECT_EQ(shownRows(list), (std::vector<PresetEntry> { { "..", 0 } }));

    clickRow(list, 0, 2);
    EXPECT_EQ(shownRows(list)[1], (PresetEntry { "Sub", 1 }));
    EXPECT_EQ(list.getSelectedRow(), 1) << "back in Bass, the folder just left is selected";
    // The program follows the selected row.
    EXPECT_EQ(processor->getCurrentProgram(), 1);

    click(loadDialog, "backButton");
    EXPECT_TRUE(processor->isAtPresetRoot());
    // Back at the root, Init's row is chosen over the Bass folder just left.
    EXPECT_EQ(list.getSelectedRow(), 2) << "the root holds the current preset, which wins";
    EXPECT_FALSE(buttonOf(loadDialog, "backButton")->isEnabled());
    EXPECT_TRUE(isOpen(loadDialog));
    EXPECT_EQ(volume(), 10.0f) << "browsing loads nothing";
}

TEST_F(LoadDialogTest, LoadingAPresetMakesItCurrentClosesTheDialogAndReopensThere)
{
    writeLibrary();
    start();
    openLoad();
    auto& list = loadDialog.getList();

    // Double-clicks Bass at row 0, then Deep, row 2 inside it.
    clickRow(list, 0, 2);
    clickRow(list, 2, 2);

    EXPECT_EQ(volume(), 5.0f);
    EXPECT_EQ(processor->getPresetName(), "Deep");
    // 2 is the user-preset kind.
    EXPECT_EQ(processor->getPresetType(), 2);
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_EQ(host.presetButton.getText(), "Deep");
    expectClosedWithMarksCleared(loadDialog);

    openLoad();
    // Reopening stays in Bass with Deep selected.
    EXPECT_FALSE(processor->isAtPresetRoot()) << "the browser reopens where it was left";
    EXPECT_EQ(list.getSelectedRow(), 2);
    EXPECT_EQ(buttonOf(loadDialog, "loadPreset")->getText(), "LOAD");
    // A user preset can be renamed and deleted.
    EXPECT_TRUE(buttonOf(loadDialog, "renamePreset")->isEnabled());
    EXPECT_TRUE(buttonOf(loadDialog, "deletePreset")->isEnabled());

    click(loadDialog, "cancelPreset");
    expectClosedWithMarksCleared(loadDialog);
    EXPECT_EQ(processor->getPresetName(), "Deep");
}

// The load dialog acts on the file of the row the user selected, in the folder it shows. A state
// restored while it is open (one whose preset lies in "User Folder" while the dialog shows the
// root, where a preset of the same name lies too) moves the dialog to the restored folder as soon
// as the window hears of it, with the restored preset selected; an action taken before then,
// from a host thread's restore, still acts on the row the user selected.
TEST_F(PresetDialogTest, AStateRestoredWhileTheLoadDialogIsOpenNeverRedirectsItsActions)
{
    // Three ways to act after the restore: once the window has heard of it, or, from a host
    // thread, before the window hears of it, by delete and by load.
    enum class Step { restoreHeardThenDelete, hostRestoreThenDelete, hostRestoreThenLoad };
    for (const auto step : { Step::restoreHeardThenDelete, Step::hostRestoreThenDelete, Step::hostRestoreThenLoad })
    {
        SCOPED_TRACE(static_cast<int>(step));
        // Files are written anew on every pass; User Folder holds its own Soft with another
        // volume, so acting on the wrong row shows in which file goes.
        const auto rootSoft = write("Soft.kvpreset", presetText("1.1", { { "OUTPUT_2", "4" } }));
        const auto folderSoft = write("User Folder/Soft.kvpreset", presetText("1.1", { { "OUTPUT_2", "6" } }));
        const auto inside = write("User Folder/Inside.kvpreset", presetText("1.1", { { "OUTPUT_2", "5" } }));

        start();
        ASSERT_TRUE(processor->enterPresetFolder("User Folder"));
        ASSERT_TRUE(processor->loadPresetFile("Inside", 0));
        processor->setPresetName("Inside");
        processor->setPresetType(kestavon::presetKind::user);
        // State saved with Inside in User Folder current; leaving the folder afterwards makes the
        // dialog open at the root.
        const auto saved = stateOf(*processor);
        processor->leavePresetFolder();

        OpenWindow window(*processor);
        // Opened through the editor's own preset button, so the window's handling of the restore
        // is what runs.
        click(*window, "currentPresetButton");
        LoadDialog* dialog = nullptr;
        // The dialog is found among the editor's children.
        for (auto* child : window->getChildren())
            if (auto* shown = dynamic_cast<LoadDialog*>(child))
                dialog = shown;
        ASSERT_NE(dialog, nullptr);
        // At the root, row 0 is User Folder and row 1 the root's Soft.
        ASSERT_EQ(dialog->getList().entryAt(1), (PresetEntry { "Soft", 2 }));
        clickRow(dialog->getList(), 1);

        // A click acts at once; the restore's news reaches the window as a message.
        const auto pressNow = [&](const char* id) {
            auto* button = dynamic_cast<juce::Button*>(dialog->findChildWithID(id));
            ASSERT_NE(button, nullptr) << id;
            // buttonClicked is called directly; click would dispatch pending messages, which would
            // deliver the restore's news first.
            dialog->buttonClicked(button);
        };

        if (step == Step::restoreHeardThenDelete)
        {
            processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
            // The window now hears of the restore.
            editortest::dispatchPendingMessages();
            // The dialog has moved into User Folder, with Inside, the restored preset, selected at
            // row 1.
            EXPECT_EQ(shownRows(dialog->getList()),
                      (std::vector<PresetEntry> { { "..", 0 }, { "Inside", 2 }, { "Soft", 2 } }));
            EXPECT_EQ(dialog->getList().getSelectedRow(), 1);
            click(*dialog, "deletePreset");
            EXPECT_HEADING(*dialog, "Delete Preset? Inside");
            click(*dialog, "yesButton");
            EXPECT_FALSE(inside.exists());
            EXPECT_TRUE(rootSoft.existsAsFile());
            EXPECT_TRUE(folderSoft.existsAsFile());
        }
        else
        {
            // The restore runs and finishes on another thread; its news waits in the message
            // queue, unheard.
            std::thread([&] { processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize())); }).join();
            if (step == Step::hostRestoreThenDelete)
            {
                // The action still targets the root's Soft, the row the user selected.
                pressNow("deletePreset");
                EXPECT_HEADING(*dialog, "Delete Preset? Soft");
                pressNow("yesButton");
                EXPECT_FALSE(rootSoft.exists());
                EXPECT_TRUE(folderSoft.existsAsFile());
                EXPECT_TRUE(inside.existsAsFile());
            }
            else
            {
                pressNow("loadPreset");
                // 4 is the root's Soft, not the 6 of the one in User Folder.
                EXPECT_FLOAT_EQ(volume(), 4.0f);
                EXPECT_EQ(processor->getPresetName(), "Soft");
                EXPECT_TRUE(processor->getSelectedPresetPath().isEmpty());
            }
            EXPECT_EQ(dialog->getParentComponent(), nullptr) << "closed";
            // The queued news is delivered only after the dialog has closed.
            editortest::dispatchPendingMessages();
        }

        // The window goes before the processor it was opened from, and the root is emptied for the
        // next pass.
        window.close();
        processor.reset();
        presets.root.deleteRecursively();
        presets.root.createDirectory();
    }
}

TEST_F(LoadDialogTest, APresetThatDoesNotLoadIsReportedAndLeavesTheCurrentPresetAlone)
{
    writeLibrary();
    // Not XML, so it cannot load; as a user preset it lists at row 3, after Init.
    write("Broken.kvpreset", "not a preset");
    start();
    openLoad();

    clickRow(loadDialog.getList(), 3);
    ASSERT_EQ(loadDialog.getList().getSelectedType(), 2);
    click(loadDialog, "loadPreset");

    EXPECT_HEADING(loadDialog, "Error: Load Failed!");
    // The error step shows only its OK button.
    EXPECT_EQ(shownIds(loadDialog), std::vector<juce::String> { "errorOkButton" });
    EXPECT_TRUE(isOpen(loadDialog));
    EXPECT_EQ(processor->getPresetName(), "Init");
    EXPECT_EQ(host.presetButton.getText(), "Init");
    EXPECT_EQ(volume(), 10.0f);

    click(loadDialog, "errorOkButton");
    EXPECT_EQ(loadDialog.getDialogState(), LoadDialog::browsing);
    EXPECT_EQ(shownIds(loadDialog), browseIds);
    // OK returns to browsing with the current preset's row selected again.
    EXPECT_EQ(loadDialog.getList().getSelectedRow(), 2);
}

TEST_F(LoadDialogTest, RenameGivesTheSelectedUserPresetItsNewNameAndTheCurrentPresetFollowsOnlyItsOwnFile)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 7.0f);

    // The unsaved volume 7 set above must survive a rename of another preset.
    openLoad();
    clickRow(loadDialog.getList(), 3);
    click(loadDialog, "renamePreset");
    EXPECT_EQ(shownIds(loadDialog), (std::vector<juce::String> { "renameYesButton", "renameNoButton", "renameField" }));
    // The field starts with the selected preset's name.
    EXPECT_EQ(fieldOf(loadDialog, "renameField")->getText(), "Lead");

    // Surrounding spaces are trimmed, so the file becomes Bright.kvpreset.
    type(loadDialog, "renameField", "  Bright  ");
    click(loadDialog, "renameYesButton");
    EXPECT_TRUE(presets.root.getChildFile("Bright.kvpreset").existsAsFile());
    EXPECT_FALSE(presets.root.getChildFile("Lead.kvpreset").exists());
    EXPECT_EQ(processor->getPresetName(), "Init") << "another preset was renamed";
    EXPECT_EQ(host.presetButton.getText(), "Init");
    EXPECT_EQ(volume(), 7.0f);
    expectClosedWithMarksCleared(loadDialog);

    // The current preset's own file: the current preset takes the new name, nothing is loaded.
    openLoad();
    // Double-clicking Bright, still at row 3, loads it.
    clickRow(loadDialog.getList(), 3, 2);
    ASSERT_EQ(processor->getPresetName(), "Bright");
    set(*processor, "OUTPUT_2", 8.0f);
    openLoad();
    click(loadDialog, "renamePreset");
    type(loadDialog, "renameField", "Zing");
    click(loadDialog, "renameYesButton");
    EXPECT_EQ(processor->getPresetName(), "Zing");
    EXPECT_EQ(processor->getPresetType(), 2);
    // Zing sorts after Soft, so it is now row 4.
    EXPECT_EQ(processor->getCurrentProgram(), 4);
    EXPECT_EQ(host.presetButton.getText(), "Zing");
    // Volume 8 shows that no file was loaded.
    EXPECT_EQ(volume(), 8.0f);

    // CANCEL leaves everything as it was.
    openLoad();
    click(loadDialog, "renamePreset");
    type(loadDialog, "renameField", "Other");
    click(loadDialog, "renameNoButton");
    EXPECT_EQ(shownIds(loadDialog), browseIds);
    EXPECT_TRUE(presets.root.getChildFile("Zing.kvpreset").existsAsFile());
    EXPECT_FALSE(presets.root.getChildFile("Other.kvpreset").exists());
}

TEST_F(LoadDialogTest, RenamingOntoAnExistingPresetAsksBeforeReplacingIt)
{
    writeLibrary();
    start();
    openLoad();
    // Selects Lead at row 3, renames it to newName and confirms.
    auto renameLeadTo = [this](const juce::String& newName) {
        clickRow(loadDialog.getList(), 3);
        click(loadDialog, "renamePreset");
        type(loadDialog, "renameField", newName);
        click(loadDialog, "renameYesButton");
    };

    renameLeadTo("Soft");
    EXPECT_HEADING(loadDialog, "Overwrite Preset?");
    EXPECT_EQ(shownIds(loadDialog), (std::vector<juce::String> { "overwriteNoButton", "overwriteYesButton" }));
    click(loadDialog, "overwriteNoButton");
    EXPECT_EQ(shownIds(loadDialog), browseIds);
    // Declining leaves Soft at volume 4 and Lead in place.
    EXPECT_EQ(storedVolume(presets.root.getChildFile("Soft.kvpreset")), 4.0f);
    EXPECT_TRUE(presets.root.getChildFile("Lead.kvpreset").existsAsFile());

    renameLeadTo("Lead");
    EXPECT_HEADING(loadDialog, "Overwrite Preset?") << "its own name exists too";
    // Confirming a rename onto its own name keeps the file and closes the dialog.
    click(loadDialog, "overwriteYesButton");
    EXPECT_TRUE(presets.root.getChildFile("Lead.kvpreset").existsAsFile());
    EXPECT_FALSE(isOpen(loadDialog));

    openLoad();
    renameLeadTo("Soft");
    click(loadDialog, "overwriteYesButton");
    // Soft now holds Lead's volume 3, and Lead is gone.
    EXPECT_EQ(storedVolume(presets.root.getChildFile("Soft.kvpreset")), 3.0f);
    EXPECT_FALSE(presets.root.getChildFile("Lead.kvpreset").exists());
}

#if !JUCE_WINDOWS
// A link and the preset it leads to are one file: renaming one onto the other is refused, and the
// error says why.
TEST_F(LoadDialogTest, RenamingALinkOntoThePresetItLeadsToIsRefusedAndSaysWhy)
{
    writeLibrary();
    const auto alias = presets.root.getChildFile("Alias.kvpreset");
    // A relative link, so it leads to Lead.kvpreset beside it.
    ASSERT_EQ(::symlink("Lead.kvpreset", alias.getFullPathName().toRawUTF8()), 0);
    start();
    openLoad();

    // Alias sorts before Lead, taking row 3.
    ASSERT_EQ(loadDialog.getList().entryAt(3), (PresetEntry { "Alias", 2 }));
    clickRow(loadDialog.getList(), 3);
    click(loadDialog, "renamePreset");
    type(loadDialog, "renameField", "Lead");
    click(loadDialog, "renameYesButton");
    // The refusal comes only after the overwrite is confirmed.
    click(loadDialog, "overwriteYesButton");
    EXPECT_HEADING(loadDialog, "Error: Same Preset!");
    EXPECT_TRUE(alias.isSymbolicLink());
    EXPECT_EQ(storedVolume(presets.root.getChildFile("Lead.kvpreset")), 3.0f);
    click(loadDialog, "errorOkButton");
    EXPECT_EQ(shownIds(loadDialog), browseIds);
}
#endif

TEST_F(LoadDialogTest, InvalidNewNamesAreRefusedAndOkGoesBackToTheRenameStep)
{
    writeLibrary();
    start();
    openLoad();
    // The listing before, to show that no refused name changes any file.
    const auto before = listOf(*processor);

    auto names = std::vector<juce::String>(std::begin(refusedNames), std::end(refusedNames));
    names.push_back(tooLongName());
    for (const auto& name : names)
    {
        clickRow(loadDialog.getList(), 3);
        click(loadDialog, "renamePreset");
        type(loadDialog, "renameField", name);
        click(loadDialog, "renameYesButton");
        EXPECT_HEADING(loadDialog, invalidName) << "'" << name << "'";
        EXPECT_EQ(shownIds(loadDialog), std::vector<juce::String> { "errorOkButton" });

        click(loadDialog, "errorOkButton");
        EXPECT_EQ(loadDialog.getDialogState(), LoadDialog::renaming);
        // OK returns to the rename step, and the field shows the preset's name, not the refused
        // text.
        EXPECT_EQ(fieldOf(loadDialog, "renameField")->getText(), "Lead");
        // Cancels to browsing so every name starts from the same place.
        click(loadDialog, "renameNoButton");
    }
    EXPECT_EQ(listOf(*processor), before);
}

TEST_F(LoadDialogTest, DeleteAsksFirstAndReplacesTheSoundOnlyWhenTheCurrentPresetIsDeleted)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 7.0f);
    openLoad();

    // Row 4 is Soft, not the current preset.
    clickRow(loadDialog.getList(), 4);
    click(loadDialog, "deletePreset");
    EXPECT_HEADING(loadDialog, "Delete Preset? Soft");
    EXPECT_EQ(shownIds(loadDialog), (std::vector<juce::String> { "yesButton", "noButton" }));
    click(loadDialog, "noButton");
    EXPECT_EQ(shownIds(loadDialog), browseIds);
    EXPECT_TRUE(presets.root.getChildFile("Soft.kvpreset").existsAsFile());

    clickRow(loadDialog.getList(), 4);
    click(loadDialog, "deletePreset");
    click(loadDialog, "yesButton");
    EXPECT_FALSE(presets.root.getChildFile("Soft.kvpreset").exists());
    EXPECT_EQ(processor->getPresetName(), "Init");
    EXPECT_EQ(volume(), 7.0f) << "the unsaved sound survives deleting another preset";
    expectClosedWithMarksCleared(loadDialog);

    // Deleting the current preset loads the folder's first preset in its place.
    openLoad();
    // With Soft gone, Lead is row 3; double-clicking loads it.
    clickRow(loadDialog.getList(), 3, 2);
    ASSERT_EQ(processor->getPresetName(), "Lead");
    openLoad();
    // The reopened dialog selects Lead, the current preset.
    click(loadDialog, "deletePreset");
    click(loadDialog, "yesButton");
    EXPECT_EQ(processor->getPresetName(), "Init");
    EXPECT_EQ(processor->getPresetType(), 3);
    // Init replaces it at row 2, as kind 3.
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_EQ(host.presetButton.getText(), "Init");
    EXPECT_EQ(volume(), 10.0f);

    // A folder with no other preset has nothing to load.
    openLoad();
    clickRow(loadDialog.getList(), 0, 2);
    // Inside Bass, Deep is row 2 and the folder's only preset.
    clickRow(loadDialog.getList(), 2, 2);
    ASSERT_EQ(processor->getPresetName(), "Deep");
    openLoad();
    click(loadDialog, "deletePreset");
    click(loadDialog, "yesButton");
    EXPECT_FALSE(presets.root.getChildFile("Bass/Deep.kvpreset").exists());
    // Nothing was loaded: the volume is still Deep's 5.
    EXPECT_EQ(volume(), 5.0f);
}

TEST_F(LoadDialogTest, FactoryPresetsFoldersAndTheParentRowCanBeNeitherRenamedNorDeleted)
{
    writeLibrary();
    start();
    // Starting inside Bass puts the parent row at row 0.
    processor->enterPresetFolder("Bass");
    openLoad();

    clickRow(loadDialog.getList(), 0);
    // Back at the root, row 0 is the Bass folder and row 2 the factory Init.
    click(loadDialog, "backButton");
    for (int row : { 0, 2 })
    {
        clickRow(loadDialog.getList(), row);
        for (const auto* id : { "renamePreset", "deletePreset" })
        {
            EXPECT_FALSE(buttonOf(loadDialog, id)->isEnabled()) << id << " on row " << row;
            // A disabled button ignores the click, and the dialog stays in browsing.
            click(loadDialog, id);
            EXPECT_EQ(loadDialog.getDialogState(), LoadDialog::browsing);
        }
    }
    // The root still holds all five entries.
    EXPECT_EQ(listOf(*processor).size(), 5u);
}

TEST_F(LoadDialogTest, RenameAndDeleteFailuresAreShownAndNothingIsTakenAsDone)
{
    writeLibrary();
    // A folder named like a preset file; it lists as a sixth root row, putting Lead at row 4 and
    // Soft at 5.
    makeFolder("Taken.kvpreset");
    start();
    openLoad();

    clickRow(loadDialog.getList(), 4);
    ASSERT_EQ(loadDialog.getList().entryAt(4), (PresetEntry { "Lead", 2 }));
    click(loadDialog, "renamePreset");
    type(loadDialog, "renameField", "Taken");
    // The folder stands where the renamed file must go, so the rename fails.
    click(loadDialog, "renameYesButton");
    EXPECT_HEADING(loadDialog, "Error: Rename Failed!");
    EXPECT_TRUE(presets.root.getChildFile("Lead.kvpreset").existsAsFile());
    click(loadDialog, "errorOkButton");
    EXPECT_EQ(shownIds(loadDialog), browseIds);

    // The file goes away while the question is on screen.
    clickRow(loadDialog.getList(), 5);
    ASSERT_EQ(loadDialog.getList().entryAt(5), (PresetEntry { "Soft", 2 }));
    click(loadDialog, "deletePreset");
    // Removed behind the dialog's back, between the question and the answer.
    presets.root.getChildFile("Soft.kvpreset").deleteFile();
    click(loadDialog, "yesButton");
    EXPECT_HEADING(loadDialog, "Error: Delete Failed!");
    EXPECT_TRUE(isOpen(loadDialog));

    click(loadDialog, "errorOkButton");
    // After the failure the listing is read again: five rows, without Soft.
    EXPECT_EQ(shownRows(loadDialog.getList()).size(), 5u) << "the listing is read again";
}

//==============================================================================
TEST_F(SaveDialogTest, OpensWithTheCurrentNameAndNeverLoadsWhileBrowsing)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 12.5f);
    openSave();
    auto& list = saveDialog.getList();

    EXPECT_EQ(shownIds(saveDialog), saveBrowseIds);
    // Opens on Init's row, with its name in the field.
    EXPECT_EQ(list.getSelectedRow(), 2);
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Init");

    clickRow(list, 3);
    // Selecting a preset copies its name into the field.
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Lead");
    // OPEN serves folder rows only; the click on it does nothing.
    EXPECT_FALSE(buttonOf(saveDialog, "openPreset")->isEnabled());
    click(saveDialog, "openPreset");
    // Double-clicking a preset in the save dialog loads nothing.
    clickRow(list, 3, 2);
    EXPECT_TRUE(isOpen(saveDialog));
    EXPECT_EQ(processor->getPresetName(), "Init");
    EXPECT_EQ(volume(), 12.5f);

    // Double-clicking a folder still enters it.
    clickRow(list, 0, 2);
    EXPECT_EQ(shownRows(list), (std::vector<PresetEntry> { { "..", 0 }, { "Sub", 1 }, { "Deep", 2 } }));
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Lead") << "browsing keeps the typed name";
    click(saveDialog, "cancelPreset");
    expectClosedWithMarksCleared(saveDialog);

    // Opening on a folder row shows the preset button's text.
    processor->enterPresetFolder("Sub");
    // Inside Sub only the parent row shows, so the field falls back to the preset button's text.
    openSave();
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Init");
}

TEST_F(SaveDialogTest, SavingANewPresetWritesTheSoundAndMakesItCurrentInTheFolderShown)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 12.5f);
    openSave();

    // Enters Bass, so the save lands there.
    clickRow(saveDialog.getList(), 0, 2);
    type(saveDialog, "nameField", "  My Bass  ");
    click(saveDialog, "savePreset");

    const auto saved = presets.root.getChildFile("Bass/My Bass.kvpreset");
    EXPECT_EQ(storedVolume(saved), 12.5f);
    EXPECT_EQ(processor->getPresetName(), "My Bass");
    EXPECT_EQ(processor->getPresetType(), 2);
    // Bass now lists the parent row, Sub, Deep and My Bass, which is row 3.
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    EXPECT_EQ(host.presetButton.getText(), "My Bass");
    expectClosedWithMarksCleared(saveDialog);

    // The saved preset is known to live in Bass, so the browser finds its row there.
    openLoad();
    EXPECT_EQ(loadDialog.getList().entryAt(loadDialog.getList().getSelectedRow()), (PresetEntry { "My Bass", 2 }));
    click(loadDialog, "backButton");
    // Leaving Bass selects the Bass folder at the root.
    EXPECT_EQ(loadDialog.getList().getSelectedRow(), 0) << "the root shows the folder it came from";
}

TEST_F(SaveDialogTest, SavingOverAnExistingPresetAsksFirst)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 12.5f);
    openSave();

    type(saveDialog, "nameField", "Lead");
    click(saveDialog, "savePreset");
    EXPECT_HEADING(saveDialog, "Overwrite Preset?");
    EXPECT_EQ(shownIds(saveDialog), (std::vector<juce::String> { "overwriteNoButton", "overwriteYesButton" }));
    click(saveDialog, "overwriteNoButton");
    EXPECT_EQ(shownIds(saveDialog), saveBrowseIds);
    // Declining keeps the typed name and the file's old volume 3.
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Lead");
    EXPECT_EQ(storedVolume(presets.root.getChildFile("Lead.kvpreset")), 3.0f);

    click(saveDialog, "savePreset");
    click(saveDialog, "overwriteYesButton");
    EXPECT_EQ(storedVolume(presets.root.getChildFile("Lead.kvpreset")), 12.5f);
    EXPECT_EQ(processor->getPresetName(), "Lead");
    EXPECT_FALSE(isOpen(saveDialog));
}

TEST_F(SaveDialogTest, InvalidNamesAreRefusedAndOkBringsBackTheRejectedText)
{
    writeLibrary();
    start();
    openSave();
    const auto before = listOf(*processor);

    auto names = std::vector<juce::String>(std::begin(refusedNames), std::end(refusedNames));
    names.push_back(tooLongName());
    names.push_back(tooManyBytesName());
    names.push_back(loneSurrogateName());
    for (const auto& name : names)
    {
        type(saveDialog, "nameField", name);
        click(saveDialog, "savePreset");
        EXPECT_HEADING(saveDialog, invalidName) << "'" << name << "'";
        EXPECT_EQ(shownIds(saveDialog), std::vector<juce::String> { "errorOkButton" });

        click(saveDialog, "errorOkButton");
        EXPECT_EQ(shownIds(saveDialog), saveBrowseIds);
        // OK returns to browsing with the refused text, trimmed, still in the field.
        EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), name.trim());
    }
    EXPECT_EQ(listOf(*processor), before);
    EXPECT_EQ(processor->getPresetName(), "Init");
}

TEST_F(SaveDialogTest, FolderStepCreatesAFolderAndRefusesBadOrTakenNames)
{
    writeLibrary();
    // A plain file with the name a folder would take.
    write("Notes", "a file, not a folder");
    start();
    openSave();
    type(saveDialog, "nameField", "Typed");

    auto createFolder = [this](const juce::String& name) {
        click(saveDialog, "folderPreset");
        type(saveDialog, "folderNameField", name);
        click(saveDialog, "folderYesButton");
    };

    click(saveDialog, "folderPreset");
    // renameNoButton is this step's cancel, and the field starts with a placeholder name.
    EXPECT_EQ(shownIds(saveDialog), (std::vector<juce::String> { "folderYesButton", "renameNoButton", "folderNameField" }));
    EXPECT_EQ(fieldOf(saveDialog, "folderNameField")->getText(), "Folder Name");
    click(saveDialog, "renameNoButton");
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Typed");

    struct Case
    {
        const char* name;
        const char* heading;
    };
    // Each refused folder name with its heading: an existing folder, two invalid names, and a file
    // in the way.
    for (const auto& c : { Case { "Pads", "Error: Folder Exists!" }, Case { "a:b", invalidName }, Case { "..", invalidName },
                           Case { "Notes", "Error: Create Failed!" } })
    {
        createFolder(c.name);
        EXPECT_HEADING(saveDialog, c.heading) << c.name;
        click(saveDialog, "errorOkButton");
        // After each error the typed preset name is still there.
        EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Typed") << c.name;
    }
    EXPECT_TRUE(presets.root.getChildFile("Notes").existsAsFile());

    // The name is trimmed to Keys, and creating the folder closes the dialog.
    createFolder("  Keys ");
    EXPECT_TRUE(presets.root.getChildFile("Keys").isDirectory());
    expectClosedWithMarksCleared(saveDialog);
}

TEST_F(SaveDialogTest, AFailedSaveIsShownAndNothingBecomesCurrent)
{
    writeLibrary();
    // A folder where the preset file would go makes the save fail.
    makeFolder("Blocked.kvpreset");
    start();
    openSave();

    type(saveDialog, "nameField", "Blocked");
    click(saveDialog, "savePreset");
    EXPECT_HEADING(saveDialog, "Error: Save Failed!");
    EXPECT_EQ(processor->getPresetName(), "Init");
    EXPECT_EQ(host.presetButton.getText(), "Init");
    EXPECT_TRUE(isOpen(saveDialog));

    click(saveDialog, "errorOkButton");
    // OK brings back the typed name.
    EXPECT_EQ(fieldOf(saveDialog, "nameField")->getText(), "Blocked");
}

// Some network mounts cannot rename a file over another: the save cannot put the new preset in
// place. The dialog says so, and the preset it was to replace stays byte for byte.
TEST_F(SaveDialogTest, ASaveThatCannotReplaceThePresetIsShownAndLeavesItWhole)
{
    writeLibrary();
    start();
    set(*processor, "OUTPUT_2", 12.5f);
    openSave();
    const auto lead = presets.root.getChildFile("Lead.kvpreset");
    const auto before = lead.loadFileAsString();

    // Puts the file-system calls back when the test ends.
    const ScopedFileSystemCalls restore;
    // Every rename now fails, so the written file cannot take Lead's place.
    kestavon::fileSystemCalls().rename = [](const juce::File&, const juce::File&) { return false; };
    type(saveDialog, "nameField", "Lead");
    click(saveDialog, "savePreset");
    // The overwrite is confirmed; the failure comes from the rename.
    click(saveDialog, "overwriteYesButton");
    EXPECT_HEADING(saveDialog, "Error: Save Failed!");
    EXPECT_EQ(lead.loadFileAsString(), before);
    EXPECT_EQ(processor->getPresetName(), "Init");
}

//==============================================================================
// A desktop window repaints only what changed. After a folder is entered or left by
// double-click, the list on screen must be what a full repaint draws: in particular no colour
// running on from the preset icons across their rows.
TEST_F(PresetDialogTest, ListsWalkedByDoubleClickShowOnScreenAsAFullRepaintDrawsThem)
{
    writeLibrary();
    // Twelve more presets lengthen Bass to 15 rows: the parent row, Sub, Deep and these twelve.
    for (int i = 0; i < 12; ++i)
        write("Bass/Preset " + juce::String(i) + ".kvpreset", anyPreset);
    start();
    // Repaints only what changed, as a desktop window does.
    editortest::PretendWindow window(host);

    struct Case
    {
        const char* name;
        PresetDialog& dialog;
        PresetListBox& list;
        juce::Component& opener;
    };
    for (const auto& c : { Case { "save", saveDialog, saveDialog.getList(), host.saveButton },
                           Case { "load", loadDialog, loadDialog.getList(), host.presetButton } })
    {
        open(c.dialog, c.opener);
        auto& box = c.list.getListBox();
        // Row 0 is the folder Bass at the root and ".." inside it.
        for (const char* step : { "enter", "leave" })
        {
            SCOPED_TRACE(juce::String(c.name) + " " + step);
            // Double-clicks row 0 at its centre, in window coordinates.
            window.doubleClick(window.pointOf(box, box.getRowPosition(0, true).getCentre().toFloat()));
            // 15 rows inside Bass, 5 at the root.
            EXPECT_EQ(c.list.getNumRows(), juce::String(step) == "enter" ? 15 : 5);
            window.screenshot(juce::String(c.name) + "-double-click-" + step);
            // Counts pixels in the list's area that differ from a full repaint; any one of them is
            // a leftover.
            EXPECT_EQ(window.pixelsUnlikeAFullRepaint(window.getLocalArea(&box, box.getLocalBounds())), 0);
        }
        // Closes this dialog before the other one opens.
        click(c.dialog, "cancelPreset");
    }
}

//==============================================================================
// Every step of both dialogs, as the reference pictures show it.
TEST_F(PresetDialogTest, SnapshotsOfEveryStep)
{
    writeLibrary();
    // A folder of twelve presets for the folder picture.
    for (int i = 0; i < 12; ++i)
        write("Many/Preset " + juce::String(i) + ".kvpreset", anyPreset);
    start();
    editortest::PictureSheet sheet("preset-dialogs");

    openLoad();
    sheet.add(host, "load-browse");
    // The root here lists Bass, Many, Pads, Init, Lead and Soft, so row 4 is Lead.
    clickRow(loadDialog.getList(), 4);
    click(loadDialog, "deletePreset");
    sheet.add(host, "load-delete");
    click(loadDialog, "noButton");
    clickRow(loadDialog.getList(), 4);
    click(loadDialog, "renamePreset");
    sheet.add(host, "load-rename");
    type(loadDialog, "renameField", "Soft");
    click(loadDialog, "renameYesButton");
    sheet.add(host, "load-overwrite");
    click(loadDialog, "overwriteNoButton");
    clickRow(loadDialog.getList(), 4);
    click(loadDialog, "renamePreset");
    type(loadDialog, "renameField", "a/b");
    click(loadDialog, "renameYesButton");
    sheet.add(host, "load-error");
    click(loadDialog, "errorOkButton");
    click(loadDialog, "renameNoButton");
    // Double-clicking row 1 enters Many.
    clickRow(loadDialog.getList(), 1, 2);
    clickRow(loadDialog.getList(), 3);
    sheet.add(host, "load-folder");
    click(loadDialog, "cancelPreset");

    // The browser is still in Many, where Preset 3 exists, so saving that name asks to overwrite.
    openSave();
    sheet.add(host, "save-browse");
    type(saveDialog, "nameField", "Preset 3");
    click(saveDialog, "savePreset");
    sheet.add(host, "save-overwrite");
    click(saveDialog, "overwriteNoButton");
    click(saveDialog, "folderPreset");
    sheet.add(host, "save-folder");
    click(saveDialog, "renameNoButton");
    // An empty name is refused, giving the error picture.
    type(saveDialog, "nameField", "");
    click(saveDialog, "savePreset");
    sheet.add(host, "save-error");
    click(saveDialog, "errorOkButton");

    // Half the editor's size, to picture the save step at the small scale.
    host.setSize(528, 463);
    saveDialog.setBounds(host.getLocalBounds());
    sheet.add(host, "save-browse-small");

    // Compares the whole sheet against the stored reference pictures.
    sheet.expectMatchesReference();
}
