/*
 * Builds and runs the plug-in window. The constructor creates each catalogue row's control as its
 * variant kind. initialiseComponents then sizes the window from the width the processor kept, sets
 * up every row, and wires the header buttons, the preset button and the controls to one help
 * label. Followers made last keep the LFO rate knob, the fourth destination's wording and the
 * preset button in step afterwards. A click on a header or preset button marks it open and puts
 * its overlay on top.
 */
#include "PluginEditor.h"

#include "EditorGeometry.h"
#include "LfoControlRules.h"
#include "PluginProcessor.h"

#include <cstring>

namespace
{
using namespace kestavon::editor;

// followLfoSettings dereferences getParameter's result for the first two IDs, so they must exist
// in the parameter tree; the other three are found through group() in controlCatalogue.
constexpr const char* lfoTempoModeID = "LFO_BPM";
constexpr const char* lfoDestinationSelectID = "LFO_SELECT";
constexpr const char* fourthLfoDestinationID = "LFODEST_4";
// getLfoFreeRateKnob and getLfoSyncRateKnob take these rows as KnobSlider and RateKnob, so their
// catalogue kinds must be Knob and RateKnob.
constexpr const char* freeRateID = "LFO_3";
constexpr const char* syncRateID = "LFO_3b";

constexpr int presetRefreshDelayMs = 100;
constexpr float presetButtonReferenceWidth = 422.0f;

// The member pointer lets one loop in initialiseComponents set up each header button and later
// hand it the help label.
struct HeaderButtonEntry
{
    ImageMenuButton KestavonAudioProcessorEditor::*button;
    const char* componentID;
    ImageMenuButton::Kind kind;
    const char* helpText;
};

// In the order they are set up.
const HeaderButtonEntry headerButtons[] = {
    { &KestavonAudioProcessorEditor::saveButton, "button_SAVE", ImageMenuButton::Kind::save,
      "Save presets and create sub folders." },
    { &KestavonAudioProcessorEditor::settingsButton, "button_SETTINGS", ImageMenuButton::Kind::settings,
      "Settings Menu." },
    { &KestavonAudioProcessorEditor::aboutButton, "button_ABOUT", ImageMenuButton::Kind::about,
      "About Kestavon: version, credits and web site." },
};
} // namespace

// Constructs the row's control in place; a group left unmade stays std::monostate, which visit
// skips and slider() asserts on.
void KestavonAudioProcessorEditor::ControlGroup::create(ControlKind kind)
{
    switch (kind)
    {
        case ControlKind::Knob: control.emplace<KnobSlider>(); break;
        case ControlKind::RateKnob: control.emplace<RateKnob>(); break;
        case ControlKind::LfoShapeKnob: control.emplace<LFOKnobSlider>(); break;
        case ControlKind::Lever: control.emplace<PanButton>(); break;
        case ControlKind::ModeLever: control.emplace<ModeButton>(); break;
    }
}

// The lambda takes juce::Slider&, so every alternative but monostate must derive from it; only a
// monostate group leaves result null.
juce::Slider& KestavonAudioProcessorEditor::ControlGroup::slider()
{
    juce::Slider* result = nullptr;
    visit([&result](juce::Slider& s) { result = &s; });
    jassert(result != nullptr);
    return *result;
}

KestavonAudioProcessorEditor::KestavonAudioProcessorEditor(KestavonAudioProcessor& p)
    : juce::AudioProcessorEditor(p), audioProcessor(p)
{
    // Every control exists before the first layout pass, as a plain member would.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i].create(controlCatalogue[i].kind);

    startGUI();
}

KestavonAudioProcessorEditor::~KestavonAudioProcessorEditor()
{
    setLookAndFeel(nullptr);
    saveButton.removeListener(this);
    aboutButton.removeListener(this);
    settingsButton.removeListener(this);
    presetButton.removeListener(this);
}

void KestavonAudioProcessorEditor::startGUI()
{
    initialiseComponents();

    // A host may restore a state while the window opens; show the name it leaves behind. The
    // window may be gone by then.
    juce::Timer::callAfterDelay(presetRefreshDelayMs,
                                [safeThis = juce::Component::SafePointer<KestavonAudioProcessorEditor>(this)] {
                                    // SafePointer reads null once the editor is deleted, so a
                                    // window closed within the delay is skipped.
                                    if (safeThis != nullptr)
                                        safeThis->refreshPresetButton();
                                });
}

void KestavonAudioProcessorEditor::initialiseComponents()
{
    namespace g = kestavon::editor::geometry;

    // A fresh processor stores 0; anything outside the limits (or not a number) opens at the default.
    float w = audioProcessor.getEditorWidth();
    // The negated >= lets NaN, which fails every comparison, fall back too; a stored 0 is below
    // minimumWidth and opens at defaultWidth.
    if (!(w >= static_cast<float>(g::minimumWidth)) || w > static_cast<float>(g::designWidth))
        w = g::defaultWidth;
    // Height follows the width through heightPerWidth, computed in double before narrowing, so the
    // first size already keeps the design's proportions.
    const auto h = static_cast<float>(static_cast<double>(w) * g::heightPerWidth);

    theme = ColourTheme::getInstance();
    themeFont = getThemeFont();
    backgroundColour = theme->getBackgroundColour();
    textColour = theme->getTextColour();
    panelColourD = theme->getPanelColourD();
    panelColourA = theme->getPanelColourA();
    panelColourB = theme->getPanelColourB();
    panelColourC = theme->getPanelColourC();

    // Limits and the aspect ratio go on the constrainer before setSize; the corner resizer that
    // setResizable adds works through that constrainer.
    setResizeLimits(g::minimumWidth, g::minimumHeight, g::designWidth, g::designHeight);
    getConstrainer()->setFixedAspectRatio(g::aspectRatio);
    setSize(static_cast<int>(w), static_cast<int>(h));
    setResizable(true, true);

    // Row i of controls is set up from row i of controlCatalogue, the same pairing the constructor
    // used, so std::get in setUpControl finds the kind create made.
    for (size_t i = 0; i < controls.size(); ++i)
        setUpControl(controlCatalogue[i], controls[i]);

    for (const auto& entry : headerButtons)
    {
        auto& button = this->*entry.button;
        button.setComponentID(entry.componentID);
        button.addListener(this);
        addAndMakeVisible(button);
        button.setButtonKind(entry.kind);
        button.setHelpText(entry.helpText);
    }

    helpLabel.setText(theme->getDefaultHelpText(), juce::dontSendNotification);
    helpLabel.setInterceptsMouseClicks(false, false);
    helpLabel.setJustificationType(juce::Justification::topLeft);
    helpLabel.setColour(juce::Label::textColourId, textColour);
    addAndMakeVisible(helpLabel);
    // visit hands each control over as its own class, so each class's own setHelpLabel is called.
    for (auto& controlGroup : controls)
        controlGroup.visit([this](auto& control) { control.setHelpLabel(&helpLabel); });
    for (const auto& entry : headerButtons)
        (this->*entry.button).setHelpLabel(&helpLabel);

    addAndMakeVisible(presetButton);
    presetButton.setText(audioProcessor.getPresetName());
    presetButton.setPresetKind(audioProcessor.getPresetType());
    presetButton.setReferenceWidth(presetButtonReferenceWidth);
    presetButton.setButtonStyle(MenuButton::Style::presetName);
    // closeEditorOverlay finds this button by this ID to clear its open mark.
    presetButton.setComponentID("currentPresetButton");
    presetButton.addListener(this);
    presetButton.setHelpText("Select and manage presets.");
    presetButton.setHelpLabel(&helpLabel);

    showOscilloscope();
    // The attachments report later changes only; the state at opening was already applied inside
    // setUpControl from the parameter tree's values.
    followLfoSettings();
    followCurrentPreset();
}

void KestavonAudioProcessorEditor::followLfoSettings()
{
    // Preset loads, state restores and host automation change these too, on any thread; the
    // attachments bring every change to the message thread.
    lfoTempoModeFollower = std::make_unique<juce::ParameterAttachment>(
        *audioProcessor.apvts.getParameter(lfoTempoModeID),
        [this](float tempoMode) { showLfoRateKnobFor(tempoMode != 0.0f); });
    // Any nonzero LFO_SELECT value names the fourth destination PHASE; zero names it AMP.
    lfoDestinationFollower = std::make_unique<juce::ParameterAttachment>(
        *audioProcessor.apvts.getParameter(lfoDestinationSelectID),
        [this](float select) { nameFourthLfoDestination(&getLfoDestinationKnob(), &getLfoDestinationCaption(), select != 0.0f); });
}

void KestavonAudioProcessorEditor::followCurrentPreset()
{
    // A state restore (a host reopening its project or undoing) names the preset it brings back;
    // a preset loaded from the window names its own. It may also move the browsing to another
    // folder: an open preset dialog goes there, leaving any step it showed, so that no row of the
    // folder it showed stays on screen to be acted on.
    currentPresetFollower = std::make_unique<StateReplacementFollower>(audioProcessor.apvts, [this] {
        refreshPresetButton();
        // Only a dialog that is currently a child of the editor goes back to its browser step.
        for (auto* dialog : std::initializer_list<PresetDialog*> { &loadDialog, &saveDialog })
            if (dialog->getParentComponent() == this)
                dialog->showBrowser();
    });
}

void KestavonAudioProcessorEditor::setKnobColours(juce::Slider& knob)
{
    knob.setColour(juce::Slider::textBoxTextColourId, backgroundColour);
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxHighlightColourId, backgroundColour);
}

void KestavonAudioProcessorEditor::attach(const ControlEntry& entry, ControlGroup& controlGroup)
{
    // Replaces any earlier attachment of the row; slider() asserts if the row was never created.
    controlGroup.attachment = std::make_unique<Attachment>(audioProcessor.apvts, entry.parameterID, controlGroup.slider());
}

void KestavonAudioProcessorEditor::setUpCaption(juce::Label& caption, const char* text)
{
    caption.setText(text, juce::dontSendNotification);
    caption.setInterceptsMouseClicks(false, false);
    caption.setJustificationType(juce::Justification::centred);
    caption.setColour(juce::Label::textColourId, backgroundColour);
    addAndMakeVisible(caption);
}

void KestavonAudioProcessorEditor::setUpControl(const ControlEntry& entry, ControlGroup& controlGroup)
{
    switch (entry.kind)
    {
        case ControlKind::Knob:
        {
            // std::get throws bad_variant_access if this row's kind differs from the one create
            // used; both come from the same catalogue row.
            auto& knob = std::get<KnobSlider>(controlGroup.control);
            knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
            setKnobColours(knob);
            if (entry.logarithmic)
                knob.setLogarithmic(1);
            knob.setLookAndFeel(&otherLookAndFeel);
            if (entry.componentName != nullptr)
                knob.setName(entry.componentName);
            // Rows flagged shownByRateRule are not added here; the rate rule makes whichever rate
            // knob fits the tempo mode a child.
            if (!entry.shownByRateRule)
                addAndMakeVisible(knob);
            attach(entry, controlGroup);
            knob.setHelpText(entry.helpText);
            // After the attachment, which gives the knob its parameter's range (and skew).
            if (entry.skewMidPoint > 0.0f)
                knob.setSkewFactorFromMidPoint(entry.skewMidPoint);
            break;
        }

        case ControlKind::RateKnob:
        {
            auto& knob = std::get<RateKnob>(controlGroup.control);
            setKnobColours(knob);
            knob.setLookAndFeel(&otherLookAndFeel);
            attach(entry, controlGroup);
            knob.setHelpText(entry.helpText);
            // Works while later rows are still unset, because the constructor created every
            // control, so group() finds both rate knobs.
            showLfoRateKnobForTempoMode();
            break;
        }

        case ControlKind::LfoShapeKnob:
        {
            auto& knob = std::get<LFOKnobSlider>(controlGroup.control);
            knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
            addAndMakeVisible(knob);
            attach(entry, controlGroup);
            knob.setHelpText(entry.helpText);
            break;
        }

        case ControlKind::Lever:
        case ControlKind::ModeLever:
        {
            // One body serves both lever classes; each is bound through its own attachToParameter
            // and also through a SliderAttachment via attach.
            auto setUpLever = [&](auto& lever) {
                addAndMakeVisible(lever);
                lever.attachToParameter(audioProcessor.apvts, entry.parameterID);
                attach(entry, controlGroup);
                lever.setHelpText(entry.helpText);
            };
            if (entry.kind == ControlKind::ModeLever)
            {
                setUpLever(std::get<ModeButton>(controlGroup.control));
            }
            else
            {
                auto& lever = std::get<PanButton>(controlGroup.control);
                setUpLever(lever);
                // Items are set only when the row gives a first item, and lampHidden turns the
                // lamp off only for such rows.
                if (entry.leverItems[0] != nullptr)
                {
                    lever.setItems({ entry.leverItems[0], entry.leverItems[1] });
                    lever.setLampVisible(entry.lampHidden ? 0 : 1);
                }
            }
            break;
        }
    }

    // A row without a caption leaves its label unset and never added, though findCaption still
    // returns it.
    if (entry.caption != nullptr)
        setUpCaption(controlGroup.caption, entry.caption);

    // Runs after setUpCaption, so the PHASE or AMP wording overwrites the catalogue caption of
    // LFODEST_4.
    if (std::strcmp(entry.parameterID, fourthLfoDestinationID) == 0)
        applyLfoDestinationWording();
}

void KestavonAudioProcessorEditor::showLfoRateKnobForTempoMode()
{
    // A missing LFO_BPM parameter yields null and counts as free-running, so the free-rate knob is
    // shown.
    const auto* tempoMode = audioProcessor.apvts.getRawParameterValue(lfoTempoModeID);
    showLfoRateKnobFor(tempoMode != nullptr && tempoMode->load() != 0.0f);
}

void KestavonAudioProcessorEditor::showLfoRateKnobFor(bool tempoSynced)
{
    juce::Component& syncRate = getLfoSyncRateKnob();
    juce::Component& freeRate = getLfoFreeRateKnob();
    showLfoRateKnob(*this, tempoSynced ? syncRate : freeRate, tempoSynced ? freeRate : syncRate);
}

void KestavonAudioProcessorEditor::applyLfoDestinationWording()
{
    const auto* select = audioProcessor.apvts.getRawParameterValue(lfoDestinationSelectID);
    // Only a present parameter at exactly 0 means amplitude, so a missing one gets PHASE; a value
    // of 1 gives amplitude false, and true is passed as phase.
    const bool amplitude = select != nullptr && select->load() == 0.0f;
    nameFourthLfoDestination(&getLfoDestinationKnob(), &getLfoDestinationCaption(), !amplitude);
}

void KestavonAudioProcessorEditor::refreshPresetButton()
{
    presetButton.setText(audioProcessor.getPresetName());
    presetButton.setPresetKind(audioProcessor.getPresetType());
    repaint();
}

KestavonAudioProcessorEditor::ControlGroup& KestavonAudioProcessorEditor::group(const char* parameterID)
{
    // An unknown ID gives -1 and trips the assertion.
    const int index = kestavon::editor::findControl(parameterID);
    jassert(index >= 0);
    return controls[static_cast<size_t>(index)];
}

juce::Slider* KestavonAudioProcessorEditor::findControl(const juce::String& parameterID)
{
    const int index = kestavon::editor::findControl(parameterID.toRawUTF8());
    return index >= 0 ? &controls[static_cast<size_t>(index)].slider() : nullptr;
}

juce::Label* KestavonAudioProcessorEditor::findCaption(const juce::String& parameterID)
{
    const int index = kestavon::editor::findControl(parameterID.toRawUTF8());
    return index >= 0 ? &controls[static_cast<size_t>(index)].caption : nullptr;
}

KnobSlider& KestavonAudioProcessorEditor::getLfoFreeRateKnob()
{
    // std::get throws if the LFO_3 row was created as another kind.
    return std::get<KnobSlider>(group(freeRateID).control);
}

RateKnob& KestavonAudioProcessorEditor::getLfoSyncRateKnob()
{
    return std::get<RateKnob>(group(syncRateID).control);
}

KnobSlider& KestavonAudioProcessorEditor::getLfoDestinationKnob()
{
    return std::get<KnobSlider>(group(fourthLfoDestinationID).control);
}

juce::Label& KestavonAudioProcessorEditor::getLfoDestinationCaption()
{
    return group(fourthLfoDestinationID).caption;
}

//==============================================================================
// Overlays and header buttons. Each overlay closes itself: it clears the header buttons' open
// marks and has the editor remove it.

void KestavonAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    // Each button gets its open mark before its overlay shows; closeEditorOverlay clears it when
    // the overlay closes.
    if (button == &presetButton)
    {
        presetButton.markMenuOpen();
        showLoadDialog();
    }
    else if (button == &saveButton)
    {
        saveButton.markMenuOpen();
        showSaveDialog();
    }
    else if (button == &settingsButton)
    {
        settingsButton.markMenuOpen();
        showSettingsMenu();
    }
    else if (button == &aboutButton)
    {
        aboutButton.markMenuOpen();
        showAboutScreen();
    }
}

// The dialog is added first, then given a fresh preset list and its links before showBrowser and
// placeDialog; LoadDialog and SaveNewDialog share these steps.
template <typename Dialog>
void KestavonAudioProcessorEditor::showPresetDialog(Dialog& dialog)
{
    addAndMakeVisible(dialog);
    dialog.setPresetList(audioProcessor.buildPresetList());
    dialog.setProcessor(&audioProcessor);
    dialog.setEditor(this);
    dialog.setPresetButton(&presetButton);
    dialog.showBrowser();
    placeDialog(dialog);
    dialog.setHelpLabel(&helpLabel);
}

void KestavonAudioProcessorEditor::showLoadDialog() { showPresetDialog(loadDialog); }

void KestavonAudioProcessorEditor::showSaveDialog() { showPresetDialog(saveDialog); }

void KestavonAudioProcessorEditor::showSettingsMenu()
{
    // Re-adding puts the overlay on top even if it never left.
    removeChildComponent(&settingsOverlay);
    addAndMakeVisible(settingsOverlay);
    settingsOverlay.setEditor(this);
    settingsOverlay.setProcessor(&audioProcessor);
    // The overlay gets the same knob and caption objects the LFO rules use, so its selectors
    // change the window's controls directly.
    settingsOverlay.setLfoDestinationControls(&getLfoDestinationKnob(), &getLfoDestinationCaption());
    settingsOverlay.setLfoRateKnobs(&getLfoFreeRateKnob(), &getLfoSyncRateKnob());
    settingsOverlay.setHelpLabel(&helpLabel);
}

void KestavonAudioProcessorEditor::showAboutScreen()
{
    // Removing and re-adding lifts the About screen above every other child.
    removeChildComponent(&aboutScreen);
    addAndMakeVisible(aboutScreen);
    aboutScreen.setHelpLabel(&helpLabel);
}

void KestavonAudioProcessorEditor::showOscilloscope()
{
    removeChildComponent(&oscilloscope);
    // The processor is set before adding, since setProcessor builds the scope's knobs and their
    // attachments.
    oscilloscope.setProcessor(&audioProcessor);
    addAndMakeVisible(oscilloscope);
    oscilloscope.setHelpLabel(&helpLabel);
}
