#pragma once

#include "ControlSupport.h"
#include "PresetLibrary.h"

// The key-shaped text button: a grey key base with a light key top that sinks while the button is
// held or while the menu it opened is showing. Drawn to scale from a design width. Clicks reach
// the owner's button listener when the mouse is released over the button.
class MenuButton : public juce::TextButton, public HoverHelp
{
public:
    // The help line's text, not the accessibility help text of juce::Component.
    using HoverHelp::getHelpText;
    using HoverHelp::setHelpText;

    enum class Style
    {
        plain,
        presetName, // wider text margins and the current preset's icon
    };

    MenuButton();
    ~MenuButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override { repaint(); }
    void buttonStateChanged() override;

    // The text drawn on the key (the base button's own text is never drawn). No repaint.
    void setText(juce::String s) { text = std::move(s); }
    juce::String getText() const { return text; }
    // The design width the drawing scales from.
    void setReferenceWidth(float r) { referenceWidth = r; }
    void setButtonStyle(Style style);
    // Icon of a preset-name key: a kestavon::presetKind, of which only user and factory presets
    // have one. No repaint.
    void setPresetKind(int kind) { presetKind = kind; }
    // Not 0: the key shows the back-arrow icon instead of its text.
    void setArrowIcon(int flag) { showArrow = flag; }

    void markMenuOpen();
    void markMenuClosed();
    void refreshThemeColours();
    void refreshAppearance();

    bool isShownPressed() const noexcept { return isPressed == 1; }

    // Where the current state draws the key, its text and its icons.
    KeyShape getKeyShape() const;
    juce::Rectangle<float> getTextArea() const;
    juce::Rectangle<float> getArrowArea() const;
    juce::Rectangle<float> getPresetIconArea() const;

private:
    juce::String text;
    float referenceWidth = 0.0f;
    Style buttonStyle = Style::plain;
    int showArrow = 0;
    int presetKind = kestavon::presetKind::parent;
    int isPressed = 0;
    KeyColours colours;
    ColourTheme* theme = nullptr;
    juce::Font font;
    // The icons as silhouettes in iconColour, each made when first drawn and again only after
    // the key's background colour changes.
    juce::Image arrowImage, presetImage, factoryPresetImage;
    juce::Colour iconColour;
    const juce::Image& iconSilhouette(juce::Image& slot, const char* data, int size);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuButton)
};
