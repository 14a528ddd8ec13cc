#include "EditorTestSupport.h"
#include "PluginProcessor.h"
#include "ScopeView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using kestavon::scopeRingSize;

namespace
{
class ScopeView : public ::testing::Test
{
protected:
    ScopeView()
    {
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
        setParameter("H_SCALE", 1);
        setParameter("V_SCALE", 1);
        setParameter("TRIGGER_LEVEL", 0);
        setParameter("TRIGGER_POS", 0);
        view.setProcessor(processor.get());
        view.setSize(428, 260);
    }

    void setParameter(const char* id, float plainValue)
    {
        auto* parameter = processor->apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    // With no voice sounding every full ring is published as it stands from position 512 on.
    void publishFrame(const std::vector<float>& ring)
    {
        for (float x : ring)
            processor->engine.captureScopeSample(x);
    }

    void publishConstantFrame(float value) { publishFrame(std::vector<float>(scopeRingSize, value)); }

    juce::Image paintView()
    {
        juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g(image);
        view.paint(g);
        return image;
    }

    static bool isTrace(juce::Colour c) { return c.getGreen() > 230 && c.getRed() < 40 && c.getBlue() < 40; }
    // The dashed markers, possibly spread over two pixel rows or columns by anti-aliasing.
    static bool isMarker(juce::Colour c) { return c.getGreen() > 90 && c.getGreen() < 215 && c.getRed() < 40; }

    // Rows of the screen that hold trace pixels in one column.
    static std::vector<int> traceRows(const juce::Image& image, int x)
    {
        std::vector<int> rows;
        for (int y = 0; y < 137; ++y)
            if (isTrace(image.getPixelAt(x, y)))
                rows.push_back(y);
        return rows;
    }

    // Where a line crosses a row or column of pixels, in the view's coordinates (pixel i spans
    // i to i + 1), or -1 when it does not.
    template <typename Predicate>
    static double lineCentre(const juce::Image& image, bool alongColumn, int fixed, int length, Predicate matches)
    {
        int first = -1, last = -1;
        for (int i = 0; i < length; ++i)
        {
            const auto c = alongColumn ? image.getPixelAt(fixed, i) : image.getPixelAt(i, fixed);
            if (matches(c))
            {
                if (first < 0)
                    first = i;
                last = i;
            }
            else if (first >= 0)
                break;
        }
        return first < 0 ? -1.0 : 0.5 * (first + last) + 0.5;
    }

    static double traceCentre(const juce::Image& image, int x) { return lineCentre(image, true, x, 137, isTrace); }

    std::unique_ptr<KestavonAudioProcessor> processor = std::make_unique<KestavonAudioProcessor>();
    Oscilloscope view;
};

// The design places knob c at (22 + 108c, 142, 64, 88) and its caption at
// (-10 + 108c, 230, 128, 20) units; the layout's 32-bit factors fall a hair short of some of
// these, and truncation then takes a pixel off.
TEST_F(ScopeView, KnobsAndCaptionsScaleWithTheViewWidth)
{
    struct BoundsCase
    {
        int width, control;
        juce::Rectangle<int> knob, caption;
    };
    const BoundsCase cases[] = {
        { 428, 0, { 22, 142, 63, 88 }, { -9, 230, 127, 19 } },
        { 428, 1, { 130, 142, 63, 88 }, { 98, 230, 127, 19 } },
        { 428, 3, { 346, 142, 63, 88 }, { 314, 230, 127, 19 } },
        { 214, 0, { 11, 71, 31, 44 }, { -4, 115, 63, 9 } },
        { 214, 2, { 119, 71, 31, 44 }, { 103, 115, 63, 9 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " control " + juce::String(c.control));
        view.setSize(c.width, c.width * 260 / 428);
        EXPECT_EQ(view.getKnob(c.control).getBounds(), c.knob);
        EXPECT_EQ(view.getCaption(c.control).getBounds(), c.caption);
    }
}

TEST_F(ScopeView, KnobsAreCaptionedAndBoundToTheScopeParameters)
{
    const char* const captions[] = { "H SCALE", "V SCALE", "TRIG LEVEL", "TRIG POS" };
    const char* const parameters[] = { "H_SCALE", "V_SCALE", "TRIGGER_LEVEL", "TRIGGER_POS" };

    for (int c = 0; c < Oscilloscope::numControls; ++c)
    {
        SCOPED_TRACE(captions[c]);
        EXPECT_EQ(view.getCaption(c).getText(), captions[c]);
        const auto& range = processor->apvts.getParameter(parameters[c])->getNormalisableRange();
        view.getKnob(c).setValue(range.end, juce::sendNotificationSync);
        EXPECT_EQ(processor->apvts.getRawParameterValue(parameters[c])->load(), range.end);
        setParameter(parameters[c], range.start);
        EXPECT_EQ(view.getKnob(c).getValue(), range.start);
    }
}

TEST_F(ScopeView, HoveringAKnobShowsItsHelp)
{
    juce::Label help;
    view.setHelpLabel(&help);
    view.setHelpLabel(nullptr);
    auto& knob = view.getKnob(2);
    knob.mouseEnter(editortest::mouseAt(knob, 1, 1));
    EXPECT_EQ(help.getText(), "Trigger Level: Adjusts vertical trigger level to stabilize the waveform.");
}

TEST_F(ScopeView, TraceFollowsThePublishedFrameAndTheVerticalScale)
{
    publishConstantFrame(0.3f);

    // Centre line at 130 - 64 = 66; the frame value is drawn upward by 100 units per unit of
    // signal times V_SCALE.
    EXPECT_NEAR(traceCentre(paintView(), 200), 66 - 30, 1.0);
    setParameter("V_SCALE", 2);
    EXPECT_NEAR(traceCentre(paintView(), 200), 66 - 60, 1.0);

    publishConstantFrame(-0.25f);
    EXPECT_NEAR(traceCentre(paintView(), 200), 66 + 50, 1.0);
    editortest::snapshot(view, "scope-constant-frame");
}

TEST_F(ScopeView, HalfScaleViewDrawsTheSameFrameAtHalfSize)
{
    view.setSize(214, 130);
    publishConstantFrame(0.3f);
    // One pixel thick here, so anti-aliasing spreads it over two rows at half brightness.
    const auto lit = [](juce::Colour c) { return c.getGreen() > 140 && c.getRed() < 40; };
    EXPECT_NEAR(lineCentre(paintView(), true, 100, 68, lit), 33 - 15, 0.5);
}

TEST_F(ScopeView, MarkersShowTriggerLevelAndPosition)
{
    struct MarkerCase
    {
        float level, position;
        int expectedRow, expectedColumn;
    };
    // At 48 kHz one frame sample is two pixels wide: position 50 puts the trigger point
    // trunc(427 * 0.25) = 106 samples in and the position line at trunc(427 * 0.5) = 213.
    const MarkerCase cases[] = {
        { 0, 0, 66, 0 },
        { 4, 50, 66 - 26, 213 },
        { -10, 100, 66 + 65, 427 },
    };

    publishConstantFrame(0.5f); // keeps the trace clear of the markers
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.level) + " / " + juce::String(c.position));
        setParameter("TRIGGER_LEVEL", c.level);
        setParameter("TRIGGER_POS", c.position);
        const auto image = paintView();

        EXPECT_NEAR(lineCentre(image, true, 1, 137, isMarker), c.expectedRow, 0.5);
        EXPECT_NEAR(lineCentre(image, false, 1, 428, isMarker), c.expectedColumn, 0.5);
    }
}

TEST_F(ScopeView, TriggerPositionShiftsTheTraceByItsSampleOffset)
{
    // A frame that steps from low to high at its first sample: the frame ends with the stretch
    // before the trigger.
    std::vector<float> ring(scopeRingSize, 0.5f);
    for (int i = 512 + scopeRingSize - 300; i < 512 + scopeRingSize; ++i)
        ring[static_cast<size_t>(i % scopeRingSize)] = -0.5f;
    publishFrame(ring);

    setParameter("TRIGGER_POS", 50);
    const auto image = editortest::snapshot(view, "scope-trigger-position");
    // 106 samples before the trigger point, two pixels each: low until x 212, high after.
    EXPECT_NEAR(traceCentre(image, 150), 66 + 50, 1.0);
    EXPECT_NEAR(traceCentre(image, 260), 66 - 50, 1.0);
}

TEST_F(ScopeView, PaintsTheSameFrameUntilTheNextOneIsPublished)
{
    publishConstantFrame(0.3f);
    EXPECT_NEAR(traceCentre(paintView(), 200), 36, 1.0);

    // Most of a ring captured, nothing published: every paint shows the last frame.
    for (int i = 0; i < scopeRingSize - 1; ++i)
        processor->engine.captureScopeSample(-0.4f);
    EXPECT_NEAR(traceCentre(paintView(), 200), 36, 1.0);
    EXPECT_NEAR(traceCentre(paintView(), 200), 36, 1.0);

    processor->engine.captureScopeSample(-0.4f);
    EXPECT_NEAR(traceCentre(paintView(), 200), 106, 1.0);
}

// The audio thread publishes flat frames at alternating heights as fast as it can while the
// view paints: every paint must show one flat line, never parts of two frames.
TEST_F(ScopeView, NeverDrawsAFrameBeingWritten)
{
    std::atomic<bool> stop { false };
    std::thread audio([&] {
        std::vector<float> high(scopeRingSize, 0.4f), low(scopeRingSize, -0.4f);
        for (bool flip = false; ! stop.load(); flip = ! flip)
            publishFrame(flip ? high : low);
    });

    int mixed = 0;
    for (int paint = 0; paint < 400; ++paint)
    {
        const auto image = paintView();
        std::vector<double> centres;
        for (int x = 10; x < 428; x += 40)
            centres.push_back(traceCentre(image, x));
        for (double c : centres)
            mixed += std::abs(c - centres.front()) > 1.0 ? 1 : 0;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(mixed, 0);
}

TEST_F(ScopeView, WithoutASampleRateDrawsNoTraceAndNoPositionLine)
{
    auto fresh = std::make_unique<KestavonAudioProcessor>();
    Oscilloscope unprepared;
    unprepared.setProcessor(fresh.get());
    unprepared.setSize(428, 260);
    for (int i = 0; i < scopeRingSize; ++i)
        fresh->engine.captureScopeSample(0.3f);

    const auto image = editortest::snapshot(unprepared, "scope-no-sample-rate");
    for (int x = 0; x < 428; x += 7)
        EXPECT_TRUE(traceRows(image, x).empty()) << x;
    EXPECT_FALSE(isMarker(image.getPixelAt(0, 1)));
    EXPECT_TRUE(isMarker(image.getPixelAt(1, 66))) << "the trigger level needs no rate";
}

TEST_F(ScopeView, DrawsScreenPlateAndScrews)
{
    const auto image = editortest::snapshot(view, "scope-view-428");
    const auto theme = ColourTheme::getInstance();
    EXPECT_EQ(image.getPixelAt(200, 100), juce::Colour(0, 64, 0));
    EXPECT_EQ(image.getPixelAt(2, 139), theme->getBackgroundColour()) << "edge between screen and plate";
    EXPECT_EQ(image.getPixelAt(2, 200), theme->getPanelColourD());
    EXPECT_NE(image.getPixelAt(10, 151), theme->getPanelColourD()) << "screw";
    EXPECT_NE(image.getPixelAt(417, 250), theme->getPanelColourD()) << "screw";

    view.setSize(214, 130);
    editortest::snapshot(view, "scope-view-214");
}
} // namespace
