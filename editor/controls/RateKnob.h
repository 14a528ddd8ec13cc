#pragma once

#include "KnobSlider.h"

// The tempo-synced LFO rate knob: 14 named steps from "32 bars" to "1/256", the step's name drawn
// above the knob.
class RateKnob : public ImageKnob
{
public:
    RateKnob();
    ~RateKnob() override;

    void paint(juce::Graphics& g) override;
    // The knob draws its own step name, so the base slider's text box is never laid out.
    void resized() override {}

    double getTravelFraction() const override;
    int getStepIndex() const noexcept { return stepIndex; }

private:
    int stepIndex = 0;
    juce::StringArray stepNames;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RateKnob)
};
