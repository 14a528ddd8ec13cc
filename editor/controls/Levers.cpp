/*
 * Switch levers. The Lever base turns a press or drag into a position through its subclass's
 * positionAt. It sends the parameter the matching normalised value inside a gesture opened on
 * mouse down and closed on mouse up, then moves its own slider value to match. Painting lays the
 * base, the position's lever image and any subclass overlay over the control's bottom square.
 * ModeButton has three positions; PanButton has two, plus a lamp that can be shown.
 */
#include "ModeButton.h"
#include "PanButton.h"

#include "BinaryData.h"

Lever::Lever(int positions, juce::StringArray positionNames)
    : items(std::move(positionNames)), font(getThemeFont()), numPositions(positions)
{
    // Integer steps from 0 to positions - 1, so for three positions the value is 0, 1 or 2 and
    // position mirrors it exactly.
    setRange(0.0, (double) (positions - 1), 1.0);
    setValue(0.0, juce::sendNotificationAsync);
    setSliderStyle(LinearVertical);
    // Follows the parameter when it changes elsewhere (automation, presets, the attachment's echo).
    onValueChange = [this] {
        position = (int) getValue();
        repaint();
    };
}

Lever::~Lever() = default;

void Lever::mouseDown(const juce::MouseEvent& e)
{
    // The gesture opens first so the value a press sends falls inside it; handing the press to
    // mouseDrag moves the lever at once to the spot clicked.
    beginGesture();
    mouseDrag(e);
}

void Lever::mouseDrag(const juce::MouseEvent& e)
{
    const auto p = positionAt(e.y);
    // Staying in the same position sends nothing, so dragging within one zone makes no parameter
    // calls.
    if (p == position)
        return;

    position = p;
    repaint();
    sendNormalisedValue(normalisedValueOf(p));
    // Whether or not the attachment has already moved the slider, it now agrees with the lever
    // and has nothing left to send.
    setValue((double) p, juce::sendNotificationAsync);
    repaint();
}

void Lever::mouseUp(const juce::MouseEvent&) { endGesture(); }

void Lever::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const juce::Rectangle<float> square(bounds.getX(), bounds.getY() + h - w, w, w);

    baseImage = isHovered == 1
                    ? controlImage(BinaryData::dovrin_lever_base_light_01_png, BinaryData::dovrin_lever_base_light_01_pngSize)
                    : controlImage(BinaryData::dovrin_lever_base_01_png, BinaryData::dovrin_lever_base_01_pngSize);
    drawImageInto(g, baseImage, square);

    // Outside the range the images of the last valid position stay.
    if (position >= 0 && position < numPositions)
        loadPositionImages(position);

    // No colour is chosen: the name takes the colour the paint starts with.
    drawCentredText(g, font, w * 0.225f, items[position], { 0.0f, h * 0.05f, w, h * 0.25f });

    drawImageInto(g, leverImage, square);
    paintOverLever(g, square);
}

ModeButton::ModeButton() : Lever(3, { "POLY", "MONO", "LEGATO" }) {}
ModeButton::~ModeButton() = default;

int ModeButton::positionAt(int y) const
{
    const auto w = getWidth();
    const auto leverTop = getHeight() - w;
    // For a 60 x 100 control the lever top is 40, so y < 60 (top zone included) gives 2, y < 80
    // gives 1, and anything lower gives 0.
    if (y < leverTop + w / 3)
        return 2;
    if (y < leverTop + (2 * w) / 3)
        return 1;
    return 0;
}

void ModeButton::loadPositionImages(int p)
{
    switch (p)
    {
        case 0: leverImage = controlImage(BinaryData::dovrin_lever_down_01_png, BinaryData::dovrin_lever_down_01_pngSize); break;
        case 1: leverImage = controlImage(BinaryData::dovrin_lever_middle_01_png, BinaryData::dovrin_lever_middle_01_pngSize); break;
        default: leverImage = controlImage(BinaryData::dovrin_lever_up_01_png, BinaryData::dovrin_lever_up_01_pngSize); break;
    }
}

PanButton::PanButton() : Lever(2, { "OFF", "ON" }) {}
PanButton::~PanButton() = default;

void PanButton::setLampVisible(int flag)
{
    // Only 0 and 1 are taken; any other flag leaves the lamp as it is, without a repaint.
    if (flag != 0 && flag != 1)
        return;
    lampVisible = flag;
    repaint();
}

// Above the middle of the lever square means ON: for a 60 x 100 control, y < 70 gives 1.
int PanButton::positionAt(int y) const { return y < getHeight() - getWidth() / 2 ? 1 : 0; }

void PanButton::loadPositionImages(int p)
{
    if (p == 1)
    {
        leverImage = controlImage(BinaryData::dovrin_lever_up_01_png, BinaryData::dovrin_lever_up_01_pngSize);
        lampImage = controlImage(BinaryData::dovrin_lever_on_01_png, BinaryData::dovrin_lever_on_01_pngSize);
    }
    else
    {
        leverImage = controlImage(BinaryData::dovrin_lever_down_01_png, BinaryData::dovrin_lever_down_01_pngSize);
        lampImage = controlImage(BinaryData::dovrin_lever_off_01_png, BinaryData::dovrin_lever_off_01_pngSize);
    }
}

void PanButton::paintOverLever(juce::Graphics& g, juce::Rectangle<float> square)
{
    if (lampVisible == 1)
        drawImageInto(g, lampImage, square);
}
