#pragma once

#include <JuceHeader.h>

#include "AboutScreen.h"
#include "ColourTheme.h"
#include "ControlCatalogue.h"
#include "LookAndFeel.h"
#include "ScopeView.h"
#include "SettingsOverlay.h"
#include "StateReplacementFollower.h"
#include "controls/ImageMenuButton.h"
#include "controls/KnobSlider.h"
#include "controls/LFOKnobSlider.h"
#include "controls/MenuButton.h"
#include "controls/ModeButton.h"
#include "controls/PanButton.h"
#include "controls/RateKnob.h"
#include "presets/LoadDialog.h"
#include "presets/SaveNewDialog.h"

#include <array>
#include <memory>
#include <variant>

class KestavonAudioProcessor;

// The plug-in's window: five panel columns of knobs and levers on painted plates, a header with
// the logo, the preset name and three buttons, an oscilloscope, and a help line at the bottom
// that explains whatever control the mouse is over. It is drawn on one 1056 x 926 design and
// scaled with the window's width; the width is kept by the processor so that a reopened window
// comes back at the same size. Every parameter control is one row of controlCatalogue.
class KestavonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Button::Listener
{
public:
    explicit KestavonAudioProcessorEditor(KestavonAudioProcessor& p);
    ~KestavonAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // Shows the processor's current preset name and kind on the preset-name button.
    void refreshPresetButton();

    void showLoadDialog();
    void showSaveDialog();
    void showSettingsMenu();
    void showAboutScreen();
    void showOscilloscope();

    // The parameter control bound to an ID of controlCatalogue, and its caption (also for the
    // two controls without one, whose label is never shown). An ID outside the catalogue is a
    // programming error and gives null.
    juce::Slider* findControl(const juce::String& parameterID);
    juce::Label* findCaption(const juce::String& parameterID);

    // The controls the settings overlay swaps and relabels.
    KnobSlider& getLfoFreeRateKnob();
    RateKnob& getLfoSyncRateKnob();
    KnobSlider& getLfoDestinationKnob();
    juce::Label& getLfoDestinationCaption();

    // Reached by the overlays, which clear the buttons' open marks when they close.
    juce::Label helpLabel;
    ImageMenuButton saveButton;
    ImageMenuButton settingsButton;
    ImageMenuButton aboutButton;
    MenuButton presetButton;

private:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // One row of the catalogue: its control, its caption and the attachment that binds the
    // control to its parameter, declared so that the attachment goes before its control.
    struct ControlGroup
    {
        std::variant<std::monostate, KnobSlider, RateKnob, LFOKnobSlider, PanButton, ModeButton> control;
        juce::Label caption;
        std::unique_ptr<Attachment> attachment;

        void create(kestavon::editor::ControlKind kind);
        juce::Slider& slider();

        // Calls function with the control as its own class.
        template <typename Function>
        void visit(Function&& function)
        {
            std::visit([&function](auto& c) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(c)>, std::monostate>)
                    function(c);
            }, control);
        }
    };

    void startGUI();
    void initialiseComponents();
    void setUpControl(const kestavon::editor::ControlEntry& entry, ControlGroup& group);
    void setUpCaption(juce::Label& caption, const char* text);
    void setKnobColours(juce::Slider& knob);
    void attach(const kestavon::editor::ControlEntry& entry, ControlGroup& group);
    // The LFO rules at opening, from the parameter tree's values.
    void showLfoRateKnobForTempoMode();
    void applyLfoDestinationWording();
    void showLfoRateKnobFor(bool tempoSynced);
    void followLfoSettings();
    void followCurrentPreset();
    void placeDialog(juce::Component& dialog);
    template <typename Dialog>
    void showPresetDialog(Dialog& dialog);
    void paintPanel(juce::Graphics& g, int index, float scale);
    ControlGroup& group(const char* parameterID);

    ColourTheme* theme = nullptr;
    juce::Colour backgroundColour;
    juce::Colour textColour;
    juce::Colour panelColourD, panelColourA, panelColourB, panelColourC;

    KestavonAudioProcessor& audioProcessor;

    juce::Image dotImage;
    juce::Image lfoKnobTopImage;
    juce::Font themeFont;

    OtherLookAndFeel otherLookAndFeel; // outlives the controls that use it
    std::array<ControlGroup, kestavon::editor::numControls> controls;

    OverlayScreen settingsOverlay;
    AboutScreen aboutScreen;
    Oscilloscope oscilloscope;
    LoadDialog loadDialog;
    SaveNewDialog saveDialog;

    // Keep the rate knob and the fourth destination's caption in step with LFO_BPM and
    // LFO_SELECT, and the preset-name button and an open preset dialog with the current preset
    // and folder; declared last so that they stop before anything they touch goes.
    std::unique_ptr<juce::ParameterAttachment> lfoTempoModeFollower;
    std::unique_ptr<juce::ParameterAttachment> lfoDestinationFollower;
    std::unique_ptr<kestavon::editor::StateReplacementFollower> currentPresetFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestavonAudioProcessorEditor)
};
