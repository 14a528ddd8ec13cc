#pragma once

#include <JuceHeader.h>

#include "BinaryData.h"
#include "ColourTheme.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "MessageLoop.h"

// Tools for headless editor tests: paint a component into an image while logging what it drew,
// build mouse events, and fetch embedded images the way the controls do.
namespace editortest
{

// A software renderer that also keeps a log of every image, filled shape and glyph it is asked to
// draw, with the full transform and the colour in force at the time.
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct DrawnImage
    {
        juce::Image image;
        juce::AffineTransform transform;
        bool alphaFilled = false; // drawn as a mask in the current colour
        juce::Colour colour;

        juce::Rectangle<float> area() const { return image.getBounds().toFloat().transformedBy(transform); }
        float rotation() const { return std::atan2(transform.mat10, transform.mat00); }
        // Where the image's centre ends up (stable under rotation, unlike the bounding box).
        juce::Point<float> centre() const { return image.getBounds().toFloat().getCentre().transformedBy(transform); }
    };

    struct FilledShape
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour;
    };

    struct DrawnGlyph
    {
        int glyph = 0;
        float fontHeight = 0.0f;
        juce::String typefaceName, typefaceStyle;
        juce::Point<float> origin; // baseline start
        juce::Colour colour;
    };

    explicit RecordingContext(const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer(target) {}

    std::vector<DrawnImage> images;
    std::vector<FilledShape> fills;
    std::vector<DrawnGlyph> glyphs;

    void setOrigin(juce::Point<int> o) override
    {
        state().transform = juce::AffineTransform::translation(o.toFloat()).followedBy(state().transform);
        LowLevelGraphicsSoftwareRenderer::setOrigin(o);
    }
    void addTransform(const juce::AffineTransform& t) override
    {
        state().transform = t.followedBy(state().transform);
        LowLevelGraphicsSoftwareRenderer::addTransform(t);
    }
    void saveState() override
    {
        states.push_back(state());
        LowLevelGraphicsSoftwareRenderer::saveState();
    }
    void restoreState() override
    {
        if (states.size() > 1)
            states.pop_back();
        LowLevelGraphicsSoftwareRenderer::restoreState();
    }
    void setFill(const juce::FillType& fill) override
    {
        state().colour = fill.colour;
        LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }
    void setFont(const juce::Font& font) override
    {
        state().font = font;
        LowLevelGraphicsSoftwareRenderer::setFont(font);
    }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        logFill(r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        logFill(r);
        LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
    void fillPath(const juce::Path& path, const juce::AffineTransform& t) override
    {
        if (state().maskImage.isNull())
            fills.push_back({ path.getBoundsTransformed(t.followedBy(state().transform)), state().colour });
        LowLevelGraphicsSoftwareRenderer::fillPath(path, t);
    }
    void drawImage(const juce::Image& image, const juce::AffineTransform& t) override
    {
        images.push_back({ image, t.followedBy(state().transform), false, state().colour });
        LowLevelGraphicsSoftwareRenderer::drawImage(image, t);
    }
    void clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t) override
    {
        // Graphics draws an image "filled with the current colour" as this clip followed by a fill.
        state().maskImage = image;
        images.push_back({ image, t.followedBy(state().transform), true, state().colour });
        LowLevelGraphicsSoftwareRenderer::clipToImageAlpha(image, t);
    }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override
    {
        const auto& font = state().font;
        glyphs.push_back({ glyph, font.getHeight(), font.getTypefaceName(), font.getTypefaceStyle(),
                           juce::Point<float>().transformedBy(t.followedBy(state().transform)), state().colour });
        LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, t);
    }

    // The drawn glyphs read back as text in the theme font (white space is never drawn, so the
    // result has none).
    juce::String drawnText() const
    {
        juce::String text;
        for (const auto& g : glyphs)
            text << juce::String::charToString(themeCharacterFor(g.glyph));
        return text;
    }

    const DrawnImage* findImage(const juce::Image& wanted) const
    {
        for (const auto& i : images)
            if (i.image == wanted)
                return &i;
        return nullptr;
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Colour colour = juce::Colours::black;
        juce::Font font;
        juce::Image maskImage;
    };
    std::vector<State> states { State {} };
    State& state() { return states.back(); }

    void logFill(juce::Rectangle<float> r)
    {
        if (state().maskImage.isNull())
            fills.push_back({ r.transformedBy(state().transform), state().colour });
    }

    static juce::juce_wchar themeCharacterFor(int glyph)
    {
        static const auto table = [] {
            std::map<int, juce::juce_wchar> map;
            auto typeface = getThemeFont().getTypefacePtr();
            for (juce::juce_wchar c = 33; c < 127; ++c)
            {
                juce::Array<int> numbers;
                juce::Array<float> offsets;
                typeface->getGlyphPositions(juce::String::charToString(c), numbers, offsets);
                if (! numbers.isEmpty())
                    map.emplace(numbers.getFirst(), c);
            }
            return map;
        }();
        const auto found = table.find(glyph);
        return found != table.end() ? found->second : juce::juce_wchar('?');
    }
};

// Paints the component's own paint() into a transparent image of its size while recording.
struct Recording
{
    juce::Image canvas;
    std::unique_ptr<RecordingContext> context;

    explicit Recording(juce::Component& c)
        : canvas(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true),
          context(std::make_unique<RecordingContext>(canvas))
    {
        juce::Graphics g(*context);
        c.paint(g);
    }
    RecordingContext* operator->() const { return context.get(); }
};

inline void expectRect(juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 0.01f)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}

inline juce::String withoutSpaces(const juce::String& s) { return s.removeCharacters(" "); }

// The embedded image of a resource, as the controls fetch it (the cache hands out one object).
inline juce::Image resourceImage(const char* identifier)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(identifier, size);
    return juce::ImageCache::getFromMemory(data, size);
}

// Whether `drawn` is `mask`'s shape in `colour`: the same size, the mask's coverage in every
// pixel, and the colour wherever the mask shows.
inline bool isSilhouetteOf(const juce::Image& drawn, const juce::Image& mask, juce::Colour colour)
{
    if (drawn.getBounds() != mask.getBounds())
        return false;
    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            const auto coverage = mask.getPixelAt(x, y).getAlpha();
            const auto pixel = drawn.getPixelAt(x, y);
            if (std::abs(pixel.getAlpha() - coverage) > 1)
                return false;
            if (coverage > 64
                && (std::abs(pixel.getRed() - colour.getRed()) > 2 || std::abs(pixel.getGreen() - colour.getGreen()) > 2
                    || std::abs(pixel.getBlue() - colour.getBlue()) > 2))
                return false;
        }
    return true;
}

// A mouse event at a point of the component, with the left button down when `pressed`.
inline juce::MouseEvent mouseAt(juce::Component& c, float x, float y, bool pressed = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            pressed ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, clicks, false);
}

// Delivers pending asynchronous messages (value-change notifications sent with
// sendNotificationAsync, attachment updates from other threads).
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Moves the mouse in, presses and releases it at one point of the component, as a click does.
inline void clickAt(juce::Component& c, float x, float y)
{
    c.mouseEnter(mouseAt(c, x, y));
    c.mouseMove(mouseAt(c, x, y));
    c.mouseDown(mouseAt(c, x, y, true));
    c.mouseUp(mouseAt(c, x, y));
}

// A click delivered through the button itself, as its keyboard and accessibility handling do.
inline void clickButton(juce::Button& button)
{
    button.triggerClick();
    dispatchPendingMessages();
}

// Writes the image to <build folder>/snapshots/<name>.png for a person to look at.
inline void writeSnapshotFile(const juce::Image& image, const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getChildFile("snapshots");
    folder.createDirectory();
    auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    if (juce::FileOutputStream out(file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

// The component and its children as the user sees them, also written to
// <build folder>/snapshots/<name>.png.
inline juce::Image snapshot(juce::Component& c, const juce::String& name)
{
    auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    writeSnapshotFile(image, name);
    return image;
}

} // namespace editortest
