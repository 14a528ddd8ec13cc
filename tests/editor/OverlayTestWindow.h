#pragma once

#include "EditorTestSupport.h"
#include "controls/ImageMenuButton.h"
#include "controls/MenuButton.h"

#include <cstdlib>

namespace editortest
{
// The editor window as an overlay sees it: a white window with the header buttons under their
// component IDs and the help line. An overlay is shown the editor's way: on top, over the whole
// window, with the button that opened it marked.
struct OverlayTestWindow : juce::Component
{
    OverlayTestWindow()
    {
        saveButton.setComponentID("button_SAVE");
        settingsButton.setComponentID("button_SETTINGS");
        aboutButton.setComponentID("button_ABOUT");
        presetButton.setComponentID("currentPresetButton");
        presetButton.setReferenceWidth(422);
        for (juce::Component* child : std::initializer_list<juce::Component*> {
                 &saveButton, &settingsButton, &aboutButton, &presetButton, &helpLabel })
            addAndMakeVisible(child);
        setSize(1056, 926);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }

    void show(juce::Component& overlay, juce::Component& openedBy)
    {
        if (auto* image = dynamic_cast<ImageMenuButton*>(&openedBy))
            image->markMenuOpen();
        if (auto* key = dynamic_cast<MenuButton*>(&openedBy))
            key->markMenuOpen();
        removeChildComponent(&overlay);
        addAndMakeVisible(overlay);
        overlay.setBounds(getLocalBounds());
    }

    ImageMenuButton saveButton, settingsButton, aboutButton;
    MenuButton presetButton;
    juce::Label helpLabel;
};

// The white window under the overlays' black dimming at alpha 0.7.
inline juce::Colour dimmedWhite()
{
    return juce::Colours::white.overlaidWith(juce::Colours::black.withAlpha(0.7f));
}

// A pixel within two steps per channel of the expected colour (anti-aliasing and blending).
inline bool pixelNear(const juce::Image& image, int x, int y, juce::Colour expected)
{
    const auto c = image.getPixelAt(x, y);
    return std::abs(c.getRed() - expected.getRed()) <= 2 && std::abs(c.getGreen() - expected.getGreen()) <= 2
           && std::abs(c.getBlue() - expected.getBlue()) <= 2;
}
} // namespace editortest
