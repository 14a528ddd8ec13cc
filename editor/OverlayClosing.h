#pragma once

#include <JuceHeader.h>

// Closing an overlay of the editor window (settings, About, preset dialogs): the header buttons
// lose their open marks and the window removes the overlay. The header buttons are found among
// the overlay's parent's children by their component IDs ("button_SAVE", "button_SETTINGS",
// "button_ABOUT" and the preset-name button "currentPresetButton"), so an overlay needs nothing
// but its parent. An overlay without a parent stays as it is.
enum class PresetButtonMark
{
    keep,
    clear
};

void closeEditorOverlay(juce::Component& overlay, PresetButtonMark presetButton);
