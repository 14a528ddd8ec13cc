#pragma once

#include "ControlSupport.h"

// A rotary slider drawn from the knob images: the base with its pointer turns about the knob's
// centre, the top with the fixed highlights does not. The knob sits in the bottom square of a
// control taller than wide, leaving the top for the text box.
class ImageKnob : public HelpSlider
{
public:
    void paint(juce::Graphics& g) override;

    // Fraction of the rotary travel shown for the current value.
    virtual double getTravelFraction() const = 0;
    // The angle the base image is turned by, in radians.
    float getPointerAngle() const;

protected:
    ImageKnob();

    juce::Image baseImage;
};

// The image knob of most continuous parameters.
class KnobSlider : public ImageKnob
{
public:
    KnobSlider();
    ~KnobSlider() override;

    // 1: the pointer follows the logarithm of the value (the filter cutoffs).
    void setLogarithmic(int flag) { logarithmic = flag; }

    double getTravelFraction() const override;

private:
    int logarithmic = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobSlider)
};
