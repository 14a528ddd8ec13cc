#include "PresetDialogSupport.h"

#include <optional>

using kestavon::PresetEntry;

namespace
{
// Stands where a dialog would: owns the buttons the list drives and records double-clicks.
class ListOwner : public juce::Component,
                  public PresetListOwner
{
public:
    ListOwner()
    {
        addAndMakeVisible(loadList);
        addAndMakeVisible(saveList);
        loadList.setBounds(0, 0, 364, 364);
        saveList.setBounds(0, 0, 364, 364);
        // The load list drives rename and delete, while the save list drives save, folder and the
        // name field in their place; back, action and cancel are shared.
        loadList.setDialogButtons(&back, &action, &rename, &remove, &cancel);
        saveList.setDialogButtons(&back, &action, &save, &folder, &cancel, &nameField);
        loadList.setPresetList(entries);
        saveList.setPresetList(entries);
    }

    void openEntry(int row) override { opened.push_back(row); }
    bool isBrowsingRoot() const override { return atRoot; }

    // The second field is the entry's kind. The tests rely on row 0 closing, row 1 opening, row 2
    // loading without rename, row 3 loading with rename, and kind 7 being unknown. The spaces
    // around "Mine" let the painting test tell trimmed from untrimmed names.
    const juce::Array<PresetEntry> entries { PresetEntry { "..", 0 }, PresetEntry { "Pads", 1 }, PresetEntry { "Bells", 3 },
                                             PresetEntry { "  Mine ", 2 }, PresetEntry { "Odd", 7 } };
    // Read through `isBrowsingRoot`; the back-button test flips it between clicks.
    bool atRoot = false;
    std::vector<int> opened;
    MenuButton back, action, rename, remove, cancel, save, folder;
    juce::Label nameField;
    LoadListBox loadList;
    SaveListBox saveList;
};

const char* const closeHelp = "Close selected folder. (You can double click on the back arrow to return to the previous folder.)";
const char* const openHelp = "Open selected folder. (You can double click on folders to open them.)";
const char* const loadHelp = "Load selected preset. (You can double click on presets to open them.)";

// The leftmost column from `fromX` up to `toX` that holds a bright green pixel (text or icon on
// an unselected row).
std::optional<int> firstBrightColumn(const juce::Image& image, int fromX = 0, int toX = -1)
{
    // A negative `toX` means the scan runs to the image's right edge.
    const int end = toX < 0 ? image.getWidth() : toX;
    for (int x = fromX; x < end; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getGreen() > 200 && pixel.getRed() < 60)
                return x;
    return std::nullopt;
}

juce::Image paintRow(PresetListBox& list, int row)
{
    // 328 by 32 is one row of the list box at its initial 364-pixel bounds: 328 wide with a row
    // height of 32, as the layout test checks.
    juce::Image image(juce::Image::ARGB, 328, 32, true);
    juce::Graphics g(image);
    // The row is painted as not selected, the case in which its text and icon are bright green.
    list.paintListBoxItem(row, g, image.getWidth(), image.getHeight(), false);
    return image;
}
} // namespace

TEST(PresetListBox, LoadListSelectionSetsTheActionButtonAndAllowsRenameAndDeleteForUserPresetsOnly)
{
    ListOwner owner;
    struct Case
    {
        int row;
        const char* text;
        const char* help;
        bool renameAndDelete;
    };
    // Rows are visited out of order so that each case's result follows a different previous
    // selection.
    for (const auto& c : { Case { 1, "OPEN", openHelp, false }, Case { 0, "CLOSE", closeHelp, false },
                           Case { 2, "LOAD", loadHelp, false }, Case { 3, "LOAD", loadHelp, true } })
    {
        clickRow(owner.loadList, c.row);
        EXPECT_EQ(owner.loadList.getSelectedRow(), c.row);
        EXPECT_EQ(owner.action.getText(), c.text) << "row " << c.row;
        EXPECT_EQ(owner.action.getHelpText(), c.help) << "row " << c.row;
        EXPECT_EQ(owner.rename.isEnabled(), c.renameAndDelete) << "row " << c.row;
        EXPECT_EQ(owner.remove.isEnabled(), c.renameAndDelete) << "row " << c.row;
    }

    // A kind the list does not know leaves the wording alone but allows no renaming.
    clickRow(owner.loadList, 4);
    EXPECT_EQ(owner.loadList.getSelectedType(), 7);
    EXPECT_EQ(owner.action.getText(), "LOAD");
    EXPECT_FALSE(owner.rename.isEnabled());

    clickRow(owner.loadList, 3);
    // Clearing the selection returns the action button to the close wording and disables both
    // user-preset buttons, even right after a user preset was selected.
    owner.loadList.clearSelection();
    EXPECT_EQ(owner.loadList.getSelectedRow(), -1);
    EXPECT_EQ(owner.action.getText(), "CLOSE");
    EXPECT_FALSE(owner.rename.isEnabled());
    EXPECT_FALSE(owner.remove.isEnabled());
}

TEST(PresetListBox, SaveListOpensOnlyFoldersAndCopiesClickedPresetNamesIntoTheField)
{
    ListOwner owner;
    owner.nameField.setText("Typed", juce::dontSendNotification);

    clickRow(owner.saveList, 1);
    EXPECT_TRUE(owner.action.isEnabled());
    EXPECT_EQ(owner.action.getText(), "OPEN");
    EXPECT_EQ(owner.action.getHelpText(), openHelp);
    EXPECT_EQ(owner.nameField.getText(), "Typed") << "a folder row leaves the field alone";

    clickRow(owner.saveList, 2);
    EXPECT_FALSE(owner.action.isEnabled());
    EXPECT_EQ(owner.action.getText(), "OPEN") << "a preset row keeps the previous wording";
    EXPECT_EQ(owner.nameField.getText(), "Bells");

    clickRow(owner.saveList, 3);
    EXPECT_EQ(owner.nameField.getText(), "  Mine ");

    clickRow(owner.saveList, 0);
    EXPECT_TRUE(owner.action.isEnabled());
    EXPECT_EQ(owner.action.getText(), "CLOSE");
    EXPECT_EQ(owner.action.getHelpText(), closeHelp);

    // The third argument asks for two clicks. Only this double-click reaches `openEntry`; the
    // single clicks earlier record nothing.
    clickRow(owner.saveList, 1, 2);
    EXPECT_EQ(owner.opened, std::vector<int> { 1 }) << "a double-click goes to the dialog";

    // Only the dialog's explicit request copies a selected preset's name.
    owner.nameField.setText("Typed", juce::dontSendNotification);
    // Selecting a row from code does not touch the name field, unlike a click.
    owner.saveList.selectRowAndShow(2);
    EXPECT_EQ(owner.nameField.getText(), "Typed");
    owner.saveList.copySelectedNameToField();
    EXPECT_EQ(owner.nameField.getText(), "Bells");
    // Row 1 is a folder, so copying its name leaves "Bells" in the field.
    owner.saveList.selectRowAndShow(1);
    owner.saveList.copySelectedNameToField();
    EXPECT_EQ(owner.nameField.getText(), "Bells");
}

TEST(PresetListBox, BackButtonIsDisabledAtThePresetRootWhicheverRowIsSelected)
{
    ListOwner owner;
    owner.atRoot = true;
    for (int row : { 0, 1, 3 })
    {
        clickRow(owner.loadList, row);
        EXPECT_FALSE(owner.back.isEnabled()) << "row " << row;
    }

    owner.atRoot = false;
    clickRow(owner.loadList, 2);
    EXPECT_TRUE(owner.back.isEnabled());
}

TEST(PresetListBox, SelectingARowThatDoesNotExistRemembersItWithoutSelectingAnything)
{
    ListOwner owner;
    // With no entries, selecting row 0 stores the index but gives the list box nothing to select.
    owner.loadList.setPresetList({});
    owner.loadList.selectRowAndShow(0);
    EXPECT_EQ(owner.loadList.getSelectedRow(), 0);
    EXPECT_EQ(owner.loadList.getSelectedType(), 0);
    EXPECT_EQ(owner.loadList.getListBox().getNumSelectedRows(), 0);
    // Out-of-range and negative rows both give a default-constructed entry.
    EXPECT_EQ(owner.loadList.entryAt(0), PresetEntry {});
    EXPECT_EQ(owner.loadList.entryAt(-1), PresetEntry {});
}

TEST(PresetListBox, ListsScaleWithTheirWidthAndLeaveRoomForTheSaveNameField)
{
    ListOwner owner;
    // At 364 pixels the list box gets a 10-pixel margin. The save list's box starts 61 pixels
    // lower to leave room for the name field. At 182 pixels every figure halves: 5-pixel margins
    // and 16-pixel rows.
    EXPECT_EQ(owner.loadList.getListBox().getBounds(), juce::Rectangle<int>(10, 10, 328, 329));
    EXPECT_EQ(owner.saveList.getListBox().getBounds(), juce::Rectangle<int>(10, 71, 328, 270));
    EXPECT_EQ(owner.loadList.getListBox().getRowHeight(), 32);

    owner.loadList.setBounds(0, 0, 182, 182);
    owner.saveList.setBounds(0, 0, 182, 182);
    EXPECT_EQ(owner.loadList.getListBox().getBounds(), juce::Rectangle<int>(5, 5, 164, 164));
    EXPECT_EQ(owner.saveList.getListBox().getBounds(), juce::Rectangle<int>(5, 35, 164, 135));
    EXPECT_EQ(owner.loadList.getListBox().getRowHeight(), 16);
}

TEST(PresetListBox, RowsDrawTheKindIconAndTheNameTrimmedOnlyInTheSaveList)
{
    ListOwner owner;
    // Icons fall within the first 32 columns, which is one row height at the size `paintRow` uses.
    constexpr int iconRight = 32;

    for (int row : { 0, 1, 2, 3 })
        EXPECT_TRUE(firstBrightColumn(paintRow(owner.loadList, row), 0, iconRight).has_value()) << "row " << row;
    EXPECT_FALSE(firstBrightColumn(paintRow(owner.loadList, 4), 0, iconRight).has_value())
        << "an unknown kind has no icon";
    EXPECT_TRUE(firstBrightColumn(paintRow(owner.loadList, 4), iconRight).has_value()) << "but shows its name";

    const auto loadText = firstBrightColumn(paintRow(owner.loadList, 3), iconRight);
    const auto saveText = firstBrightColumn(paintRow(owner.saveList, 3), iconRight);
    ASSERT_TRUE(loadText.has_value() && saveText.has_value());
    // Two leading spaces push the load list's text more than 15 pixels further right than the
    // trimmed name in the save list.
    EXPECT_GT(*loadText, *saveText + 15) << "the load list keeps the leading spaces";
}
