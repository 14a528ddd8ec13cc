/*
 * Paints the fixed chrome behind the controls: the background, the fifteen panels through
 * paintPanel, the header bar with its screws, the rounded frame and the logo. Every length is a
 * design length multiplied by b, the window pixels per design pixel. Each panel's colour comes
 * from panelLooks, mapped onto the editor's stored theme colours. Colour scheme 0 instead paints
 * titled panels by their column.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "EditorGeometry.h"

namespace
{
namespace g = kestavon::editor::geometry;

constexpr float titleFontHeight = 14.400001f;
const juce::Colour captionPlateColour { 243, 243, 243 };

// The order must match the colours array in paintPanel, which is indexed by this enum's value.
enum class PanelColour { A, B, C, D, Background };

struct PanelLook
{
    const char* title; // nullptr: a scope panel, left bare under the oscilloscope view
    PanelColour colour;
};

// Row by row, as the panels are laid out.
constexpr PanelLook panelLooks[g::panelCount] = {
    { "LFO", PanelColour::A },      { "OSC-1", PanelColour::B },  { "MIXER", PanelColour::D },
    { "AMP ENV", PanelColour::A },  { "OUTPUT", PanelColour::A },
    { "LFO DEST", PanelColour::A }, { "OSC-2", PanelColour::A },  { "LOW PASS", PanelColour::A },
    { nullptr, PanelColour::Background }, { nullptr, PanelColour::Background },
    { "MISC", PanelColour::D },     { "OSC-3", PanelColour::A },  { "HIGH PASS", PanelColour::B },
    { "FILTER ENV", PanelColour::A }, { "DELAY", PanelColour::C },
};

// The colour scheme 0 paints each titled panel by its column instead.
const juce::Colour schemeZeroColumnColours[g::panelColumnCount] = {
    { 100, 191, 158 }, { 254, 233, 165 }, { 163, 101, 69 }, { 240, 144, 30 }, { 220, 98, 24 },
};

// The caption plate is 60 % of a narrow panel's width, centred on every panel.
constexpr double captionPlateWidth = 172.0 * 0.6;
constexpr float captionPlateY = 8.0f, captionPlateHeight = 21.0f;
constexpr float titleY = 12.0f, titleHeight = 40.0f;
constexpr float screwSize = 12.0f, screwInset = 4.0f;

constexpr float headerX = 10.0f, headerY = 4.0f, headerHeight = 90.0f;
constexpr float headerScrewXs[] = { 14.0f, -26.0f, 434.0f, 866.0f }; // negative: from the right edge
constexpr float headerScrewYs[] = { 12.0f, 78.0f };

constexpr float frameX = 6.0f, frameY = 4.0f, frameWidth = 1044.0f, frameHeight = 886.0f;
constexpr float frameCorner = 16.0f, frameThickness = 8.0f;

constexpr float logoX = 42.0f, logoY = 22.0f, logoHeight = 60.0f;
constexpr float logoAspect = 6.2705884f; // 1066 / 170

constexpr float ringX = 12.0f, ringY = 139.0f, ringSize = 89.0f;

// ImageCache keeps decoded images, so fetching on every paint reuses the cached decode.
juce::Image embeddedImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

// Scaled design values as a whole-pixel rectangle, each value truncated toward zero.
juce::Rectangle<int> truncated(float x, float y, float width, float height, float scale)
{
    // For example, at a width of 750, x = 10 gives 10 × 0.7102 = 7.10, which truncates to 7.
    return { static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
             static_cast<int>(height * scale) };
}

void drawImageInto(juce::Graphics& graphics, const juce::Image& image, float x, float y, float width, float height)
{
    // stretchToFit ignores the image's own proportions, so callers pass a size that already has
    // the right aspect, as the logo does with logoAspect.
    graphics.drawImage(image, { x, y, width, height }, juce::RectanglePlacement::stretchToFit, false);
}
} // namespace

void KestavonAudioProcessorEditor::paint(juce::Graphics& graphics)
{
    // For example, at a width of 750, b is about 0.7102. At 1056, b is 1.
    const float b = static_cast<float>(getWidth()) * g::designPixelPerWidth;

    graphics.fillAll(backgroundColour);
    graphics.setFont(themeFont.withHeight(b * titleFontHeight));

    // Both members are filled before the panel loop, because paintPanel draws dotImage and
    // lfoKnobTopImage.
    dotImage = embeddedImage(BinaryData::dovrin_dot_01_png, BinaryData::dovrin_dot_01_pngSize);
    lfoKnobTopImage = embeddedImage(BinaryData::dovrin_lfo_knob_top_01_png, BinaryData::dovrin_lfo_knob_top_01_pngSize);

    // Panels are painted first, so the header bar and the frame stroke are drawn over their edges.
    for (int i = 0; i < g::panelCount; ++i)
        paintPanel(graphics, i, b);

    const auto width = static_cast<float>(getWidth());
    graphics.setColour(panelColourC);
    // Starts 10 design pixels in and is 20 narrower than the window, so it leaves 10 on each side.
    graphics.fillRect(juce::Rectangle<int>(static_cast<int>(headerX * b), static_cast<int>(headerY * b),
                                           static_cast<int>(width - 20.0f * b), static_cast<int>(headerHeight * b)));
    for (const float y : headerScrewYs)
        for (const float x : headerScrewXs)
            drawImageInto(graphics, dotImage, x < 0.0f ? width + x * b : x * b, y * b, screwSize * b, screwSize * b);

    graphics.setColour(backgroundColour);
    juce::Path frame;
    frame.addRoundedRectangle(truncated(frameX, frameY, frameWidth, frameHeight, b).toFloat(), frameCorner * b,
                              frameCorner * b);
    // The stroke is centred on the path, so it extends 4 design pixels either side of the rounded
    // outline.
    graphics.strokePath(frame, juce::PathStrokeType(frameThickness * b), juce::AffineTransform());

    const auto logo = embeddedImage(BinaryData::dovrin_kestavon_01_png, BinaryData::dovrin_kestavon_01_pngSize);
    drawImageInto(graphics, logo, logoX * b, logoY * b, logoHeight * logoAspect * b, logoHeight * b);
}

void KestavonAudioProcessorEditor::paintPanel(juce::Graphics& graphics, int index, float b)
{
    const auto& look = panelLooks[index];
    // Casting the index to Panel relies on panelLooks listing panels in the Panel enum's order.
    const auto area = g::panelBounds(static_cast<kestavon::editor::Panel>(index)).toFloat();
    const float px = area.getX(), py = area.getY(), pw = area.getWidth();

    const juce::Colour colours[] = { panelColourA, panelColourB, panelColourC, panelColourD, backgroundColour };
    auto colour = colours[static_cast<int>(look.colour)];
    // Only titled panels take the column colour, so the scope panels keep the background under the
    // oscilloscope.
    if (theme->getColorIndex() == 0 && look.title != nullptr)
        colour = schemeZeroColumnColours[index % g::panelColumnCount];

    graphics.setColour(colour);
    graphics.fillRect(truncated(px, py, pw, area.getHeight(), b));

    if (look.title == nullptr)
        return;

    // Centres the plate on the panel. For example, Osc1 at x 186, width 252 gives 186 + (252 −
    // 103.2) / 2 = 260.4.
    const auto plateX = static_cast<float>(px + (pw - captionPlateWidth) / 2.0);
    const auto plate = truncated(plateX, py + captionPlateY, static_cast<float>(captionPlateWidth), captionPlateHeight, b);
    graphics.setColour(captionPlateColour);
    graphics.fillRect(plate);
    graphics.setColour(backgroundColour);
    // The border thickness truncates: 3 × 0.7102 gives 2 pixels at a width of 750.
    graphics.drawRect(plate, static_cast<int>(3.0f * b));

    // Uses the font paint set before the panel loop. The final true lets a title that is too long
    // end in an ellipsis.
    graphics.drawText(look.title, juce::Rectangle<float>(px * b, (py + titleY) * b, pw * b, titleHeight * b),
                      juce::Justification::centredTop, true);

    // Screws sit 4 design pixels in from each corner of the panel.
    const float screwRight = px + pw - screwSize - screwInset;
    const float screwBottom = py + area.getHeight() - screwSize - screwInset;
    for (const auto& screw : { juce::Point<float>(px + screwInset, py + screwInset), { screwRight, py + screwInset },
                               { px + screwInset, screwBottom }, { screwRight, screwBottom } })
        drawImageInto(graphics, dotImage, screw.x * b, screw.y * b, screwSize * b, screwSize * b);

    // Index 0 is the LFO panel. The ring lies at fixed design coordinates inside it, under the
    // shape knob's lowered cell.
    if (index == 0)
        drawImageInto(graphics, lfoKnobTopImage, ringX * b, ringY * b, ringSize * b, ringSize * b);
}
