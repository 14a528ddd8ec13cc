/*
 * Clears the open marks that the header buttons got when their overlay was shown, then has the
 * parent window remove the overlay. The preset-name button's mark is cleared only on request.
 */
#include "OverlayClosing.h"

#include "controls/ImageMenuButton.h"
#include "controls/MenuButton.h"

void closeEditorOverlay(juce::Component& overlay, PresetButtonMark presetButton)
{
    auto* window = overlay.getParentComponent();
    if (window == nullptr)
        return;

    // The cast skips an ID that is missing or that belongs to another class.
    for (const char* id : { "button_SAVE", "button_SETTINGS", "button_ABOUT" })
        if (auto* headerButton = dynamic_cast<ImageMenuButton*>(window->findChildWithID(id)))
            headerButton->markMenuClosed();
    if (presetButton == PresetButtonMark::clear)
        if (auto* presetNameButton = dynamic_cast<MenuButton*>(window->findChildWithID("currentPresetButton")))
            presetNameButton->markMenuClosed();
    window->removeChildComponent(&overlay);
}
