/*
 * Exercises the two lever controls, the three-position ModeButton and the two-position PanButton,
 * on a 48 by 64 area whose bottom 48-pixel square holds the lever picture and whose top holds its
 * name. BoundLevers binds a lever to a processor parameter twice, for host gestures and through a
 * slider attachment, then drives it with direct mouse calls; hostSaw reports what the host log
 * received for one parameter, and Recording captures what a single paint draws. The zones follow
 * from that square: for ModeButton, y below 32 is the top position, 32 to 47 the middle and 48 or
 * more the bottom, and PanButton turns on above y 40.
 */
#include "EditorTestSupport.h"
#include "HostGestureLog.h"

#include "controls/ModeButton.h"
#include "controls/PanButton.h"

using namespace editortest;

namespace
{
// Lever images held for the whole test so the cache hands the controls the same objects.
struct LeverImages
{
    juce::Image base = resourceImage("dovrin_lever_base_01_png");
    juce::Image baseLight = resourceImage("dovrin_lever_base_light_01_png");
    juce::Image down = resourceImage("dovrin_lever_down_01_png");
    juce::Image middle = resourceImage("dovrin_lever_middle_01_png");
    juce::Image up = resourceImage("dovrin_lever_up_01_png");
    juce::Image lampOn = resourceImage("dovrin_lever_on_01_png");
    juce::Image lampOff = resourceImage("dovrin_lever_off_01_png");
};

// A press and a release at the same point, x 24 being the horizontal middle of the 48-wide lever.
void press(juce::Component& lever, int y)
{
    lever.mouseDown(mouseAt(lever, 24, (float) y, true));
    lever.mouseUp(mouseAt(lever, 24, (float) y));
}
} // namespace

class BoundLevers : public BoundControlTest
{
public:
    LeverImages images;

    // Bound the way the editor binds a lever: gestures and a slider attachment to one parameter.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> bind(Lever& lever, const char* id)
    {
        // These bounds fix the zones that every expectation below counts on.
        lever.setBounds(0, 0, 48, 64);
        // attachToParameter carries the begin and end of each gesture; the returned attachment
        // keeps the slider value and the parameter in step, so each test holds it for as long as
        // it uses the lever.
        lever.attachToParameter(processor->apvts, id);
        return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor->apvts, id, lever);
    }
};

TEST_F(BoundLevers, ModeLeverPicksThePositionUnderThePressAndSendsItAsOneGesture)
{
    ModeButton lever;
    const auto attachment = bind(lever, "MODE");

    // Each row: press height, expected position, the normalised value the host is sent, and the
    // name painted. MODE's raw value equals the position, so position 1 reaches the host as 1 / 2
    // = 0.500.
    const struct
    {
        int y;
        int position;
        const char* sent;
        const char* name;
    } cases[] = {
        { 0, 2, "1.000", "LEGATO" }, { 31, 2, "1.000", "LEGATO" }, { 32, 1, "0.500", "MONO" },
        { 47, 1, "0.500", "MONO" },  { 48, 0, "0.000", "POLY" },   { 63, 0, "0.000", "POLY" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.y);
        // Moving elsewhere first makes every press change the value; for position 2 the lever
        // starts at (2 + 1) % 3 = 0.
        hostSets("MODE", (float) ((c.position + 1) % 3)); // start somewhere else
        press(lever, c.y);

        // One gesture per press, with exactly one value between its begin and end.
        EXPECT_EQ(hostSaw("MODE"), (Seen { "begin", c.sent, "end" }));
        EXPECT_EQ(lever.getPosition(), c.position);
        EXPECT_EQ((int) lever.getValue(), c.position);
        EXPECT_EQ(processor->apvts.getRawParameterValue("MODE")->load(), (float) c.position);

        Recording r(lever);
        EXPECT_EQ(r->drawnText(), c.name);
    }
}

TEST_F(BoundLevers, OnOffLeverTurnsOnAboveTheMiddleOfItsSquareForBooleanAndIntegerParameters)
{
    for (const char* id : { "SYNC", "HP_SWITCH" })
    {
        SCOPED_TRACE(id);
        PanButton lever;
        const auto attachment = bind(lever, id);
        hostSets(id, 0.0f);

        // y 39 is the last row above 40, the middle of the square spanning 16 to 64, so it turns
        // the lever on; y 40 turns it off.
        press(lever, 39);
        EXPECT_EQ(hostSaw(id), (Seen { "begin", "1.000", "end" }));
        EXPECT_EQ(lever.getPosition(), 1);

        // Clears the log so the second press is judged on its own.
        forgetHostEvents();
        press(lever, 40);
        EXPECT_EQ(hostSaw(id), (Seen { "begin", "0.000", "end" }));
        EXPECT_EQ(lever.getPosition(), 0);
        // getValue is normalised here, so off reads 0 for the boolean and the integer parameter
        // alike.
        EXPECT_EQ(parameter(id).getValue(), 0.0f);
    }
}

TEST_F(BoundLevers, PressingWhereTheLeverStandsOpensAndClosesAGestureWithoutAValue)
{
    ModeButton lever;
    const auto attachment = bind(lever, "MODE");
    // Raw 1 puts the lever in the middle position, and y 40 lies in the middle zone (32 to 47), so
    // the press moves nothing.
    hostSets("MODE", 1.0f);

    press(lever, 40);
    EXPECT_EQ(hostSaw("MODE"), (Seen { "begin", "end" }));
}

TEST_F(BoundLevers, ADragAcrossTheZonesSendsOneValuePerZoneInsideOneGesture)
{
    ModeButton lever;
    const auto attachment = bind(lever, "MODE");
    hostSets("MODE", 0.0f);

    // Starts in the bottom zone, where the lever already stands, so the press itself sends no
    // value.
    lever.mouseDown(mouseAt(lever, 24, 60, true));
    for (const int y : { 55, 45, 40, 20, -30, 10 }) // beyond the top edge counts as the top zone
        lever.mouseDrag(mouseAt(lever, 24, (float) y, true));
    lever.mouseDrag(mouseAt(lever, 24, 200, true)); // below the control: the bottom zone
    lever.mouseUp(mouseAt(lever, 24, 200));

    // Traced: 55 stays bottom, 45 enters the middle (0.500), 40 stays, 20 enters the top (1.000),
    // -30 and 10 stay top, 200 returns to the bottom (0.000). Only a zone change produces a value.
    EXPECT_EQ(hostSaw("MODE"), (Seen { "begin", "0.500", "1.000", "0.000", "end" }));
    EXPECT_EQ(lever.getPosition(), 0);
}

TEST_F(BoundLevers, TheLeverFollowsTheHostAndADoubleClickDoesNotResetIt)
{
    ModeButton lever;
    const auto attachment = bind(lever, "MODE");

    hostSets("MODE", 2.0f);
    EXPECT_EQ(lever.getPosition(), 2);
    {
        Recording r(lever);
        ASSERT_EQ(r->images.size(), 2u);
        EXPECT_TRUE(r->images[1].image == images.up);
        EXPECT_EQ(r->drawnText(), "LEGATO");
    }

    // The double-click lands in the bottom zone; the lever must stay at the top and the host hear
    // nothing.
    lever.mouseDoubleClick(mouseAt(lever, 24, 60, false, 2));
    EXPECT_EQ(lever.getPosition(), 2);
    EXPECT_TRUE(hostSaw("MODE").empty());
}

// No parameter is bound here: setValue alone drives the position and the picture.
TEST(ModeButton, DrawsBaseTextAndTheLeverOfItsPositionInTheBottomSquare)
{
    LeverImages images;
    ModeButton lever;
    lever.setBounds(0, 0, 48, 64);

    // Lever picture for each position: 0 down, 1 middle, 2 up.
    const juce::Image* leverFor[] = { &images.down, &images.middle, &images.up };
    for (int p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        lever.setValue(p, juce::sendNotificationSync);
        Recording r(lever);
        ASSERT_EQ(r->images.size(), 2u);
        EXPECT_TRUE(r->images[0].image == images.base);
        EXPECT_TRUE(r->images[1].image == *leverFor[p]);
        // Base and lever are both drawn over the bottom 48 by 48 square, which starts at y 16.
        for (const auto& drawn : r->images)
            EXPECT_EQ(drawn.area(), juce::Rectangle<float>(0, 16, 48, 48));

        // The name in the top zone, in the colour the paint starts with, 0.225 of the width high.
        ASSERT_FALSE(r->glyphs.empty());
        // 48 * 0.225 = 10.8 pixels high, with the baseline above 64 * 0.3 = 19.2, inside the top
        // zone.
        EXPECT_NEAR(r->glyphs.front().fontHeight, 48 * 0.225f, 1e-4f);
        EXPECT_EQ(r->glyphs.front().colour, juce::Colours::black);
        EXPECT_LT(r->glyphs.front().origin.y, 64 * 0.3f);
    }

    // Hovering swaps the base for its lit picture.
    lever.mouseEnter(mouseAt(lever, 10, 10));
    Recording r(lever);
    EXPECT_TRUE(r->images[0].image == images.baseLight);
}

TEST(PanButton, DrawsTheLampOverTheLeverUnlessItIsHidden)
{
    LeverImages images;
    PanButton lever;
    lever.setBounds(0, 0, 48, 64);
    // Both positions carry the same name, so "PINK" is drawn whichever is shown.
    lever.setItems({ "PINK", "PINK" });

    for (const int p : { 0, 1 })
    {
        SCOPED_TRACE(p);
        lever.setValue(p, juce::sendNotificationSync);
        // With the lamp shown there are three images, base, lever, then lamp, and the lamp picture
        // follows the position.
        lever.setLampVisible(1);
        {
            Recording r(lever);
            ASSERT_EQ(r->images.size(), 3u);
            EXPECT_TRUE(r->images[1].image == (p == 1 ? images.up : images.down));
            EXPECT_TRUE(r->images[2].image == (p == 1 ? images.lampOn : images.lampOff));
            EXPECT_EQ(r->drawnText(), "PINK");
        }
        lever.setLampVisible(0);
        // After 0 has hidden the lamp, 7 does not bring it back: only base and lever are drawn.
        lever.setLampVisible(7); // ignored
        {
            Recording r(lever);
            ASSERT_EQ(r->images.size(), 2u);
            EXPECT_TRUE(r->images[0].image == images.base);
            EXPECT_TRUE(r->images[1].image == (p == 1 ? images.up : images.down));
        }
    }
}

TEST_F(BoundLevers, WithoutAParameterAPressStillMovesTheLeverButTellsTheHostNothing)
{
    // One lever never bound, one bound to an id the parameter tree lacks; both must still move
    // when pressed.
    PanButton unbound, unknownId;
    unknownId.attachToParameter(processor->apvts, "NO_SUCH_PARAMETER");

    for (auto* lever : { &unbound, &unknownId })
    {
        lever->setBounds(0, 0, 48, 64);
        // y 10 is in the top zone, which for PanButton means on, value 1.
        press(*lever, 10);
        EXPECT_EQ(lever->getPosition(), 1);
        EXPECT_EQ(lever->getValue(), 1.0);
    }
    // Delivers any queued updates, so the lever is checked again after anything still pending has
    // arrived.
    dispatchPendingMessages();
    EXPECT_EQ(unbound.getPosition(), 1);
    EXPECT_TRUE(hostSaw("PAN").empty());
}
