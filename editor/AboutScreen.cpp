/*
 * Draws the About overlay at a scale taken from the component's width: every position and size is
 * a design value times b, the pixels per design unit. Colours and font are read from the theme
 * once at construction, the images at each paint. The link button calls an exchangeable page
 * opener, the year comes from an exchangeable source read at each paint, and a click elsewhere
 * closes the overlay.
 */
#include "AboutScreen.h"

#include "BinaryData.h"
#include "EditorGeometry.h"
#include "OverlayClosing.h"

namespace
{
// JUCE's image cache keys decoded images by the data's address, so calling this on every paint
// decodes again only after the cache has dropped the image.
juce::Image embeddedImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

juce::String AboutScreen::getMakerAddress()
{
    return juce::URL(JucePlugin_ManufacturerWebsite).getDomain();
}

juce::URL AboutScreen::getMakerPage()
{
    // Rebuilt from the host name alone, so the page opens as https whatever scheme the website
    // setting has.
    return juce::URL("https://" + getMakerAddress());
}

juce::String AboutScreen::getVersionText()
{
    return juce::String("V.") + JucePlugin_VersionString + getArchitectureSuffix();
}

juce::StringArray AboutScreen::getInformationLines(int year)
{
    // Short enough to fit beside the badge and between the screws at the theme font's width.
    return {
        "Designed by Dovrin",
        juce::String::fromUTF8("\xc2\xa9 ") + juce::String(year) + " Dovrin, LLC",
        "All rights reserved.",
    };
}

// The default year source reads the clock each time it is called, so a screen left open as the
// year turns shows the new year at its next paint.
AboutScreen::AboutScreen()
    : openPage([](const juce::URL& page) { page.launchInDefaultBrowser(); }),
      currentYear([] { return juce::Time::getCurrentTime().getYear(); })
{
    theme = ColourTheme::getInstance();
    themeFont = getThemeFont();
    backgroundColour = theme->getBackgroundColour();
    panelColourA = theme->getPanelColourA();

    addAndMakeVisible(webLinkButton);
    const auto address = getMakerAddress();
    webLinkButton.setText(address);
    webLinkButton.setReferenceWidth(250);
    webLinkButton.setComponentID("webLinkButton");
    webLinkButton.addListener(this);
    webLinkButton.setHelpText("Open \"" + address + "\" in the default web browser.");
}

AboutScreen::~AboutScreen()
{
    webLinkButton.removeListener(this);
}

void AboutScreen::setHelpLabel(juce::Label* label)
{
    // A null label is ignored, and any label set before is kept.
    if (label == nullptr)
        return;
    helpLabel = label;
    webLinkButton.setHelpLabel(label);
}

// An empty opener, set through setPageOpener, makes the click do nothing instead of calling an
// empty function.
void AboutScreen::buttonClicked(juce::Button* button)
{
    // A browser that cannot be started is not reported.
    if (button == &webLinkButton && openPage)
        openPage(getMakerPage());
}

void AboutScreen::mouseUp(const juce::MouseEvent&)
{
    // Clicks on the link button go to the button, so only clicks elsewhere close the screen.
    closeEditorOverlay(*this, PresetButtonMark::clear);
}

void AboutScreen::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // b turns design units into pixels: with b = 2 the button is 500 px wide, centred, its top 130
    // px below the middle.
    const float b = w * kestavon::editor::geometry::designPixelPerWidth;
    webLinkButton.setBounds(static_cast<int>(w / 2 - 125 * b), static_cast<int>(h / 2 + 65 * b),
                            static_cast<int>(250 * b), static_cast<int>(41 * b));
}

void AboutScreen::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float b = w * kestavon::editor::geometry::designPixelPerWidth;
    const auto stretch = juce::RectanglePlacement::stretchToFit;

    // The bottom strip stays undimmed: the editor's help line is there.
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    // Dims all but the bottom 30 design units; with b = 2 that strip is 60 px high.
    g.fillRect(0.0f, 0.0f, w, h - 30 * b);

    const float px = w / 2 - 192 * b;
    const float py = h / 2 - 163 * b;
    juce::Path panel;
    panel.addRoundedRectangle(px, py, 384 * b, 326 * b, 16 * b);
    g.setColour(panelColourA);
    g.fillPath(panel);
    g.setColour(backgroundColour);
    g.strokePath(panel, juce::PathStrokeType(8 * b), juce::AffineTransform());

    const float logoWidth = 50 * b * 6.2705884f; // the product logo's aspect ratio, 1066 / 170
    g.drawImage(embeddedImage(BinaryData::dovrin_kestavon_01_png, BinaryData::dovrin_kestavon_01_pngSize),
                { (w - logoWidth) / 2, py + 20 * b, logoWidth, 50 * b }, stretch);

    makerLogoImage = embeddedImage(BinaryData::dovrin_full_logo_png, BinaryData::dovrin_full_logo_pngSize);
    g.drawImage(makerLogoImage, { w / 2 - 114 * b, h / 2 + b, 228 * b, 228 * b * 0.28f }, stretch);

    badgeImage = embeddedImage(BinaryData::dovrin_qu1nd4r_256_png, BinaryData::dovrin_qu1nd4r_256_pngSize);
    // The badge and the texts below sit at y measured from the top, not from the centre like the
    // panel.
    g.drawImage(badgeImage, { w / 2 + 106 * b, 375 * b, 81.06667f * b, 81.06667f * b }, stretch);

    dotImage = embeddedImage(BinaryData::dovrin_dot_01_png, BinaryData::dovrin_dot_01_pngSize);

    g.setFont(themeFont.withHeight(19.2f * b));
    const auto lines = getInformationLines(currentYear());
    g.drawText(getVersionText(), juce::Rectangle<float>((w - 344 * b) / 2, 408 * b, 344 * b, 50 * b),
               juce::Justification::centredTop, true);
    g.drawText(lines[0], juce::Rectangle<float>((w - 344 * b) / 2, 432 * b, 344 * b, 50 * b),
               juce::Justification::centredTop, true);

    // Screws inside each panel corner: 362 is 384 less the 12-unit dot and a 10-unit margin, and
    // 304 is 326 less the same 22.
    for (auto corner : { juce::Point<float>(10, 10), { 362, 10 }, { 10, 304 }, { 362, 304 } })
        g.drawImage(dotImage, { px + corner.x * b, py + corner.y * b, 12 * b, 12 * b }, stretch);

    g.drawText(lines[1], juce::Rectangle<float>(px, 580 * b, 384 * b, 50 * b), juce::Justification::centredTop, true);
    g.drawText(lines[2], juce::Rectangle<float>(px, 600 * b, 384 * b, 50 * b), juce::Justification::centredTop, true);
}
