#pragma once

#include <JuceHeader.h>

#include "ControlCatalogue.h"

// The window is designed once on a 1056 x 926 grid and scaled uniformly with its width; layout
// and painting share the grid below so that every control sits on its painted panel.
namespace kestavon::editor::geometry
{

inline constexpr int designWidth = 1056;
inline constexpr int designHeight = 926;
inline constexpr int minimumWidth = designWidth / 2;
inline constexpr int minimumHeight = designHeight / 2;
inline constexpr float defaultWidth = 750.0f;
inline constexpr double heightPerWidth = 463.0 / 528.0;
inline constexpr double aspectRatio = 528.0 / 463.0;

// A design length as the 32-bit factor of the window's width that the overlays and dialogs
// multiply by: the length in window pixels is width * perWidth(designLength).
constexpr float perWidth(double designLength)
{
    return static_cast<float>(designLength / designWidth);
}

// Window pixels per design pixel, per pixel of window width.
inline constexpr float designPixelPerWidth = perWidth(1);

// Caption font height per pixel of window width: 14.4 design pixels, in the single-precision
// value the window and the settings overlay were drawn with (a hair above perWidth(14.4)).
inline constexpr float captionFontPerWidth = 0.013636365f;

inline constexpr int panelColumnCount = 5;
inline constexpr int panelRowCount = 3;
inline constexpr int panelCount = panelColumnCount * panelRowCount;
inline constexpr int panelColumnX[panelColumnCount] = { 10, 186, 442, 618, 874 };
inline constexpr int panelColumnWidth[panelColumnCount] = { 172, 252, 172, 252, 172 };
inline constexpr int panelRowY[panelRowCount] = { 98, 362, 626 };
inline constexpr int panelHeight = 260;

// Control cells: 64 x 88, 80 apart across a panel, an upper and a lower row; the caption is
// 128 x 20 and centred under its cell.
inline constexpr int cellWidth = 64;
inline constexpr int cellHeight = 88;
inline constexpr int cellInsetX = 14;
inline constexpr int cellPitchX = 80;
inline constexpr int cellRowOffsetY[2] = { 30, 142 };
inline constexpr int captionWidth = 128;
inline constexpr int captionHeight = 20;

// The oscilloscope view covers the two control-free panels of the middle row.
inline const juce::Rectangle<int> scopeArea { 618, 362, 428, 260 };

inline juce::Rectangle<int> panelBounds(Panel panel)
{
    const int index = static_cast<int>(panel);
    const int column = index % panelColumnCount;
    return { panelColumnX[column], panelRowY[index / panelColumnCount], panelColumnWidth[column], panelHeight };
}

inline juce::Rectangle<int> controlBounds(const ControlEntry& entry)
{
    const auto panel = panelBounds(entry.panel);
    return { panel.getX() + cellInsetX + cellPitchX * entry.column,
             panel.getY() + cellRowOffsetY[entry.row] + entry.cellOffsetY, cellWidth, cellHeight };
}

inline juce::Rectangle<int> captionBounds(const ControlEntry& entry)
{
    const auto cell = controlBounds(entry);
    return { cell.getX() - (captionWidth - cellWidth) / 2, cell.getBottom(), captionWidth, captionHeight };
}

// A design length at the given window width, truncated toward zero (negative ones too).
inline int scaled(double designValue, float windowWidth)
{
    return static_cast<int>(designValue * static_cast<double>(windowWidth) / designWidth);
}

// An edge (the window's width or height) less a scaled design length, truncated toward zero.
inline int scaledBefore(float edge, double designValue, float windowWidth)
{
    return static_cast<int>(static_cast<double>(edge) - designValue * static_cast<double>(windowWidth) / designWidth);
}

inline juce::Rectangle<int> scaled(juce::Rectangle<int> design, float windowWidth)
{
    return { scaled(design.getX(), windowWidth), scaled(design.getY(), windowWidth),
             scaled(design.getWidth(), windowWidth), scaled(design.getHeight(), windowWidth) };
}

} // namespace kestavon::editor::geometry
