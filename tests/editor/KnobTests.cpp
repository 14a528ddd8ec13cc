/*
 * Tests the editor's controls one behaviour at a time: hover help on every control kind, the knob
 * pointer angle against the slider range, skew and logarithmic mode, and what each knob draws,
 * read from a Recording of its paint calls. The BoundKnobs tests attach a control to a real
 * processor parameter through a SliderAttachment and read the host's view of it from the gesture
 * log of BoundControlTest. hostSets clears that log, so each check sees only what the control sent
 * afterwards.
 */
#include "EditorTestSupport.h"
#include "HostGestureLog.h"

#include "controls/ImageMenuButton.h"
#include "controls/KnobSlider.h"
#include "controls/LFOKnobSlider.h"
#include "controls/MenuButton.h"
#include "controls/ModeButton.h"
#include "controls/PanButton.h"
#include "controls/RateKnob.h"
#include "controls/SelectButton.h"

#include <functional>

using namespace editortest;

namespace
{
// Every expected angle is 1.2π plus 1.6π times the travel fraction, so 0 maps to 1.2π and the full
// range to 2.8π.
constexpr float pi = juce::MathConstants<float>::pi;

struct ControlKind
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
};

// Each kind is built fresh inside the loop, so no hover or label state carries from one control to
// the next; the name feeds SCOPED_TRACE to say which kind failed.
const ControlKind everyControl[] = {
    { "KnobSlider", [] { return std::make_unique<KnobSlider>(); } },
    { "RateKnob", [] { return std::make_unique<RateKnob>(); } },
    { "LFOKnobSlider", [] { return std::make_unique<LFOKnobSlider>(); } },
    { "ModeButton", [] { return std::make_unique<ModeButton>(); } },
    { "PanButton", [] { return std::make_unique<PanButton>(); } },
    { "MenuButton", [] { return std::make_unique<MenuButton>(); } },
    { "ImageMenuButton", [] { return std::make_unique<ImageMenuButton>(); } },
    { "SelectButton", [] { return std::make_unique<SelectButton>(); } },
};
} // namespace

TEST(HoverHelp, EveryControlShowsItsTextOnEntryAndTheDefaultTextOnExit)
{
    const auto defaultText = ColourTheme::getInstance()->getDefaultHelpText();

    for (const auto& kind : everyControl)
    {
        SCOPED_TRACE(kind.name);
        juce::Label helpLine;
        helpLine.setText("previous", juce::dontSendNotification);

        auto control = kind.make();
        control->setBounds(0, 0, 64, 88);
        // An ASSERT inside the loop returns from the whole test, so one kind that is not a
        // HoverHelp ends the run for the kinds after it.
        auto* help = dynamic_cast<HoverHelp*>(control.get());
        ASSERT_NE(help, nullptr);

        // Without a label nothing is written anywhere.
        help->setHelpText("Knob help.");
        control->mouseEnter(mouseAt(*control, 10, 10));
        control->mouseExit(mouseAt(*control, 100, 100));
        EXPECT_EQ(helpLine.getText(), "previous");

        help->setHelpLabel(&helpLine);
        help->setHelpLabel(nullptr); // ignored: the first label stays
        control->mouseEnter(mouseAt(*control, 10, 10));
        EXPECT_EQ(helpLine.getText(), "Knob help.");
        control->mouseExit(mouseAt(*control, 100, 100));
        EXPECT_EQ(helpLine.getText(), defaultText);

        // A control without help text leaves the line as the previous control left it.
        helpLine.setText("previous", juce::dontSendNotification);
        // With empty help text, entry leaves the line alone, but exit still writes the default
        // text.
        help->setHelpText({});
        control->mouseEnter(mouseAt(*control, 10, 10));
        EXPECT_EQ(helpLine.getText(), "previous");
        control->mouseExit(mouseAt(*control, 100, 100));
        EXPECT_EQ(helpLine.getText(), defaultText);
    }
}

TEST(KnobSlider, PointerTurnsFromOnePointTwoToTwoPointEightPiFollowingTheRangesSkew)
{
    // Worked cases: halfway is 50/100 = 0.5, giving 1.2π + 0.8π = 2.0π; with skew 0.5 the fraction
    // is 0.25^0.5 = 0.5, also 2.0π; the cutoff case uses ln(1000/20) / ln(12000/20) ≈ 0.612
    // whatever the skew, and a range starting at 0 has no logarithm, so there the skew decides.
    const struct
    {
        const char* what;
        double minimum, maximum, skew, value;
        int logarithmic;
        float angle;
    } cases[] = {
        { "minimum", 0, 100, 1, 0, 0, 1.2f * pi },
        { "maximum", 0, 100, 1, 100, 0, 2.8f * pi },
        { "halfway, drawn as in the image", 0, 100, 1, 50, 0, 2.0f * pi },
        { "skew 0.5 at a quarter turns halfway", 0, 100, 0.5, 25, 0, 2.0f * pi },
        { "cutoff at 1 kHz, whatever the skew", 20, 12000, 0.3, 1000, 1,
          1.2f * pi + 1.6f * pi * (float) ((std::log(1000.0) - std::log(20.0)) / (std::log(12000.0) - std::log(20.0))) },
        { "logarithmic over a range from 0 uses the skew", 0, 100, 1, 50, 1, 2.0f * pi },
        { "logarithmic at 0 uses the skew", 0, 100, 1, 0, 1, 1.2f * pi },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KnobSlider knob;
        knob.setRange(c.minimum, c.maximum);
        knob.setSkewFactor(c.skew);
        knob.setValue(c.value);
        // The logarithmic mode is set after the value, so getPointerAngle is expected to read the
        // mode when asked, not when the value was set.
        knob.setLogarithmic(c.logarithmic);
        EXPECT_NEAR(knob.getPointerAngle(), c.angle, 1e-5f);
    }
}

TEST(KnobSlider, TurnsOnlyTheBaseImageAboutTheKnobCentreAndLightsItWhileHovered)
{
    const auto base = resourceImage("dovrin_knob_base_01_png");
    const auto light = resourceImage("dovrin_knob_base_light_01_png");
    const auto top = resourceImage("dovrin_knob_top_01_png");

    KnobSlider knob;
    knob.setBounds(0, 0, 64, 88);
    knob.setRange(0, 100);
    knob.setValue(100);

    for (const bool hovered : { false, true })
    {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        // The hovered pass comes second and never exits, so the order false then true is what
        // keeps the unhovered pass unlit.
        if (hovered)
            knob.mouseEnter(mouseAt(knob, 30, 60));

        // Images are expected in paint order: the base first, then the top.
        Recording r(knob);
        ASSERT_EQ(r->images.size(), 2u);
        const auto& drawnBase = r->images[0];
        const auto& drawnTop = r->images[1];
        EXPECT_TRUE(drawnBase.image == (hovered ? light : base));
        EXPECT_TRUE(drawnTop.image == top);

        // The knob fills the bottom square (0, 24, 64, 64); only the base turns, about its centre.
        EXPECT_NEAR(drawnTop.area().getX(), 0, 0.01f);
        EXPECT_NEAR(drawnTop.area().getY(), 24, 0.01f);
        EXPECT_NEAR(drawnTop.area().getWidth(), 64, 0.01f);
        EXPECT_NEAR(drawnTop.rotation(), 0, 1e-6f);
        // At value 100 the base should turn 2.8π; remainder compares the angles modulo a full
        // turn, so an angle stored as 0.8π also passes.
        EXPECT_NEAR(std::remainder(drawnBase.rotation() - 2.8f * pi, 2.0f * pi), 0, 1e-5f);
        // The 64×88 bounds leave a 64×64 square from y = 24, whose centre is (32, 56).
        EXPECT_NEAR(drawnBase.centre().x, 32, 0.01f);
        EXPECT_NEAR(drawnBase.centre().y, 56, 0.01f);
    }
}

class BoundKnobs : public BoundControlTest
{
};

TEST_F(BoundKnobs, ACutoffKnobFollowsTheParameterOnALogarithmicScale)
{
    KnobSlider knob;
    knob.setLogarithmic(1);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(processor->apvts, "FILTER_1", knob);
    // The attachment sets the range from the parameter, so the skew is set after it; on the
    // logarithmic scale a midpoint of 500 must not move the knob away from the logarithmic
    // fraction.
    knob.setSkewFactorFromMidPoint(500.0);

    hostSets("FILTER_1", 1000.0f);
    EXPECT_DOUBLE_EQ(knob.getValue(), 1000.0);
    // ln 50 / ln 600 ≈ 3.912 / 6.397 ≈ 0.612.
    const auto expected = (std::log(1000.0) - std::log(20.0)) / (std::log(12000.0) - std::log(20.0));
    EXPECT_NEAR(knob.getTravelFraction(), expected, 1e-9);
    EXPECT_NEAR(expected, 0.612, 0.001);
}

TEST_F(BoundKnobs, DraggingAKnobChangesItsParameterInsideOneGesture)
{
    KnobSlider knob;
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setBounds(0, 0, 64, 88);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(processor->apvts, "OSC1_1", knob);
    hostSets("OSC1_1", 0.0f);

    // Dragging from y = 60 up to y = 30 on a vertical-drag rotary raises the value from 0, so the
    // host should see begin, at least one value, then end.
    knob.mouseDown(mouseAt(knob, 32, 60, true));
    knob.mouseDrag(mouseAt(knob, 32, 30, true));
    knob.mouseUp(mouseAt(knob, 32, 30));

    const auto seen = hostSaw("OSC1_1");
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "begin");
    EXPECT_EQ(seen.back(), "end");
    EXPECT_GT(parameter("OSC1_1").getValue(), 0.0f);
    // The knob and the parameter must agree once the parameter's normalised value is converted
    // back to the plain range.
    EXPECT_FLOAT_EQ((float) knob.getValue(), parameter("OSC1_1").convertFrom0to1(parameter("OSC1_1").getValue()));
}

// Steps run 0 to 13; step 5, for one, gives 1.2π + 1.6π × 5/13 ≈ 1.815π.
TEST_F(BoundKnobs, RateKnobNamesTheTempoStepAndTurnsLinearlyAcrossTheFourteenSteps)
{
    RateKnob knob;
    knob.setBounds(0, 0, 64, 88);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(processor->apvts, "LFO_3b", knob);

    const struct
    {
        float step;
        const char* name;
    } cases[] = { { 0, "32 bars" }, { 5, "1 bar" }, { 8, "1/8" }, { 13, "1/256" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        hostSets("LFO_3b", c.step);
        EXPECT_EQ(knob.getStepIndex(), (int) c.step);
        EXPECT_NEAR(knob.getPointerAngle(), 1.2f * pi + 1.6f * pi * c.step / 13.0f, 1e-5f);

        Recording r(knob);
        // The expected name is compared with its spaces removed.
        EXPECT_EQ(r->drawnText(), withoutSpaces(c.name));
        ASSERT_FALSE(r->glyphs.empty());
        // The name's font height is 0.225 of the width: 64 × 0.225 = 14.4.
        EXPECT_NEAR(r->glyphs.front().fontHeight, 64.0f * 0.225f, 1e-4f);
        EXPECT_EQ(r->glyphs.front().colour, juce::Colours::black);
        // The name sits in the top quarter, above the knob.
        EXPECT_LT(r->glyphs.front().origin.y, 88.0f * 0.3f);
    }
}

TEST_F(BoundKnobs, LfoShapeKnobShowsTheShapesImageAndNameAndLightsItWhileHovered)
{
    LFOKnobSlider knob;
    knob.setBounds(0, 0, 64, 88);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment(processor->apvts, "LFO_1", knob);
    const auto top = resourceImage("dovrin_lfo_knob_top_only_png");

    const struct
    {
        float shape;
        const char* name;
    } cases[] = { { 0, "TRI" }, { 2, "SAW-1" }, { 7, "S & H" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        hostSets("LFO_1", c.shape);
        // Each shape index picks its own base and lit-base resources, such as shape 2 giving the
        // names ending in 2_png.
        const auto id = juce::String((int) c.shape) + "_png";
        const auto base = resourceImage(("dovrin_lfo_knob_base_" + id).toRawUTF8());
        const auto light = resourceImage(("dovrin_lfo_knob_base_light_" + id).toRawUTF8());

        // The previous case left the knob hovered, so it is exited before the unlit picture is
        // taken.
        knob.mouseExit(mouseAt(knob, 100, 100));
        {
            Recording r(knob);
            ASSERT_EQ(r->images.size(), 2u);
            EXPECT_TRUE(r->images[0].image == base);
            EXPECT_TRUE(r->images[1].image == top);
            EXPECT_EQ(r->drawnText(), withoutSpaces(c.name));
            // Knob centred in the top square, 0.9375 of the width; the name below it.
            const auto area = r->images[0].area();
            // 64 × 0.9375 = 60, and centring leaves 2 on each side.
            EXPECT_NEAR(area.getX(), 2, 0.01f);
            EXPECT_NEAR(area.getY(), 2, 0.01f);
            EXPECT_NEAR(area.getWidth(), 60, 0.01f);
            EXPECT_NEAR(r->images[0].rotation(), 0, 1e-6f);
            // The name sits below 88 × 0.72 = 63.36.
            EXPECT_GT(r->glyphs.front().origin.y, 88.0f * 0.72f);
        }
        knob.mouseEnter(mouseAt(knob, 10, 10));
        {
            Recording r(knob);
            EXPECT_TRUE(r->images[0].image == light);
        }
    }
}

TEST(LFOKnobSlider, AValueWithoutAShapeDrawsNoNameAndKeepsTheLastShapesImage)
{
    LFOKnobSlider knob;
    knob.setBounds(0, 0, 64, 88);
    knob.setRange(0, 10, 1);
    const auto lastShape = resourceImage("dovrin_lfo_knob_base_6_png");

    // Painting once at shape 6 lets the knob settle on that shape's image before moving to a value
    // with no shape.
    knob.setValue(6);
    {
        Recording r(knob);
    }
    // Value 9 has no shape, so the knob keeps shape 6's image and draws no text.
    knob.setValue(9);
    Recording r(knob);
    ASSERT_EQ(r->images.size(), 2u);
    EXPECT_TRUE(r->images[0].image == lastShape);
    EXPECT_TRUE(r->glyphs.empty());
}
