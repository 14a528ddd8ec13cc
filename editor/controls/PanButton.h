#pragma once

#include "Lever.h"

// The two-position on/off lever ("OFF" down, "ON" up unless given other names), with a lamp that
// shows the state unless hidden.
class PanButton : public Lever
{
public:
    PanButton();
    ~PanButton() override;

    // The names drawn above the lever for positions 0 and 1. No repaint.
    void setItems(juce::StringArray names) { items = std::move(names); }
    // 1 shows the lamp, 0 hides it; other values are ignored.
    void setLampVisible(int flag);

protected:
    int positionAt(int y) const override;
    float normalisedValueOf(int p) const override { return (float) p; }
    void loadPositionImages(int p) override;
    void paintOverLever(juce::Graphics& g, juce::Rectangle<float> square) override;

private:
    juce::Image lampImage;
    int lampVisible = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanButton)
};
