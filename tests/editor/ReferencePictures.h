#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "EditorTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifndef KESTAVON_REFERENCE_PICTURES_DIR
 #error "KESTAVON_REFERENCE_PICTURES_DIR must name the folder of the reference pictures"
#endif

// The pictures of one test, laid out as one sheet and compared with the reference sheet kept
// beside the tests (tests/editor/reference/<name>.png), so that a change to how the window looks
// cannot pass unnoticed. Set KESTAVON_UPDATE_REFERENCE_PICTURES=1 to write new reference sheets
// after a change of look that is meant, and look at them before committing them.
//
// The sheet holds each picture at its full size, four to a row: a picture made smaller averages
// a one-pixel line or a text moved by a pixel into its neighbours, below the tolerance. The
// tolerance takes up only the last bits of rounding that another compiler's floating point can
// give the anti-aliased edges. Every glyph must be in the theme's embedded typeface, so that no
// font of the machine can reach the pictures.
namespace editortest
{

class PictureSheet
{
public:
    explicit PictureSheet(juce::String sheetName) : name(std::move(sheetName)) {}

    // Paints the component with its children as the user sees it, writes the picture to
    // <build folder>/snapshots/<pictureName>.png for a person to look at and adds it to the sheet.
    void add(juce::Component& component, const juce::String& pictureName)
    {
        juce::Image picture(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
        {
            RecordingContext context(picture);
            juce::Graphics g(context);
            component.paintEntireComponent(g, true);
            const auto themeTypeface = getThemeFont().getTypefacePtr()->getName();
            for (const auto& glyph : context.glyphs)
                EXPECT_EQ(glyph.typefaceName, themeTypeface) << pictureName << ": a glyph in a font of the machine";
        }
        writeSnapshotFile(picture, pictureName);

        // Over black, as a window frame shows what the component leaves see-through.
        juce::Image opaque(juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
        juce::Graphics(opaque).drawImageAt(picture, 0, 0);
        tiles.push_back({ pictureName, opaque });
    }

    void expectMatchesReference() const
    {
        const auto sheet = layOut();
        const auto reference = juce::File(KESTAVON_REFERENCE_PICTURES_DIR).getChildFile(name + ".png");
        if (std::getenv("KESTAVON_UPDATE_REFERENCE_PICTURES") != nullptr)
        {
            reference.getParentDirectory().createDirectory();
            reference.deleteFile();
            juce::FileOutputStream out(reference);
            ASSERT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(sheet, out))
                << "cannot write " << reference.getFullPathName();
            GTEST_SKIP() << "wrote " << reference.getFullPathName();
        }

        const auto expected = juce::ImageFileFormat::loadFrom(reference);
        ASSERT_TRUE(expected.isValid()) << "missing reference " << reference.getFullPathName();
        ASSERT_EQ(expected.getBounds(), sheet.getBounds()) << "the pictures changed size or number";

        // The largest step of any channel, and where it is.
        int largest = 0;
        juce::Point<int> where;
        juce::Image differences(juce::Image::RGB, sheet.getWidth(), sheet.getHeight(), true);
        for (int y = 0; y < sheet.getHeight(); ++y)
            for (int x = 0; x < sheet.getWidth(); ++x)
            {
                const auto a = sheet.getPixelAt(x, y), b = expected.getPixelAt(x, y);
                const int step = std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                            std::abs(a.getBlue() - b.getBlue()) });
                differences.setPixelAt(x, y, step > tolerance ? juce::Colours::red : a.withMultipliedBrightness(0.3f));
                if (step > largest)
                {
                    largest = step;
                    where = { x, y };
                }
            }

        if (largest > tolerance)
        {
            writeSnapshotFile(sheet, name + "-sheet");
            writeSnapshotFile(differences, name + "-differences");
        }
        EXPECT_LE(largest, tolerance) << "in " << tileAt(where) << " (" << name << ".png at " << where.toString()
                                      << "); the sheet and its differences are in the snapshots folder";
    }

private:
    static constexpr int tilesPerRow = 4;
    static constexpr int tolerance = 6; // levels of 255

    struct Tile
    {
        juce::String name;
        juce::Image picture;
    };

    juce::Rectangle<int> cell() const
    {
        juce::Rectangle<int> size;
        for (const auto& tile : tiles)
            size = size.getUnion(tile.picture.getBounds());
        return size;
    }

    juce::Image layOut() const
    {
        const auto size = cell();
        const int columns = std::min(tilesPerRow, static_cast<int>(tiles.size()));
        const int rows = (static_cast<int>(tiles.size()) + tilesPerRow - 1) / tilesPerRow;
        juce::Image sheet(juce::Image::RGB, std::max(1, columns * size.getWidth()), std::max(1, rows * size.getHeight()), true);
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            const int column = static_cast<int>(i) % tilesPerRow, row = static_cast<int>(i) / tilesPerRow;
            const auto& picture = tiles[i].picture;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    sheet.setPixelAt(column * size.getWidth() + x, row * size.getHeight() + y, picture.getPixelAt(x, y));
        }
        return sheet;
    }

    juce::String tileAt(juce::Point<int> p) const
    {
        const auto size = cell();
        const auto index = static_cast<size_t>(p.y / std::max(1, size.getHeight()) * tilesPerRow + p.x / std::max(1, size.getWidth()));
        return index < tiles.size() ? tiles[index].name : juce::String("the empty part of the sheet");
    }

    juce::String name;
    std::vector<Tile> tiles;
};

} // namespace editortest
