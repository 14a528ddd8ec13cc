#pragma once

#include "ControlSupport.h"

// The settings overlay's left/right selector: a key showing the name of the current choice of an
// integer or on/off parameter. A click on the left half steps to the previous item, on the right
// half to the next, both wrapping around; an arrow marks the half under the mouse. Each click is
// one host gesture that sends the new item's normalised value (item i of n sends i / (n - 1)).
class SelectButton : public FiniteSlider, public HoverHelp, public ParameterBinding
{
public:
    // The help line's text, not the accessibility help text of juce::Component.
    using HoverHelp::getHelpText;
    using HoverHelp::setHelpText;

    SelectButton();
    ~SelectButton() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // A double-click arrives as two clicks first; the base slider's double-click reset never applies.
    void mouseDoubleClick(const juce::MouseEvent&) override { repaint(); }
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // One name per parameter value, item i for value i. No repaint; the current item is kept.
    void setItems(juce::StringArray names);
    // The design width the drawing scales from.
    void setReferenceWidth(float r) { referenceWidth = r; }

    int getIndex() const noexcept { return index; }
    // 0 no arrow, 1 left half, 2 right half.
    int getArrowSide() const noexcept { return arrowSide; }

    // Where the current state draws the key, an arrow (side 1 or 2) and the item name.
    KeyShape getKeyShape() const;
    juce::Rectangle<float> getArrowArea(int side) const;
    juce::Rectangle<float> getTextArea() const;

private:
    void followMouse(const juce::MouseEvent& e);

    juce::StringArray items;
    int maxIndex = 0;
    int index = 0;
    int isPressed = 0;
    int arrowSide = 0;
    float referenceWidth = 0.0f;
    juce::String currentText;
    ColourTheme* theme;
    juce::Font font;
    KeyColours colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SelectButton)
};
