#pragma once

#include <JuceHeader.h>

// The editor's process-wide colours and help text. Every editor class copies the colours it needs
// when it is built; nothing changes the scheme afterwards, so those copies never go stale.
class ColourTheme
{
public:
    // The single theme, created on first use and kept until the process ends.
    static ColourTheme* getInstance();

    juce::Colour getBackgroundColour() const;
    juce::Colour getAccentColour() const;
    juce::Colour getTextColour() const;
    juce::Colour getMidColour() const;
    juce::Colour getDarkColour() const;
    juce::Colour getPanelColourA() const;
    juce::Colour getPanelColourB() const;
    juce::Colour getPanelColourC() const;
    juce::Colour getPanelColourD() const;

    int getColorIndex() const noexcept { return colorIndex; }

    // What the help line shows while the mouse is over no control.
    juce::String getDefaultHelpText() const;

private:
    ColourTheme() = default;

    // The scheme whose table entries the getters return; schemes beyond the table fall back to 1.
    int scheme() const noexcept;

    int colorIndex = 1;

    JUCE_DECLARE_NON_COPYABLE(ColourTheme)
};

// The embedded Courier Prime Bold at JUCE's default height; callers size it with withHeight.
// The typeface is made from the embedded bytes once and shared for the life of the process.
juce::Font getThemeFont();
