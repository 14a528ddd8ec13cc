#include "LookAndFeel.h"

OtherLookAndFeel::OtherLookAndFeel() : theme(ColourTheme::getInstance()) {}

void OtherLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider&)
{
    // One unit is a sixty-fourth of the width, so the ring and pointer scale with the slider.
    const auto s = (float) (width * 0.015625);
    const auto r = juce::jmin((float) width * 0.5f, (float) height * 0.5f);
    // Both centre coordinates use half the width: the ring sits in the top square of a tall slider.
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) width * 0.5f;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour(theme->getBackgroundColour());

    const auto diameter = juce::jmax(0.0f, 2.0f * r - 8.0f * s);
    g.drawEllipse(cx - r + 4.0f * s, cy - r + 4.0f * s, diameter, diameter, 8.0f * s);

    juce::Path pointer;
    pointer.addRectangle(-2.0f * s, 4.0f * s - r, 4.0f * s, juce::jmax(0.0f, r - 6.0f * s));
    g.fillPath(pointer, juce::AffineTransform::rotation(angle).translated(cx, cy));
}

juce::Label* OtherLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The version-2 text box: a plain label without the version-4 outline.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox(slider);
    label->setColour(juce::Label::outlineWhenEditingColourId, theme->getBackgroundColour());
    label->setColour(juce::Label::backgroundWhenEditingColourId, theme->getBackgroundColour());
    return label;
}

juce::Slider::SliderLayout OtherLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, width, height };
    layout.textBoxBounds = { 0, (int) (height * 0.05), width, (int) ((float) height * 0.25f) };
    return layout;
}

juce::Font OtherLookAndFeel::getComboBoxFont(juce::ComboBox&) { return getThemeFont().withHeight(fontHeight); }

juce::Font OtherLookAndFeel::getLabelFont(juce::Label&) { return getThemeFont().withHeight(fontHeight); }
