/*
 * Shared base for the preset dialogs. It keeps the listing the processor reports (listedPath and
 * entries), registers each dialog button with a Place and lays it out from the component's width,
 * and runs a step machine in which beginStep clears every child before the step adds what it
 * shows. It also handles folder navigation, finding the row of the current preset, error steps and
 * closing the dialog. Subclasses supply the list box, the browse buttons and the wiring of the
 * list to them. Methods that call refreshListing or chooseRow need a non-null processor.
 */
#include "presets/PresetDialog.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "controls/ImageMenuButton.h"

#include <utility>

using namespace kestavon;

PresetDialog::PresetDialog()
{
    // Theme colours and the font are copied once here and are not read again later.
    theme = ColourTheme::getInstance();
    backgroundColour = theme->getBackgroundColour();
    panelColourD = theme->getPanelColourD();
    panelColourA = theme->getPanelColourA();
    font = getThemeFont();
    // Registered in the base so that fail() has an OK button in every dialog.
    addDialogButton(errorOkButton, "errorOkButton", "OK", 164.0f, "Exit error message.", Place::confirmCentre);
}

PresetDialog::~PresetDialog() = default;

void PresetDialog::setPresetList(const juce::Array<PresetEntry>& list)
{
    entries = list;
    // The list box is given the dialog's copy of the entries, then the subclass reconnects the
    // list to its buttons.
    presetList().setPresetList(entries);
    connectListButtons();
}

void PresetDialog::setHelpLabel(juce::Label* label)
{
    // A null label keeps the one set before.
    if (label == nullptr)
        return;

    helpLabel = label;
    // Only the browse buttons get the label here; the others receive it each time showButton shows
    // them.
    for (auto* button : browseButtons())
        button->setHelpLabel(helpLabel);
}

bool PresetDialog::isBrowsingRoot() const
{
    // The root is the empty path. Without a processor the dialog never counts as being at the
    // root.
    return processor != nullptr && listedPath.isEmpty();
}

//==============================================================================
void PresetDialog::addDialogButton(MenuButton& button, const char* componentId, const char* text, float referenceWidth,
                                   const char* helpText, Place place)
{
    button.setComponentID(componentId);
    button.setReferenceWidth(referenceWidth);
    button.addListener(this);
    button.setText(text);
    button.setHelpText(helpText);
    // Text, help and place are stored so that showButton can restore them whenever the button
    // appears again, and placeButtons can reposition it after a resize.
    buttons.push_back({ &button, text, helpText, place });
}

void PresetDialog::showButton(MenuButton& button)
{
    for (const auto& entry : buttons)
    {
        if (entry.button != &button)
            continue;

        button.setText(entry.text);
        button.setHelpText(entry.helpText);
        button.setBounds(boundsOf(entry.place));
        // Needed on every showing, because beginStep removes all children.
        addAndMakeVisible(button);
        button.setHelpLabel(helpLabel);
    }
}

void PresetDialog::placeButtons()
{
    // Repositions every registered button, whether it is shown or not.
    for (const auto& entry : buttons)
        entry.button->setBounds(boundsOf(entry.place));
}

void PresetDialog::forgetButtons()
{
    // Called from the subclass destructor, while the member buttons still exist.
    for (const auto& entry : buttons)
        entry.button->removeListener(this);
}

juce::Rectangle<int> PresetDialog::boundsOf(Place place) const
{
    using kestavon::editor::geometry::perWidth;

    // Every length scales from the width alone; perWidth turns a length in design pixels into a
    // fraction of the width.
    const float w = static_cast<float>(getWidth());
    const float left = w * 0.5f - w * columnsLeftOfCentre;
    const float upperRow = w * perWidth(browseRowY);
    // Places the lower row 57 design pixels below the upper one: a 41-pixel key plus a 16-pixel
    // gap.
    const float lowerRow = w * perWidth(57) + upperRow;
    const float confirmRow = w * perWidth(469);
    const float keyWidth = w * perWidth(164);
    const float keyHeight = w * perWidth(41);
    // The action key follows the square back key and a gap of 16.
    const float actionKeyOffset = w * perWidth(57);
    // Places the right column 180 design pixels from the left edge: a 164-pixel key plus a
    // 16-pixel gap.
    const float rightColumn = left + w * perWidth(180);

    auto box = [](float x, float y, float width, float height) {
        return juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    };

    switch (place)
    {
        case Place::back: return box(left, upperRow, keyHeight, keyHeight);
        // Makes the action key 164 − 57 = 107 design pixels wide, so it ends where the other
        // left-column keys end.
        case Place::action: return box(left + actionKeyOffset, upperRow, keyWidth - actionKeyOffset, keyHeight);
        case Place::upperRight: return box(rightColumn, upperRow, keyWidth, keyHeight);
        case Place::lowerLeft: return box(left, lowerRow, keyWidth, keyHeight);
        case Place::lowerRight: return box(rightColumn, lowerRow, keyWidth, keyHeight);
        case Place::confirmLeft: return box(left, confirmRow, keyWidth, keyHeight);
        case Place::confirmRight: return box(rightColumn, confirmRow, keyWidth, keyHeight);
        // 82 is half of the 164-pixel key width, which centres the key.
        case Place::confirmCentre: return box(w * 0.5f - w * perWidth(82), confirmRow, keyWidth, keyHeight);
    }
    return {};
}

//==============================================================================
void PresetDialog::refreshListing()
{
    // Dereferences the processor without a check, so callers must have one set.
    auto listing = processor->listBrowsedFolder();
    listedPath = std::move(listing.path);
    entries = std::move(listing.entries);
    presetList().setPresetList(entries);
}

// Folder changes go from the folder shown, not from wherever the browsing is by now.
void PresetDialog::leaveFolder()
{
    if (processor == nullptr)
        return;

    auto path = listedPath;
    // At the root no folder is left. Removing index -1 from a juce::StringArray does nothing, so
    // the path stays empty.
    const auto folderLeft = path.isEmpty() ? juce::String() : path[path.size() - 1];
    path.remove(path.size() - 1);
    // The processor browses first and the listing is then read back from it, so listedPath is
    // whatever the processor ended up browsing.
    processor->browsePresetFolder(path);
    refreshListing();
    selectAfterLeavingFolder(folderLeft);
}

void PresetDialog::enterFolder(const juce::String& name)
{
    if (processor == nullptr)
        return;

    auto path = listedPath;
    path.add(name);
    processor->browsePresetFolder(path);
    refreshListing();
    selectCurrentPreset();
}

bool PresetDialog::openFolderRow(int row)
{
    const auto entry = entryAt(row);
    // A negative or out-of-range row yields a default entry and returns false, so the caller can
    // treat the row as a preset or ignore it.
    if (row < 0 || (entry.type != presetKind::parent && entry.type != presetKind::folder))
        return false;

    if (entry.type == presetKind::parent)
        leaveFolder();
    else
        enterFolder(entry.name);
    return true;
}

bool PresetDialog::isCurrentPreset(const PresetEntry& entry) const
{
    // Requires the name, the type and the folder path to all match; a preset with the same name in
    // another folder does not count.
    return processor != nullptr && entry.name == processor->getPresetName() && entry.type == processor->getPresetType()
           && processor->getSelectedPresetPath() == listedPath;
}

int PresetDialog::currentPresetRow(const juce::Array<PresetEntry>& list) const
{
    for (int row = 0; row < list.size(); ++row)
        if (isCurrentPreset(list.getReference(row)))
            return row;
    return -1;
}

void PresetDialog::chooseRow(int row)
{
    // The program number given to the processor is the row within the current listing.
    processor->setCurrentProgram(row);
    presetList().selectRowAndShow(row);
    // The row may have been selected already, in which case the list was not told.
    presetList().selectedRowsChanged(row);
}

void PresetDialog::selectCurrentPreset()
{
    if (processor == nullptr)
        return;

    presetList().clearSelection();

    // With no current preset here, row 0 is only highlighted and the processor is not told.
    if (const int row = currentPresetRow(entries); row >= 0)
        chooseRow(row);
    else
        presetList().selectRowAndShow(0);
}

// Coming back up, the row to land on is the current preset's, else the folder just left, else
// the first preset.
void PresetDialog::selectAfterLeavingFolder(const juce::String& folderLeft)
{
    if (processor == nullptr)
        return;

    presetList().clearSelection();

    int row = currentPresetRow(entries);
    // Each fallback loop runs only while no row has been found, and stops at the first match. For
    // example, leaving "Bass" lands on the "Bass" folder row unless the current preset is listed.
    for (int i = 0; row < 0 && i < entries.size(); ++i)
        if (entries.getReference(i).type == presetKind::folder && entries.getReference(i).name == folderLeft)
            row = i;
    for (int i = 0; row < 0 && i < entries.size(); ++i)
        if (entries.getReference(i).type == presetKind::user || entries.getReference(i).type == presetKind::factory)
            row = i;

    if (row >= 0)
        chooseRow(row);
    else
        presetList().selectRowAndShow(0);
}

void PresetDialog::showOnPresetButton(const juce::String& name, int kind)
{
    if (presetButton == nullptr)
        return;

    presetButton->setText(name);
    presetButton->setPresetKind(kind);
    presetButton->repaint();
}

//==============================================================================
juce::String PresetDialog::validNameIn(const juce::Label& field)
{
    // The library's own test for new names: besides what cannot stand in a file name it refuses
    // names such as "..", a trailing dot or a device name, which would fail or escape the folder.
    const auto name = field.getText().trim();
    // An empty string means refusal; callers test for it with isEmpty.
    return isLegalNewName(name) ? name : juce::String();
}

void PresetDialog::styleNameField(juce::Label& field)
{
    // Editing starts on a single click, not on a double click, and losing focus keeps the typed
    // text.
    field.setEditable(true, false, false);
    // A scale of 1.0 means the name is never squeezed horizontally to fit.
    field.setMinimumHorizontalScale(1.0f);
    field.setJustificationType(juce::Justification::centredLeft);
    field.setColour(juce::Label::textColourId, brightGreen);
    field.setColour(juce::Label::textWhenEditingColourId, brightGreen);
    field.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::highlightColourId, brightGreen);
    field.setColour(juce::TextEditor::highlightedTextColourId, darkGreen);
    field.setColour(juce::CaretComponent::caretColourId, midGreen);
}

void PresetDialog::beginStep(int state, const juce::String& stepHeading, const juce::String& stepSubject)
{
    // Removes the list and every button, so each step shows only what it adds afterwards.
    removeAllChildren();
    dialogState = state;
    heading = stepHeading;
    subject = stepSubject;
    repaint();
}

void PresetDialog::fail(const juce::String& message)
{
    // The message becomes the heading and the subject is empty, so paintHeadingPanel draws it
    // across the full panel width.
    beginStep(errorState, message);
    showButton(errorOkButton);
}

PresetEntry PresetDialog::entryAt(int row) const
{
    // Returns a copy, so an entry read before a refresh stays valid afterwards.
    return juce::isPositiveAndBelow(row, entries.size()) ? entries.getReference(row) : PresetEntry {};
}

void PresetDialog::closeDialog()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // Any of these IDs that is missing, or belongs to another component type, is skipped.
    for (const auto* id : { "button_SAVE", "button_SETTINGS", "button_ABOUT" })
        if (auto* button = dynamic_cast<ImageMenuButton*>(parent->findChildWithID(id)))
            button->markMenuClosed();
    if (presetButton != nullptr)
        presetButton->markMenuClosed();

    // Only detaches the dialog from its parent; this method does not delete it.
    parent->removeChildComponent(this);
}

//==============================================================================
juce::Rectangle<float> PresetDialog::centred(float left, float top, float width, float height) const
{
    const float u = unit();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // left and top are offsets from the centre in units, so a 384-wide panel placed at -192 is
    // centred horizontally.
    return { w * 0.5f + left * u, h * 0.5f + top * u, width * u, height * u };
}

void PresetDialog::paintDimLayer(juce::Graphics& g) const
{
    g.setColour(juce::Colour::fromFloatRGBA(0.0f, 0.0f, 0.0f, 0.7f));
    // Leaves the bottom 30 units undimmed.
    g.fillRect(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()) - 30.0f * unit());
}

void PresetDialog::paintPanel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline)
{
    const float u = unit();
    juce::Path panel;
    // Uses a corner radius of 12 units and an outline 8 units thick.
    panel.addRoundedRectangle(area, 12.0f * u);
    g.setColour(fill);
    g.fillPath(panel);
    g.setColour(outline);
    g.strokePath(panel, juce::PathStrokeType(8.0f * u));
    drawScrews(g, area);
}

void PresetDialog::paintWell(juce::Graphics& g, juce::Rectangle<float> area, float thickness) const
{
    juce::Path well;
    well.addRectangle(area);
    g.setColour(darkGreen);
    g.fillPath(well);
    g.setColour(backgroundColour);
    g.strokePath(well, juce::PathStrokeType(thickness * unit()));
}

void PresetDialog::paintBrowsePanel(juce::Graphics& g, float listTop, float listHeight, bool withNameField)
{
    paintPanel(g, centred(-192.0f, -228.0f, 384.0f, 484.0f), panelColourD, backgroundColour);
    paintWell(g, centred(-168.0f, listTop, 336.0f, listHeight), 6.0f);
    if (withNameField)
        paintWell(g, centred(-168.0f, -204.0f, 336.0f, 33.0f), 6.0f);
}

void PresetDialog::paintHeadingPanel(juce::Graphics& g, bool isError)
{
    paintPanel(g, centred(-192.0f, -53.0f, 384.0f, 118.0f), panelColourA, backgroundColour);

    // An error has the whole panel width for its longer text. A subject goes on a smaller line of
    // its own between the question, which moves up, and the buttons.
    const bool withSubject = !isError && subject.isNotEmpty();
    // An error uses the full 384-unit width. With a subject, the heading box shrinks to 88 units
    // high so the question moves up.
    const auto box = isError       ? centred(-192.0f, -75.0f, 384.0f, 118.0f)
                     : withSubject ? centred(-177.0f, -75.0f, 354.0f, 88.0f)
                                   : centred(-177.0f, -75.0f, 354.0f, 118.0f);
    const auto drawLine = [&g](const juce::String& text, juce::Rectangle<float> area) {
        g.drawText(text, static_cast<int>(area.getX()), static_cast<int>(area.getY()), static_cast<int>(area.getWidth()),
                   static_cast<int>(area.getHeight()), juce::Justification::centred, true);
    };
    g.setColour(backgroundColour);
    g.setFont(font.withHeight(24.0f * unit()));
    drawLine(heading, box);
    if (withSubject)
    {
        g.setFont(font.withHeight(20.0f * unit()));
        drawLine(subject, centred(-177.0f, -21.0f, 354.0f, 24.0f));
    }
}

void PresetDialog::paintNamePanel(juce::Graphics& g, juce::Colour outline, float wellThickness)
{
    paintPanel(g, centred(-192.0f, -73.0f, 384.0f, 138.0f), panelColourA, outline);
    paintWell(g, centred(-168.0f, -49.0f, 336.0f, 33.0f), wellThickness);
}

void PresetDialog::drawScrews(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float u = unit();
    screwImage = juce::ImageCache::getFromMemory(BinaryData::dovrin_dot_01_png, BinaryData::dovrin_dot_01_pngSize);
    // Screws are inset 8 units from the top and left edges and 20 from the right and bottom edges
    // (8 units plus the 12-unit image), so all four corners match.
    for (const auto corner : { juce::Point<float>(area.getX() + 8.0f * u, area.getY() + 8.0f * u),
                               juce::Point<float>(area.getRight() - 20.0f * u, area.getY() + 8.0f * u),
                               juce::Point<float>(area.getX() + 8.0f * u, area.getBottom() - 20.0f * u),
                               juce::Point<float>(area.getRight() - 20.0f * u, area.getBottom() - 20.0f * u) })
        g.drawImage(screwImage, { corner.x, corner.y, 12.0f * u, 12.0f * u }, juce::RectanglePlacement::fillDestination);
}
