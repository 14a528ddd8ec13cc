#pragma once

#include "ControlSupport.h"

// A header button that opens an overlay, drawn from three images: normal, hovered, and while its
// overlay is open. Clicks reach the owner's button listener.
class ImageMenuButton : public juce::ImageButton, public HoverHelp
{
public:
    // The help line's text, not the accessibility help text of juce::Component.
    using HoverHelp::getHelpText;
    using HoverHelp::setHelpText;

    // Which overlay the button opens, and so which images it shows.
    enum class Kind
    {
        settings,
        save,
        about,
    };

    ImageMenuButton();
    ~ImageMenuButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // No repaint.
    void setButtonKind(Kind kind) { buttonKind = kind; }
    void markMenuOpen();
    void markMenuClosed();

    bool isMenuOpen() const noexcept { return menuOpen == 1; }

private:
    ColourTheme* theme;
    juce::Image image;
    Kind buttonKind = Kind::settings;
    int menuOpen = 0;
    juce::Colour drawingColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageMenuButton)
};
