#pragma once

#include <JuceHeader.h>

#include "EditorTestSupport.h"

// A window on a pretend screen, for tests that need what only a real window gives: the mouse
// routed by JUCE itself (enter and exit as the pointer crosses children, double-clicks told from
// single ones by time and place) and painting the way a desktop window paints, which redraws only
// the areas that components asked to repaint and keeps every other pixel of the previous frame.
// A picture that stays wrong until something else is repainted shows up in `screen` just as it
// does on a real display.
namespace editortest
{

class PretendScreenPeer : public juce::ComponentPeer
{
public:
    PretendScreenPeer(juce::Component& window, int windowStyle)
        : juce::ComponentPeer(window, windowStyle)
    {
        place(window.getBounds());
    }

    // Paints every area asked for since the last frame, as one frame: one graphics context
    // clipped to the list of areas, drawn into the kept screen image.
    void performAnyPendingRepaintsNow() override
    {
        const auto areas = pendingAreas;
        pendingAreas.clear();
        if (areas.isEmpty())
            return;

        juce::LowLevelGraphicsSoftwareRenderer context(screen, {}, areas);
        handlePaint(context);
    }

    juce::Image screen;

    // ComponentPeer
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override
    {
        place(newBounds);
        handleMovedOrResized();
    }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> localPos, bool) const override { return bounds.withZeroOrigin().contains(localPos); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>& area) override
    {
        pendingAreas.add(area.getIntersection(bounds.withZeroOrigin()));
    }
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    // A new size starts from a blank screen that is painted whole.
    void place(juce::Rectangle<int> newBounds)
    {
        const bool resized = screen.isNull() || newBounds.getWidth() != bounds.getWidth()
                             || newBounds.getHeight() != bounds.getHeight();
        bounds = newBounds;
        if (resized)
        {
            screen = juce::Image(juce::Image::RGB, juce::jmax(1, bounds.getWidth()), juce::jmax(1, bounds.getHeight()), true);
            pendingAreas = bounds.withZeroOrigin();
        }
    }

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> pendingAreas;
};

// The window frame: holds one component (the editor, a dialog's host) at its top-left corner
// and puts itself on the pretend screen.
class PretendWindow : public juce::Component
{
public:
    explicit PretendWindow(juce::Component& shown) : content(shown)
    {
        addAndMakeVisible(content);
        setBounds(content.getLocalBounds());
        addToDesktop(0);
        setVisible(true);
        showNextFrame();
    }

    ~PretendWindow() override
    {
        removeFromDesktop();
        removeChildComponent(&content);
    }

    // As a window frame does, so that see-through content is drawn over the same ground each time.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void resized() override { content.setBounds(getLocalBounds()); }

    PretendScreenPeer& peer() const { return *static_cast<PretendScreenPeer*>(getPeer()); }

    // Delivers pending messages, then paints what was asked to be repainted.
    void showNextFrame()
    {
        dispatchPendingMessages();
        peer().performAnyPendingRepaintsNow();
    }

    // What the screen shows now, also written to <build folder>/snapshots/<name>.png.
    juce::Image screenshot(const juce::String& name)
    {
        showNextFrame();
        auto image = peer().screen.createCopy();
        writeSnapshotFile(image, name);
        return image;
    }

    // Pixels of `area` (in window coordinates) where the screen differs from a full repaint of
    // the window as it stands: what partial repaints left stale or drew wrongly. Differences of
    // a few levels are not counted: a run of pixels split by the edges of the repainted areas
    // samples a scaled image from slightly different starting points.
    int pixelsUnlikeAFullRepaint(juce::Rectangle<int> area)
    {
        showNextFrame();
        const auto& screen = peer().screen;
        juce::Image fresh(juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);
        {
            juce::LowLevelGraphicsSoftwareRenderer context(fresh, {}, fresh.getBounds());
            peer().handlePaint(context);
        }

        const auto unlike = [](juce::Colour a, juce::Colour b) {
            constexpr int tolerance = 4;
            return std::abs(a.getRed() - b.getRed()) > tolerance || std::abs(a.getGreen() - b.getGreen()) > tolerance
                   || std::abs(a.getBlue() - b.getBlue()) > tolerance;
        };
        area = area.getIntersection(screen.getBounds());
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += unlike(screen.getPixelAt(x, y), fresh.getPixelAt(x, y)) ? 1 : 0;
        return differing;
    }

    // The mouse as the operating system reports it, at a point of the window. Clicks are a
    // couple of seconds apart, the two clicks of a double-click 100 ms.
    void moveMouseTo(juce::Point<float> p) { mouseEvent(p, {}); }
    void click(juce::Point<float> p)
    {
        eventTime += 2000;
        pressAndRelease(p);
    }
    void doubleClick(juce::Point<float> p)
    {
        click(p);
        pressAndRelease(p);
    }

    // The point of `c` (a component inside this window) at `local`, in window coordinates.
    juce::Point<float> pointOf(juce::Component& c, juce::Point<float> local) const
    {
        return getLocalPoint(&c, local);
    }

protected:
    juce::ComponentPeer* createNewPeer(int windowStyle, void*) override { return new PretendScreenPeer(*this, windowStyle); }

private:
    void pressAndRelease(juce::Point<float> p)
    {
        mouseEvent(p, juce::ModifierKeys::leftButtonModifier);
        mouseEvent(p, {});
    }

    void mouseEvent(juce::Point<float> p, juce::ModifierKeys buttons)
    {
        eventTime += 50;
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                eventTime);
        showNextFrame();
    }

    juce::Component& content;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

} // namespace editortest
