#pragma once

#include "Lever.h"

// The three-position key-mode lever: "POLY" down, "MONO" in the middle, "LEGATO" up.
class ModeButton : public Lever
{
public:
    ModeButton();
    ~ModeButton() override;

protected:
    int positionAt(int y) const override;
    float normalisedValueOf(int p) const override { return (float) p / 2.0f; }
    void loadPositionImages(int p) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModeButton)
};
