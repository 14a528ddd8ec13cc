#pragma once

#include <JuceHeader.h>

#include "ColourTheme.h"
#include "LookAndFeel.h"
#include "controls/KnobSlider.h"
#include "controls/MenuButton.h"
#include "controls/SelectButton.h"

#include <array>
#include <memory>

class KestavonAudioProcessor;

// The settings menu: the parameters that have no control on the main panel, as arrow selectors
// and knobs on a panel over the dimmed window. Every control is bound to its parameter through
// a slider attachment; the overlay keeps no setting of its own. The editor owns it for its whole
// life and makes it a child only while it is open; its rows are rebuilt at every opening.
//
// Two selectors also act on the editor behind it: LFO_BPM chooses which of the editor's two LFO
// rate knobs is shown, and LFO_SELECT names the editor's fourth LFO destination knob. The
// bindings stay after DONE, so changes from a preset load or the host keep doing this while the
// overlay is closed. (The editor follows both parameters itself as well, from its opening on;
// the overlay adds that the knob shown sits directly behind it while it is open.)
class OverlayScreen : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Slider::Listener
{
public:
    OverlayScreen();
    ~OverlayScreen() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    // Called by the editor at every opening, in this order, once the overlay is its front-most
    // child. The editor is the component whose children the rate knobs are.
    void setEditor(juce::Component* editorWindow);
    void setProcessor(KestavonAudioProcessor* newProcessor); // (re)builds every row
    void setLfoDestinationControls(KnobSlider* knob, juce::Label* caption);
    void setLfoRateKnobs(juce::Component* freeRate, juce::Component* syncRate);
    void setHelpLabel(juce::Label* label);

    // Shows the editor's tempo-division rate knob while LFO_BPM is not 0, else its free-rate
    // knob, directly behind the overlay.
    void updateLfoRateVisibility();

    // The controls and captions by parameter ID; null for IDs the overlay does not show.
    SelectButton* findSelector(const juce::String& parameterID);
    KnobSlider* findKnob(const juce::String& parameterID);
    juce::Label* findCaption(const juce::String& parameterID);

    static constexpr int numSelectorRows = 12;
    static constexpr int numKnobRows = 3;

private:
    struct SelectorRow
    {
        SelectButton selector;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::Label caption;
        juce::StringArray items;
    };

    struct KnobRow
    {
        juce::Label caption;
        KnobSlider knob;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void buildSelectorRow(int row);
    void buildKnobRow(int row);
    void setUpCaption(juce::Label& caption, const juce::String& text);
    void showLfoAmpRowFor(bool phase);
    SelectorRow& selectorRow(const char* parameterID);

    KestavonAudioProcessor* processor = nullptr;
    OtherLookAndFeel lookAndFeel; // outlives the knobs that use it
    juce::Component* editor = nullptr;
    std::array<SelectorRow, numSelectorRows> selectorRows;
    std::array<KnobRow, numKnobRows> knobRows;
    MenuButton doneButton;
    ColourTheme* theme = nullptr;
    juce::Font themeFont;
    KnobSlider* lfoDestKnob = nullptr;
    juce::Label* lfoDestCaption = nullptr;
    juce::Label* helpLabel = nullptr;
    juce::Component* freeRateKnob = nullptr;
    juce::Component* syncRateKnob = nullptr;
    juce::Colour backgroundColour;
    juce::Colour panelColourC;
    juce::Image dotImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayScreen)
};
