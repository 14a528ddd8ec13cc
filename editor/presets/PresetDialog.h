#pragma once

#include <JuceHeader.h>

#include "ColourTheme.h"
#include "EditorGeometry.h"
#include "PresetLibrary.h"
#include "controls/MenuButton.h"
#include "presets/PresetListBox.h"

#include <vector>

class KestavonAudioProcessor;
class KestavonAudioProcessorEditor;

// What the load and save dialogs share: the dimmed full-window overlay with its panels, the
// button places, walking the folder tree through the processor's preset library, finding the
// current preset's row, checking typed names, reporting failures and closing. Everything runs
// on the message thread; every library call is direct.
class PresetDialog : public juce::Component,
                     public juce::Button::Listener,
                     public PresetListOwner
{
public:
    ~PresetDialog() override;

    // The editor calls these, in this order, each time it opens the dialog.
    void setPresetList(const juce::Array<kestavon::PresetEntry>& list);
    void setProcessor(KestavonAudioProcessor* newProcessor) { processor = newProcessor; }
    void setEditor(KestavonAudioProcessorEditor* newEditor) { editor = newEditor; }
    void setPresetButton(MenuButton* button) { presetButton = button; }
    virtual void showBrowser() = 0;
    void setHelpLabel(juce::Label* label);

    bool isBrowsingRoot() const override;

    int getDialogState() const { return dialogState; }

    // Error headings. The library reports whether each file operation worked; a failure is shown
    // and nothing is taken as done.
    static constexpr const char* invalidNameMessage = "Error: Invalid Filename!";
    static constexpr const char* loadFailedMessage = "Error: Load Failed!";
    static constexpr const char* saveFailedMessage = "Error: Save Failed!";
    static constexpr const char* renameFailedMessage = "Error: Rename Failed!";
    static constexpr const char* samePresetMessage = "Error: Same Preset!";
    static constexpr const char* deleteFailedMessage = "Error: Delete Failed!";
    static constexpr const char* folderExistsMessage = "Error: Folder Exists!";
    static constexpr const char* createFailedMessage = "Error: Create Failed!";

protected:
    PresetDialog();

    // The state that shows an error heading with its OK button; the same in both dialogs.
    static constexpr int errorState = 4;

    // How far left of the centre the column of keys and name fields starts: 172 design pixels, as
    // the factor of the width the layout was made with (perWidth(172) is a bit smaller and moves
    // an edge by a pixel at some widths). The top of the upper browse row, in design pixels.
    static constexpr float columnsLeftOfCentre = 0.1628788f;
    static constexpr int browseRowY = 603;

    // Button places on the 1056-wide design: the two browse rows and the one-row confirmations.
    enum class Place
    {
        back,
        action,
        upperRight,
        lowerLeft,
        lowerRight,
        confirmLeft,
        confirmRight,
        confirmCentre
    };

    struct DialogButton
    {
        MenuButton* button;
        juce::String text, helpText;
        Place place;
    };

    // Registers one of the dialog's buttons: its component ID, design width, listener, and the
    // text, help text and place it takes each time it is shown.
    void addDialogButton(MenuButton& button, const char* componentId, const char* text, float referenceWidth,
                         const char* helpText, Place place);
    void showButton(MenuButton& button);
    void placeButtons();
    void forgetButtons();

    virtual PresetListBox& presetList() = 0;
    virtual juce::Array<MenuButton*> browseButtons() = 0;
    virtual void connectListButtons() = 0;

    // Browsing. The dialog shows one folder, listedPath, and acts on the files of its rows there,
    // whichever folder the processor browses by the time a row is acted on: a state restored
    // meanwhile moves the browsing, but the editor brings the dialog after it (showBrowser).
    void refreshListing();
    void leaveFolder();
    void enterFolder(const juce::String& name);
    // Opens a ".." or folder row; false for every other row, which is left to the dialog.
    bool openFolderRow(int row);
    void selectCurrentPreset();
    void selectAfterLeavingFolder(const juce::String& folderLeft);
    bool isCurrentPreset(const kestavon::PresetEntry& entry) const;
    void showOnPresetButton(const juce::String& name, int kind);

    // The trimmed text of `field` when it can name a preset or folder, else an empty string.
    static juce::String validNameIn(const juce::Label& field);
    void styleNameField(juce::Label& field);

    // Clears the dialog for the step `state`, which shows `stepHeading` (empty for none) and under
    // it `stepSubject`, the name of what the step acts on (empty for none).
    void beginStep(int state, const juce::String& stepHeading = {}, const juce::String& stepSubject = {});
    // The error step: `message` over the OK button.
    void fail(const juce::String& message);
    void closeDialog();

    kestavon::PresetEntry entryAt(int row) const;

    // Painting, on the 1056 x 926 design scaled by the width. Every step draws the dimmed window
    // first and then one of these panels, each with a screw in every corner.
    float unit() const { return static_cast<float>(getWidth()) * kestavon::editor::geometry::designPixelPerWidth; }
    void paintDimLayer(juce::Graphics& g) const;
    // The browsing panel with the list's well; `withNameField` adds the well of a name field above it.
    void paintBrowsePanel(juce::Graphics& g, float listTop, float listHeight, bool withNameField);
    // A question ("Delete Preset?", "Overwrite Preset?") or an error heading over its buttons, with
    // the subject under a question.
    void paintHeadingPanel(juce::Graphics& g, bool isError);
    // A name field over its two buttons.
    void paintNamePanel(juce::Graphics& g, juce::Colour outline, float wellThickness);

    juce::Colour backgroundColour, panelColourD, panelColourA;
    const juce::Colour darkGreen { 0, 64, 0 }, midGreen { 0, 196, 0 }, brightGreen { 0, 255, 0 };
    MenuButton* presetButton = nullptr;
    KestavonAudioProcessor* processor = nullptr;
    KestavonAudioProcessorEditor* editor = nullptr;
    juce::Label* helpLabel = nullptr;
    juce::Image screwImage;
    int selectedRow = -1;
    juce::Array<kestavon::PresetEntry> entries;
    juce::StringArray listedPath; // the folder `entries` were read from, from the root
    int dialogState = 0;
    juce::String heading; // what the current step asks or reports; empty while browsing
    juce::String subject; // the name of what the step's question is about
    MenuButton errorOkButton;
    ColourTheme* theme = nullptr;
    juce::Font font;

private:
    juce::Rectangle<int> boundsOf(Place place) const;
    void chooseRow(int row);
    int currentPresetRow(const juce::Array<kestavon::PresetEntry>& list) const;

    juce::Rectangle<float> centred(float left, float top, float width, float height) const;
    void paintPanel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline);
    void paintWell(juce::Graphics& g, juce::Rectangle<float> area, float thickness) const;
    void drawScrews(juce::Graphics& g, juce::Rectangle<float> area);

    std::vector<DialogButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDialog)
};
