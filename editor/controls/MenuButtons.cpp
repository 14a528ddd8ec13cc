/*
 * The header's two kinds of menu button. MenuButton keeps two flags, hovered and pressed, set by
 * the mouse, by button state changes and by the owner's markMenuOpen and markMenuClosed. Paint
 * turns these flags into a base shade and a sunk or raised key top from makeKeyShape, then draws
 * text or icons that rise with the key. ImageMenuButton picks one of three images per kind from a
 * table, and the overlay-open image wins over the hovered one.
 */
#include "ImageMenuButton.h"
#include "MenuButton.h"

#include "BinaryData.h"

MenuButton::MenuButton() : HoverHelp(static_cast<juce::Component&>(*this))
{
    refreshThemeColours();
    // Clicks fire on release rather than on press.
    setTriggeredOnMouseDown(false);
}

MenuButton::~MenuButton() = default;

void MenuButton::mouseEnter(const juce::MouseEvent&)
{
    showHelpText();
    isHovered = 1;
    repaint();
}

void MenuButton::mouseExit(const juce::MouseEvent&)
{
    showDefaultHelpText();
    refreshThemeColours();
    isHovered = 0;
    repaint();
}

void MenuButton::buttonStateChanged()
{
    // After a click the key shows the unhovered shade until the mouse leaves and enters again.
    if (isDown())
    {
        isPressed = 1;
    }
    else
    {
        isPressed = 0;
        isHovered = 0;
    }
    repaint();
}

void MenuButton::setButtonStyle(Style style)
{
    buttonStyle = style;
    if (style == Style::presetName)
        repaint();
}

void MenuButton::markMenuOpen()
{
    // The key stays pressed while the menu is open, whatever the mouse does; only markMenuClosed
    // or a button state change that is not down releases it.
    isPressed = 1;
    repaint();
}

void MenuButton::markMenuClosed()
{
    isPressed = 0;
    isHovered = 0;
    repaint();
}

void MenuButton::refreshThemeColours()
{
    theme = ColourTheme::getInstance();
    font = getThemeFont();
    colours.background = theme->getBackgroundColour();
    colours.dark = theme->getDarkColour();
    // The key top is a fixed light grey, not a theme colour.
    colours.keyTop = juce::Colour(243, 243, 243);
}

void MenuButton::refreshAppearance()
{
    refreshThemeColours();
    repaint();
}

KeyShape MenuButton::getKeyShape() const
{
    auto key = makeKeyShape((float) getWidth(), (float) getHeight(), referenceWidth, isPressed == 1, isEnabled());
    // This key's base sits one pixel lower and ends one pixel higher than the selector's.
    key.base = key.base.withY(key.base.getY() + 1.0f).withHeight(key.base.getHeight() - 2.0f);
    return key;
}

juce::Rectangle<float> MenuButton::getTextArea() const
{
    const auto key = getKeyShape();
    const auto d = key.scale;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // With d 2 (reference 100 drawn at width 200), a preset-name key's text starts at 100 and
    // spans w - 136, and a plain key's starts at 8 and spans (100 - 8) * 2 = 184; both rise by the
    // key's lift.
    if (buttonStyle == Style::presetName)
        return { 50.0f * d, 3.0f * d - key.lift, w - 68.0f * d, h };
    return { 4.0f * d, 3.0f * d - key.lift, (key.referenceWidth - 8.0f) * d, h };
}

juce::Rectangle<float> MenuButton::getArrowArea() const
{
    const auto key = getKeyShape();
    const auto d = key.scale;
    // A 20-unit square centred on the key and raised by the lift: at d 1 on a 100 x 40 key it is
    // (40, 10 - lift, 20, 20).
    return { (float) getWidth() / 2.0f - 10.0f * d, (float) getHeight() / 2.0f - 10.0f * d - key.lift, 20.0f * d, 20.0f * d };
}

juce::Rectangle<float> MenuButton::getPresetIconArea() const
{
    const auto key = getKeyShape();
    const auto d = key.scale;
    return { 24.0f * d, 13.0f * d - key.lift, 20.0f * d, 20.0f * d };
}

void MenuButton::paint(juce::Graphics& g)
{
    const auto key = getKeyShape();
    // Theme colours are read again on each paint, so a changed background reaches paintKey here
    // and reaches the icons through iconSilhouette.
    refreshThemeColours();

    // Hovering darkens the base from grey 155 to grey 75.
    const auto baseShade = isHovered == 1 ? juce::Colour(75, 75, 75) : juce::Colour(155, 155, 155);
    paintKey(g, key, isEnabled(), baseShade, colours);

    // Text and icons are drawn in the background colour, icons as silhouettes of that colour.
    g.setColour(colours.background);

    if (showArrow == 0)
        drawCentredText(g, font, 22.4f * key.scale, text, getTextArea());
    else
        drawImageInto(g, iconSilhouette(arrowImage, BinaryData::file_arrow_png, BinaryData::file_arrow_pngSize),
                      getArrowArea());

    if (buttonStyle == Style::presetName)
    {
        if (presetKind == kestavon::presetKind::user)
            drawImageInto(g, iconSilhouette(presetImage, BinaryData::file_preset_png, BinaryData::file_preset_pngSize),
                          getPresetIconArea());
        else if (presetKind == kestavon::presetKind::factory)
            drawImageInto(g,
                          iconSilhouette(factoryPresetImage, BinaryData::file_fpreset_png,
                                         BinaryData::file_fpreset_pngSize),
                          getPresetIconArea());
    }
}

const juce::Image& MenuButton::iconSilhouette(juce::Image& slot, const char* data, int size)
{
    // A new background colour drops all three stored silhouettes, not just this one, so each is
    // remade in the new colour when next drawn.
    if (iconColour != colours.background)
    {
        arrowImage = presetImage = factoryPresetImage = {};
        iconColour = colours.background;
    }
    if (slot.isNull())
        slot = silhouetteOf(controlImage(data, size), iconColour);
    // The reference is to a member slot, so it stays valid after the call.
    return slot;
}

namespace
{
#define KESTAVON_BUTTON_IMAGES(name)                                                                   \
    { { BinaryData::dovrin_##name##_01_png, BinaryData::dovrin_##name##_01_pngSize },                  \
      { BinaryData::dovrin_##name##_light_up_01_png, BinaryData::dovrin_##name##_light_up_01_pngSize }, \
      { BinaryData::dovrin_##name##_light_01_png, BinaryData::dovrin_##name##_light_01_pngSize } }

// Per button kind, in the order of ImageMenuButton::Kind: normal, hovered, overlay open.
const EmbeddedImage menuButtonImages[][3] = {
    KESTAVON_BUTTON_IMAGES(settings),
    KESTAVON_BUTTON_IMAGES(save),
    KESTAVON_BUTTON_IMAGES(about),
};
#undef KESTAVON_BUTTON_IMAGES
} // namespace

ImageMenuButton::ImageMenuButton()
    : juce::ImageButton(juce::String()), HoverHelp(static_cast<juce::Component&>(*this)), theme(ColourTheme::getInstance()), drawingColour(theme->getAccentColour())
{
}

ImageMenuButton::~ImageMenuButton() = default;

void ImageMenuButton::mouseEnter(const juce::MouseEvent&)
{
    showHelpText();
    drawingColour = theme->getTextColour();
    isHovered = 1;
    // Coming back to the button clears its overlay-open mark.
    menuOpen = 0;
    repaint();
}

void ImageMenuButton::mouseExit(const juce::MouseEvent&)
{
    showDefaultHelpText();
    drawingColour = theme->getAccentColour();
    isHovered = 0;
    repaint();
}

void ImageMenuButton::markMenuOpen()
{
    menuOpen = 1;
    repaint();
}

void ImageMenuButton::markMenuClosed()
{
    menuOpen = 0;
    repaint();
}

void ImageMenuButton::paint(juce::Graphics& g)
{
    // The colour is opaque, so the image is drawn at full opacity.
    g.setColour(drawingColour);

    // A kind outside the table leaves the image from the previous paint.
    if (const auto kind = static_cast<size_t>(buttonKind); kind < std::size(menuButtonImages))
    {
        // Overlay open wins over hover: a button that is both open and hovered takes column 2.
        const auto state = menuOpen == 1 ? 2 : (isHovered == 1 ? 1 : 0);
        image = menuButtonImages[kind][state].load();
    }

    drawImageInto(g, image, getLocalBounds().toFloat());
}
