#pragma once

#include <JuceHeader.h>

#include "ColourTheme.h"
#include "LookAndFeel.h"
#include "controls/KnobSlider.h"

#include <array>
#include <memory>

class KestavonAudioProcessor;

// The oscilloscope: the synthesized signal as a green trace on a dark-green screen, with dashed
// markers for the trigger level and position, above a plate with the H SCALE, V SCALE,
// TRIG LEVEL and TRIG POS knobs. It repaints every 16 ms; each paint takes the newest frame the
// audio thread has published and draws only that one, so it never shows a frame being written.
// Sizes are in units of width / 428 (the design size is 428 x 260, the screen the top 137).
class Oscilloscope : public juce::Component,
                     public juce::Timer
{
public:
    Oscilloscope();
    ~Oscilloscope() override;

    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // (Re)binds the four knobs; the editor may call it again whenever it re-adds the view.
    void setProcessor(KestavonAudioProcessor* processor);
    void buildScopeControls();
    void setHelpLabel(juce::Label* label);

    // The knobs in the order H SCALE, V SCALE, TRIG LEVEL, TRIG POS.
    static constexpr int numControls = 4;
    KnobSlider& getKnob(int control) { return controls[static_cast<size_t>(control)].knob; }
    juce::Label& getCaption(int control) { return controls[static_cast<size_t>(control)].caption; }

private:
    struct ScopeControl
    {
        juce::Label caption;
        KnobSlider knob;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void drawTrace(juce::Graphics& g, float unit, float centreY, float sampleRate, int triggerOffset);

    KestavonAudioProcessor* audioProcessor = nullptr;
    OtherLookAndFeel otherLookAndFeel; // outlives the knobs that use it
    std::array<ScopeControl, numControls> controls;
    juce::Font themeFont;
    juce::Label* helpLabel = nullptr;
    juce::Colour backgroundColour, panelColourD;
    const juce::Colour screenColour { 0, 64, 0 };
    const juce::Colour markerColour { 0, 196, 0 };
    const juce::Colour traceColour { 0, 255, 0 };
    juce::Image dotImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Oscilloscope)
};
