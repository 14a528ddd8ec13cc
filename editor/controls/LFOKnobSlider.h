#pragma once

#include "ControlSupport.h"

// The LFO shape knob: one base image per shape (each with its own pointer position) under a common
// top, and the shape's name below.
class LFOKnobSlider : public HelpSlider
{
public:
    LFOKnobSlider();
    ~LFOKnobSlider() override;

    void paint(juce::Graphics& g) override;

private:
    juce::StringArray shapeNames;
    int shapeIndex = 0;
    juce::Image baseImage, topImage;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LFOKnobSlider)
};
