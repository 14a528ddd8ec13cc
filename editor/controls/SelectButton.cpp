/*
 * A left/right selector built on a slider whose value is the index of the item shown. The mouse
 * position decides which half is armed (arrowSide), a press steps `index` locally and opens a host
 * gesture, and the release sends the new normalised value, closes the gesture and moves the slider
 * itself. Changes made elsewhere come back through onValueChange, which overwrites `index`. paint,
 * getArrowArea and getTextArea all derive their geometry from getKeyShape, so the pressed state
 * moves the key, the arrow and the text together.
 */
#include "SelectButton.h"

#include "BinaryData.h"

#include <cstdio>

SelectButton::SelectButton() : HoverHelp(static_cast<juce::Component&>(*this)), theme(ColourTheme::getInstance()), font(getThemeFont())
{
    colours.background = theme->getBackgroundColour();
    colours.dark = theme->getDarkColour();
    colours.keyTop = juce::Colour(243, 243, 243);

    setSliderStyle(LinearVertical);
    currentText.clear();
    // Follows the parameter when it changes elsewhere: automation, presets, the attachment's first
    // update.
    onValueChange = [this] {
        // Truncates the slider value to an item index, so 2.0 gives item 2.
        index = (int) getValue();
        repaint();
    };
}

SelectButton::~SelectButton() = default;

void SelectButton::setItems(juce::StringArray names)
{
    items = std::move(names);
    // Floored at 0 so an empty list still gives a valid divisor guard; three names give maxIndex
    // 2.
    maxIndex = juce::jmax(0, items.size() - 1);
}

// With a width of 100, x = 49 arms the left arrow (1) and x = 50 the right one (2).
void SelectButton::followMouse(const juce::MouseEvent& e) { arrowSide = e.x < getWidth() / 2 ? 1 : 2; }

void SelectButton::mouseMove(const juce::MouseEvent& e)
{
    followMouse(e);
    repaint();
}

void SelectButton::mouseEnter(const juce::MouseEvent& e)
{
    followMouse(e);
    showHelpText();
    repaint();
}

void SelectButton::mouseExit(const juce::MouseEvent&)
{
    showDefaultHelpText();
    arrowSide = 0;
    repaint();
}

void SelectButton::mouseDown(const juce::MouseEvent&)
{
    // A step that would leave the item list wraps to its other end, also from an index the list
    // does not reach (items and parameter range briefly disagreeing).
    if (arrowSide == 1)
    {
        // With maxIndex 2, stepping left from 0 gives -1, which wraps to 2.
        --index;
        if (index < 0 || index > maxIndex)
            index = maxIndex;
    }
    else if (arrowSide == 2)
    {
        ++index;
        if (index > maxIndex || index < 0)
            index = 0;
    }

    // Read by getKeyShape, so the key is drawn pressed until mouseUp clears it.
    isPressed = 1;
    repaint();
    // The gesture opens on press, but the value is only sent on release, inside the same gesture.
    beginGesture();
}

void SelectButton::mouseUp(const juce::MouseEvent&)
{
    // Item 1 of three (maxIndex 2) sends 0.5; a list of one item or none always sends 0.
    sendNormalisedValue(maxIndex > 0 ? (float) ((double) index / (double) maxIndex) : 0.0f);
    endGesture();

    if (index >= 0 && index <= maxIndex)
    {
        std::fputs("setButtonState\n", stdout);
        // Whether or not the attachment has already moved the slider, it now agrees with the
        // selector and has nothing left to send.
        setValue((double) index, juce::sendNotificationAsync);
        repaint();
    }

    isPressed = 0;
    repaint();
}

KeyShape SelectButton::getKeyShape() const
{
    // Recomputed on every call from the current size and pressed state, so the arrow and text
    // areas follow the key's lift.
    return makeKeyShape((float) getWidth(), (float) getHeight(), referenceWidth, isPressed == 1, isEnabled());
}

juce::Rectangle<float> SelectButton::getArrowArea(int side) const
{
    const auto key = getKeyShape();
    const auto d = key.scale;
    // The left arrow sits 7 design pixels from the left edge, and the right one 23 from the
    // reference width's right edge (16 for the arrow plus 7 of margin), both scaled by d.
    const auto x = side == 1 ? 7.0f * d : (key.referenceWidth - 23.0f) * d;
    return { x, 12.0f * d - key.lift, 16.0f * d, 16.0f * d };
}

juce::Rectangle<float> SelectButton::getTextArea() const
{
    const auto key = getKeyShape();
    const auto d = key.scale;
    return { 4.0f * d, 5.0f * d - key.lift, (key.referenceWidth - 8.0f) * d, (float) getHeight() - 8.0f * d };
}

void SelectButton::paint(juce::Graphics& g)
{
    const auto key = getKeyShape();
    paintKey(g, key, isEnabled(), juce::Colour(155, 155, 155), colours);

    if (arrowSide == 1)
        drawImageInto(g, controlImage(BinaryData::dovrin_arrow_left_png, BinaryData::dovrin_arrow_left_pngSize), getArrowArea(1));
    else if (arrowSide == 2)
        drawImageInto(g, controlImage(BinaryData::dovrin_arrow_right_png, BinaryData::dovrin_arrow_right_pngSize), getArrowArea(2));

    // juce::StringArray returns an empty string for an index outside the list, so a mismatched
    // index draws no text.
    currentText = items[index];
    g.setColour(colours.background);
    drawCentredText(g, font, 17.6f * key.scale, currentText, getTextArea());
}
