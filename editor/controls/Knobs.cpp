/*
 * Image knobs. ImageKnob turns its base image about the centre of the control's bottom square, by
 * an angle its subclass's travel fraction sets between the rotary start and end angles, then lays
 * the unturned top over it. KnobSlider gives that fraction linearly with the slider's skew, or
 * logarithmically when flagged. RateKnob gives it linearly and writes the current step's name
 * above the knob. The LFO shape knob draws unrotated, picking one base image per shape from a
 * table, with the shape name below.
 */
#include "KnobSlider.h"
#include "LFOKnobSlider.h"
#include "RateKnob.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
// Colours the slider's text-box editor inherits while a value is typed in.
void setTextEditingColours(juce::Slider& slider)
{
    const auto* theme = ColourTheme::getInstance();
    slider.setColour(juce::TextEditor::highlightColourId, theme->getBackgroundColour());
    slider.setColour(juce::TextEditor::highlightedTextColourId, theme->getTextColour());
    slider.setColour(juce::CaretComponent::caretColourId, theme->getTextColour());
}

// An empty or reversed range gives 0 rather than dividing by zero or by a negative span; value 5
// in 0..10 gives 0.5.
double linearFraction(double value, double lo, double hi) { return hi > lo ? (value - lo) / (hi - lo) : 0.0; }
} // namespace

ImageKnob::ImageKnob() { setTextEditingColours(*this); }

float ImageKnob::getPointerAngle() const
{
    // Fraction 0.25 between angles -2.4 and 2.4 gives -2.4 + 0.25 * 4.8 = -1.2 radians.
    const auto rotary = getRotaryParameters();
    return rotary.startAngleRadians
           + (float) getTravelFraction() * (rotary.endAngleRadians - rotary.startAngleRadians);
}

void ImageKnob::paint(juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto r = juce::jmin(w / 2.0f, h / 2.0f);
    // The pivot is the centre of the bottom w x w square: for a 60 x 100 control it is (30, 70), r
    // is 30 and the box is (0, 40, 60, 60).
    const juce::Point<float> pivot(w / 2.0f, h - w / 2.0f);
    const juce::Rectangle<float> box(pivot.x - r, pivot.y - r, 2.0f * r, 2.0f * r);

    // The saved state confines the rotation to the base image; the top is drawn after
    // restoreState, unturned.
    g.saveState();
    g.addTransform(juce::AffineTransform::rotation(getPointerAngle(), pivot.x, pivot.y));
    baseImage = isHovered == 1
                    ? controlImage(BinaryData::dovrin_knob_base_light_01_png, BinaryData::dovrin_knob_base_light_01_pngSize)
                    : controlImage(BinaryData::dovrin_knob_base_01_png, BinaryData::dovrin_knob_base_01_pngSize);
    drawImageInto(g, baseImage, box);
    g.restoreState();

    drawImageInto(g, controlImage(BinaryData::dovrin_knob_top_01_png, BinaryData::dovrin_knob_top_01_pngSize), box);
}

KnobSlider::KnobSlider() = default;
KnobSlider::~KnobSlider() = default;

double KnobSlider::getTravelFraction() const
{
    // For a logarithmic knob over 20..20000, value 632.5 gives ln 31.6 / ln 1000, about 0.5: the
    // geometric middle of the range sits at half travel.
    const auto value = getValue();
    const auto lo = getMinimum();
    const auto hi = getMaximum();

    // The logarithm needs a positive range as well as a positive value; otherwise the skew applies.
    if (logarithmic == 1 && value > 0.0 && lo > 0.0 && hi > lo)
        return (std::log(value) - std::log(lo)) / (std::log(hi) - std::log(lo));

    // The linear fraction raised to the skew: 0.25 with skew 0.5 gives 0.5.
    return std::pow(linearFraction(value, lo, hi), getSkewFactor());
}

RateKnob::RateKnob()
    : stepNames({ "32 bars", "16 bars", "8 bars", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16",
                  "1/32", "1/64", "1/128", "1/256" }),
      font(getThemeFont())
{
    setSliderStyle(RotaryVerticalDrag);
    // The step shown is stored on every value change rather than read during paint; a fractional
    // value is truncated toward zero.
    onValueChange = [this] {
        stepIndex = (int) getValue();
        repaint();
    };
}

RateKnob::~RateKnob() = default;

double RateKnob::getTravelFraction() const { return linearFraction(getValue(), getMinimum(), getMaximum()); }

void RateKnob::paint(juce::Graphics& g)
{
    ImageKnob::paint(g);

    // No colour is chosen: the name takes the colour the paint starts with.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The font height works out to w * 0.225 (14.4 at width 64); the name sits in the band from 5%
    // to 30% of the height, above the knob's square.
    drawCentredText(g, font, (w * 0.015625f) * 14.4f, stepNames[stepIndex], { 0.0f, h * 0.05f, w, h * 0.25f });
}

namespace
{
#define KESTAVON_SHAPE_IMAGES(n)                                                                             \
    { { BinaryData::dovrin_lfo_knob_base_##n##_png, BinaryData::dovrin_lfo_knob_base_##n##_pngSize },        \
      { BinaryData::dovrin_lfo_knob_base_light_##n##_png, BinaryData::dovrin_lfo_knob_base_light_##n##_pngSize } }

// Per shape: the base image and the base image while hovered.
const EmbeddedImage shapeImages[8][2] = {
    KESTAVON_SHAPE_IMAGES(0), KESTAVON_SHAPE_IMAGES(1), KESTAVON_SHAPE_IMAGES(2), KESTAVON_SHAPE_IMAGES(3),
    KESTAVON_SHAPE_IMAGES(4), KESTAVON_SHAPE_IMAGES(5), KESTAVON_SHAPE_IMAGES(6), KESTAVON_SHAPE_IMAGES(7),
};
#undef KESTAVON_SHAPE_IMAGES
} // namespace

LFOKnobSlider::LFOKnobSlider()
    : shapeNames({ "TRI", "SAW", "SAW-1", "RAMP", "RAMP-1", "SQUARE", "SINE", "S & H" }), font(getThemeFont())
{
    setTextBoxStyle(NoTextBox, false, 0, 0);
}

LFOKnobSlider::~LFOKnobSlider() = default;

void LFOKnobSlider::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    // The knob has no value-change handler: every paint reads the value.
    shapeIndex = (int) getValue();

    topImage = controlImage(BinaryData::dovrin_lfo_knob_top_only_png, BinaryData::dovrin_lfo_knob_top_only_pngSize);
    if (shapeIndex >= 0 && shapeIndex < 8)
    {
        // Column 1 is the hovered image; an index outside 0..7 keeps the base image an earlier
        // paint loaded.
        baseImage = shapeImages[shapeIndex][isHovered == 1 ? 1 : 0].load();
    }

    drawCentredText(g, font, w * 0.225f, shapeNames[shapeIndex], { 0.0f, h * 0.72f, w, h * 0.25f });

    // Centred in the top w x w square, unrotated: each shape's base image carries its own pointer.
    const auto s = w * 0.9375f;
    // At width 64 the image side s is 60, so the box is inset by 2 on each side of the top square:
    // (2, 2, 60, 60).
    const juce::Rectangle<float> box(bounds.getX() + w / 2.0f - s / 2.0f, bounds.getY() + w / 2.0f - s / 2.0f, s, s);
    drawImageInto(g, baseImage, box);
    drawImageInto(g, topImage, box);
}
