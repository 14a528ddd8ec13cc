/*
 * Checks the two-half stepping selector: a press on the left half steps back and one on the right
 * half steps forward, wrapping at both ends, and when the selector is bound to a parameter each
 * click reaches the host as one begin, value, end gesture. The BoundSelectors fixture wires the
 * selector the way the settings overlay does. Tests drive it with synthetic mouse events through
 * clickHalf, then read the index, what the host saw and what a Recording captured of its painting.
 * The last two tests use unbound selectors to check stepping with one item or none, and the key,
 * arrow and text drawn in each mouse state.
 */
#include "EditorTestSupport.h"
#include "HostGestureLog.h"

#include "controls/SelectButton.h"

using namespace editortest;

namespace
{
// Enters the given half, then clicks there (down and up).
void clickHalf(SelectButton& selector, int side)
{
    // Side 1 is 10 px in from the left edge and any other side is 10 px in from the right edge; on
    // the 164-wide selectors here that is x = 10 or x = 154.
    const auto x = side == 1 ? 10.0f : (float) selector.getWidth() - 10.0f;
    selector.mouseEnter(mouseAt(selector, x, 10));
    selector.mouseDown(mouseAt(selector, x, 10, true));
    selector.mouseUp(mouseAt(selector, x, 10));
}

// Twenty-one items, 430 to 450 in steps of 1, so index 10 shows "440" and one step is 1/20 of the
// normalised range.
juce::StringArray tuningItems()
{
    juce::StringArray items;
    for (int hz = 430; hz <= 450; ++hz)
        items.add(juce::String(hz));
    return items;
}
} // namespace

// Each test binds the selector to one parameter of the base fixture's processor, both through the
// selector itself and through a slider attachment.
class BoundSelectors : public BoundControlTest
{
public:
    SelectButton selector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    // Set up the way the settings overlay does it.
    void bind(const char* id, const juce::StringArray& items)
    {
        // The width, binding, attachment, items and bounds are set in the same order the settings
        // overlay uses.
        selector.setReferenceWidth(164);
        selector.attachToParameter(processor->apvts, id);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor->apvts, id, selector);
        selector.setItems(items);
        selector.setBounds(0, 0, 164, 40);
    }

    void TearDown() override
    {
        // The attachment refers to processor->apvts, so it is released before anything the base
        // tear-down releases.
        attachment.reset();
        BoundControlTest::TearDown();
    }
};

// Host value 3 is the last of four items, so a right click wraps to 0 (sent as 0.000) and a left
// click wraps back to 3 (sent as 1.000, stored as the plain 3).
TEST_F(BoundSelectors, StepsWrapAroundAndEachClickSendsTheNewItemAsOneGesture)
{
    bind("LFO_BPM", { "Off", "BPM Normal", "BPM Triplet", "BPM Dot" });
    hostSets("LFO_BPM", 3.0f);
    ASSERT_EQ(selector.getIndex(), 3);

    clickHalf(selector, 2);
    EXPECT_EQ(selector.getIndex(), 0);
    EXPECT_EQ(hostSaw("LFO_BPM"), (Seen { "begin", "0.000", "end" }));
    EXPECT_EQ(selector.getValue(), 0.0);

    forgetHostEvents();
    clickHalf(selector, 1);
    EXPECT_EQ(selector.getIndex(), 3);
    EXPECT_EQ(hostSaw("LFO_BPM"), (Seen { "begin", "1.000", "end" }));
    EXPECT_EQ(processor->apvts.getRawParameterValue("LFO_BPM")->load(), 3.0f);
}

// From 440 (index 10), a right click gives index 11, which is sent as 11/20 = 0.550, and a left
// click returns to 10/20 = 0.500.
TEST_F(BoundSelectors, TuningRowSendsElevenTwentiethsOneStepAboveTheMiddle)
{
    bind("GLOBAL_TUNE", tuningItems());
    hostSets("GLOBAL_TUNE", 10.0f);
    {
        Recording r(selector);
        EXPECT_EQ(r->drawnText(), "440");
    }

    clickHalf(selector, 2);
    EXPECT_EQ(hostSaw("GLOBAL_TUNE"), (Seen { "begin", "0.550", "end" }));
    forgetHostEvents();
    clickHalf(selector, 1);
    EXPECT_EQ(hostSaw("GLOBAL_TUNE"), (Seen { "begin", "0.500", "end" }));
}

// From index 1 of three items, the first press steps to 2 (sent as 1.000) and the second press
// wraps to 0; mouseDoubleClick must add no third gesture and must not jump to a default.
TEST_F(BoundSelectors, ADoubleClickIsTwoStepsAndNeverAReset)
{
    bind("TRACKING", { "Full", "Half", "Off" });
    hostSets("TRACKING", 1.0f);

    const auto right = mouseAt(selector, 150, 10, true);
    selector.mouseEnter(right);
    selector.mouseDown(right);
    selector.mouseUp(right);
    // The second press and release are built with the extra argument 2, followed by
    // mouseDoubleClick, as a real double click would arrive.
    selector.mouseDown(mouseAt(selector, 150, 10, true, 2));
    selector.mouseUp(mouseAt(selector, 150, 10, false, 2));
    selector.mouseDoubleClick(mouseAt(selector, 150, 10, false, 2));

    EXPECT_EQ(hostSaw("TRACKING"), (Seen { "begin", "1.000", "end", "begin", "0.000", "end" }));
    EXPECT_EQ(selector.getIndex(), 0);
    EXPECT_EQ(selector.getValue(), 0.0);
}

TEST_F(BoundSelectors, TheShownItemFollowsTheHost)
{
    bind("VOICE_COUNT", { "16 Voices", "8 Voices", "6 Voices", "4 Voices" });
    // drawnText holds no spaces, so the item "6 Voices" is expected as "6Voices".
    for (const auto& [value, text] : { std::pair { 2.0f, "6Voices" }, std::pair { 0.0f, "16Voices" } })
    {
        hostSets("VOICE_COUNT", value);
        EXPECT_EQ(selector.getIndex(), (int) value);
        Recording r(selector);
        EXPECT_EQ(r->drawnText(), text);
    }
}

// With four parameter values but only two items, host value 3 leaves nothing to draw. A left click
// lands on the last item and a right click lands on the first, and neither sends a value outside
// the range.
TEST_F(BoundSelectors, AnIndexBeyondTheItemsStepsBackIntoThemAndNeverSendsBeyondTheRange)
{
    // Two names for a parameter with four values: the host's value 3 has no item.
    bind("LFO_BPM", { "Off", "On" });
    hostSets("LFO_BPM", 3.0f);
    {
        Recording r(selector);
        EXPECT_TRUE(r->glyphs.empty());
    }

    clickHalf(selector, 1);
    EXPECT_EQ(selector.getIndex(), 1);
    EXPECT_EQ(hostSaw("LFO_BPM"), (Seen { "begin", "1.000", "end" }));

    hostSets("LFO_BPM", 3.0f);
    clickHalf(selector, 2);
    EXPECT_EQ(selector.getIndex(), 0);
    EXPECT_EQ(hostSaw("LFO_BPM"), (Seen { "begin", "0.000", "end" }));
}

// With no items or a single item both halves leave the index at 0. Unbound, with a range of 0 to 2
// and three items, a left click from 0 wraps to 2 and the slider value follows.
TEST(SelectButton, OneItemOrNoneKeepsTheFirstAndUnboundItStillSteps)
{
    for (const auto& items : { juce::StringArray(), juce::StringArray { "Only" } })
    {
        SelectButton selector;
        selector.setBounds(0, 0, 164, 40);
        selector.setItems(items);
        clickHalf(selector, 2);
        clickHalf(selector, 1);
        EXPECT_EQ(selector.getIndex(), 0);
    }

    SelectButton selector;
    selector.setRange(0, 2, 1);
    selector.setBounds(0, 0, 164, 40);
    selector.setItems({ "A", "B", "C" });
    clickHalf(selector, 1);
    EXPECT_EQ(selector.getIndex(), 2);
    EXPECT_EQ(selector.getValue(), 2.0);
}

TEST(SelectButton, DrawsTheKeyTheArrowOfTheHalfUnderTheMouseAndTheItemToScale)
{
    const auto leftArrow = resourceImage("dovrin_arrow_left_png");
    const auto rightArrow = resourceImage("dovrin_arrow_right_png");
    const auto background = ColourTheme::getInstance()->getBackgroundColour();

    SelectButton selector;
    selector.setReferenceWidth(164);
    selector.setBounds(0, 0, 164, 40);
    selector.setItems({ "Full", "Half", "Off" });

    // x = 20 lies in the left half, so the left arrow is drawn at x 7 and the face is drawn inset
    // from the 164 × 40 bounds.
    selector.mouseEnter(mouseAt(selector, 20, 20));
    {
        Recording r(selector);
        ASSERT_EQ(r->fills.size(), 4u);
        expectRect(r->fills[0].bounds, { 4, 4, 156, 32 });
        EXPECT_EQ(r->fills[0].colour, juce::Colour(155, 155, 155));
        expectRect(r->fills[2].bounds, { 5, 2, 154, 28 });
        EXPECT_EQ(r->fills[2].colour, juce::Colour(243, 243, 243));
        ASSERT_EQ(r->images.size(), 1u);
        EXPECT_TRUE(r->images[0].image == leftArrow);
        EXPECT_FALSE(r->images[0].alphaFilled);
        expectRect(r->images[0].area(), { 7, 8, 16, 16 });
        EXPECT_EQ(r->drawnText(), "Full");
        EXPECT_NEAR(r->glyphs.front().fontHeight, 17.6f, 1e-4f);
        EXPECT_EQ(r->glyphs.front().colour, background);
        expectRect(selector.getTextArea(), { 4, 1, 156, 32 });
    }

    // x = 82 is exactly half of 164 and already counts as the right half, so the right arrow moves
    // to x 141.
    selector.mouseMove(mouseAt(selector, 82, 20));
    {
        Recording r(selector);
        ASSERT_EQ(r->images.size(), 1u);
        EXPECT_TRUE(r->images[0].image == rightArrow);
        expectRect(r->images[0].area(), { 141, 8, 16, 16 });
    }

    // While pressed, the face, the arrow and the text area each move 4 px down: y 2 to 6, 8 to 12
    // and 1 to 5.
    selector.mouseDown(mouseAt(selector, 82, 20, true));
    {
        Recording r(selector);
        expectRect(r->fills[2].bounds, { 5, 6, 154, 28 });
        expectRect(r->images[0].area(), { 141, 12, 16, 16 });
        expectRect(selector.getTextArea(), { 4, 5, 156, 32 });
    }
    selector.mouseUp(mouseAt(selector, 82, 20));

    // x = 200 is outside the bounds, so no arrow is drawn after the exit.
    selector.mouseExit(mouseAt(selector, 200, 20));
    {
        Recording r(selector);
        EXPECT_TRUE(r->images.empty());
    }

    // Disabled, only two fills are painted and the first takes the theme's dark colour.
    selector.setEnabled(false);
    Recording r(selector);
    ASSERT_EQ(r->fills.size(), 2u);
    EXPECT_EQ(r->fills[0].colour, ColourTheme::getInstance()->getDarkColour());
}
