#pragma once

#include "ControlSupport.h"

// An image lever for a switch-like parameter. A press or drag puts the lever into the position
// under the mouse at once and sends the parameter the new value inside one host gesture; the
// name of the position is drawn above the lever. The lever occupies the bottom square of the
// control; everything above counts as its top zone.
class Lever : public HelpSlider, public ParameterBinding
{
public:
    ~Lever() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // A double-click must not reset the lever the way it resets a slider.
    void mouseDoubleClick(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    // The lever draws itself whole; the base slider's text box is never laid out.
    void resized() override {}

    int getPosition() const noexcept { return position; }

protected:
    Lever(int numPositions, juce::StringArray positionNames);

    // The position for a mouse y coordinate in the control (above it: top zone, below: bottom).
    virtual int positionAt(int y) const = 0;
    virtual float normalisedValueOf(int p) const = 0;
    // Loads the lever image (and any further image) for a position inside the range.
    virtual void loadPositionImages(int p) = 0;
    // Drawn over the lever inside the lever square.
    virtual void paintOverLever(juce::Graphics&, juce::Rectangle<float>) {}

    juce::StringArray items;
    int position = 0;
    juce::Image baseImage, leverImage;
    juce::Font font;

private:
    int numPositions;
};
