#pragma once

#include <JuceHeader.h>

#include "ColourTheme.h"

// The editor's look and feel: labels, combo boxes and slider text boxes in the theme font at an
// adjustable height, text boxes edited in theme colours and placed at the top of their slider, and
// a plain ring-and-pointer rotary slider. The editor, the settings overlay and the oscilloscope
// view each own one and hand it to their child controls.
class OtherLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OtherLookAndFeel();

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Font getLabelFont(juce::Label& label) override;

    // Height in pixels of the label and combo-box fonts; the owner rescales it on every layout.
    float fontHeight = 18.0f;

private:
    ColourTheme* theme;
};
