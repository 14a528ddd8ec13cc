/*
 * Checks the settings overlay against a small editor window holding the controls the overlay acts
 * on: the LFO destination knob and caption, the two rate knobs and the help label. The fixture
 * builds the processor first, then the window, which shows whichever rate knob LFO_BPM selects,
 * then the overlay. openSettings shows the overlay and hands it those controls. Tests either set
 * parameters as a host would or click the overlay's selectors, then check parameter values,
 * captions, help texts, which rate knob is a child of the window, bounds at several widths and
 * pixels of rendered snapshots.
 */
#include "EditorTestSupport.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "OverlayTestWindow.h"
#include "SettingsOverlay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The editor window with the controls the overlay acts on, arranged as the editor arranges them.
struct EditorWindow : editortest::OverlayTestWindow
{
    // Only one rate knob is added: the sync knob when LFO_BPM is non-zero at construction,
    // otherwise the free knob.
    explicit EditorWindow(KestavonAudioProcessor& p) : processor(p)
    {
        addAndMakeVisible(lfoDestKnob);
        addAndMakeVisible(lfoDestCaption);
        addAndMakeVisible(processor.apvts.getRawParameterValue("LFO_BPM")->load() != 0.0f ? syncRateKnob : freeRateKnob);
    }

    void openSettings(OverlayScreen& overlay)
    {
        // The overlay is shown first and then given the editor, processor and controls;
        // OpeningTwiceInARow repeats this whole sequence on an overlay that is already set up.
        show(overlay, settingsButton);
        overlay.setEditor(this);
        overlay.setProcessor(&processor);
        overlay.setLfoDestinationControls(&lfoDestKnob, &lfoDestCaption);
        overlay.setLfoRateKnobs(&freeRateKnob, &syncRateKnob);
        overlay.setHelpLabel(&helpLabel);
    }

    // This is a reference, so the processor must outlive the window; the fixture declares it first
    // for that reason.
    KestavonAudioProcessor& processor;
    KnobSlider lfoDestKnob;
    juce::Label lfoDestCaption { {}, "AMP" };
    KnobSlider freeRateKnob;
    // The sync knob is a plain juce::Slider, unlike the free knob.
    juce::Slider syncRateKnob;
};

class SettingsOverlay : public ::testing::Test
{
protected:
    // The plain value is converted to 0..1 and set with host notification, so the overlay's and
    // editor's listeners react as they would to a host change.
    void setParameter(const char* id, float plainValue)
    {
        auto* parameter = processor->apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    float parameterValue(const char* id) const { return processor->apvts.getRawParameterValue(id)->load(); }

    SelectButton& selector(const char* componentID)
    {
        // Only the overlay's direct children are searched; a miss is reported with the component
        // ID.
        auto* found = dynamic_cast<SelectButton*>(overlay.findChildWithID(componentID));
        EXPECT_NE(found, nullptr) << componentID;
        return *found;
    }

    // Three quarters of the width at mid height always falls in the right half, so each call steps
    // forward one item.
    void clickRightHalf(SelectButton& s) { editortest::clickAt(s, static_cast<float>(s.getWidth()) * 0.75f, static_cast<float>(s.getHeight()) * 0.5f); }

    // The text is read while hovered, and the exit afterwards keeps the hover from carrying over
    // into the next check.
    juce::String helpShownOver(juce::Component& c)
    {
        c.mouseEnter(editortest::mouseAt(c, 1.0f, 1.0f));
        const auto text = window.helpLabel.getText();
        c.mouseExit(editortest::mouseAt(c, 1.0f, 1.0f));
        return text;
    }

    bool isChild(juce::Component& c) const { return c.getParentComponent() == &window; }

    // The rate knob being shown sits directly behind the overlay.
    bool sitsDirectlyBehindOverlay(juce::Component& c) const
    {
        // Sitting one place below the overlay in the window's child order means the overlay's
        // dimming is painted over the knob.
        return window.getIndexOfChildComponent(&c) + 1 == window.getIndexOfChildComponent(&overlay);
    }

    // The declaration order sets construction order: the processor, then the window that holds a
    // reference to it, then the overlay.
    std::unique_ptr<KestavonAudioProcessor> processor = std::make_unique<KestavonAudioProcessor>();
    EditorWindow window { *processor };
    OverlayScreen overlay;
};

struct SelectorCase
{
    const char* componentID;
    const char* parameterID;
    const char* caption;
};

// Every selector steps through all values of its own parameter, one click per value, and wraps
// from the last back to the first: so its list has one item per value and it is bound to the
// right parameter.
TEST_F(SettingsOverlay, EverySelectorStepsThroughAllValuesOfItsParameter)
{
    const SelectorCase cases[] = {
        { "lfoBPMSelect", "LFO_BPM", "LFO BPM SELECT" },
        { "trackingSelect", "TRACKING", "KEYBOARD TRACKING" },
        { "globalTuneSelect", "GLOBAL_TUNE", "TUNING" },
        { "pitchBendSelect", "PITCH_BEND", "PITCH BEND" },
        { "velocitySelect", "VELOCITY_1", "VELOCITY DEST" },
        { "aftertouchSelect", "AFTERTOUCH_1", "AFTERTOUCH DEST" },
        { "voiceCount", "VOICE_COUNT", "MAX VOICES" },
        { "lfoPitch", "LFO_PITCH", "LFO PITCH DEST" },
        { "lfoFilter", "LFO_FILTER", "LFO FILTER DEST" },
        { "lfoShaper", "LFO_SHAPER", "LFO SHAPE DEST" },
        { "lfoAmp", "LFO_AMP", "LFO AMPLITUDE DEST" },
        { "lfoSelect", "LFO_SELECT", "LFO DEST SELECT" },
    };

    window.openSettings(overlay);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameterID);
        const auto& entry = kestavon::parameterTable[kestavon::findParameter(c.parameterID)];
        // Parameters here are stepped lists, so a parameter running from 0 to 3 has 4 values.
        const int values = static_cast<int>(entry.maximum - entry.minimum) + 1;
        auto& s = selector(c.componentID);
        EXPECT_EQ(overlay.findCaption(c.parameterID)->getText(), c.caption);

        // The check after each click expects click % values, so it assumes every minimum in this
        // table is 0.
        setParameter(c.parameterID, entry.minimum);
        for (int click = 1; click <= values; ++click)
        {
            clickRightHalf(s);
            // After click k the value is k % values, so the last click wraps back to 0; for a
            // parameter running from 0 to 3, clicks 1 to 4 give 1, 2, 3, 0.
            EXPECT_EQ(parameterValue(c.parameterID), static_cast<float>(click % values)) << "click " << click;
            EXPECT_EQ(s.getValue(), click % values);
        }
    }
}

TEST_F(SettingsOverlay, SelectorsShowTheItemOfTheCurrentValue)
{
    struct ItemCase
    {
        const char* componentID;
        const char* parameterID;
        float value;
        const char* item;
    };
    // Defaults first, then chosen values at both ends of the lists.
    const ItemCase cases[] = {
        { "globalTuneSelect", "GLOBAL_TUNE", 10, "440" },
        { "aftertouchSelect", "AFTERTOUCH_1", 4, "LFO" },
        { "voiceCount", "VOICE_COUNT", 1, "8 Voices" },
        { "globalTuneSelect", "GLOBAL_TUNE", 0, "430" },
        { "globalTuneSelect", "GLOBAL_TUNE", 20, "450" },
        { "lfoPitch", "LFO_PITCH", 0, "All" },
        { "lfoPitch", "LFO_PITCH", 6, "OSC 1 & 3" },
        { "lfoFilter", "LFO_FILTER", 0, "Both" },
        { "velocitySelect", "VELOCITY_1", 4, "Off" },
        { "pitchBendSelect", "PITCH_BEND", 5, "24 Semitones" },
        { "lfoBPMSelect", "LFO_BPM", 3, "BPM Dot" },
        { "lfoSelect", "LFO_SELECT", 1, "Phase" },
    };

    window.openSettings(overlay);
    // Only the first three cases are defaults, and they are checked before any parameter is
    // changed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parameterValue(cases[i].parameterID), cases[i].value) << "default of " << cases[i].parameterID;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parameterID) + " " + c.item);
        setParameter(c.parameterID, c.value);
        // drawnText carries no spaces, so the expected item is compared with its spaces removed.
        EXPECT_EQ(editortest::Recording(selector(c.componentID))->drawnText(), editortest::withoutSpaces(c.item));
    }
}

TEST_F(SettingsOverlay, KnobsAreBoundToTheirAmounts)
{
    struct KnobCase
    {
        const char* parameterID;
        const char* caption;
        const char* help;
    };
    const KnobCase cases[] = {
        { "MOD_AMOUNT", "MODULATION AMT", "Modulation Amount: Adjusts amount added to the Modulation Wheel." },
        { "VELOCITY_2", "VELOCITY AMT", "Velocity Amount: Adjusts amount the velocity affects the destination." },
        { "AFTERTOUCH_2", "AFTERTOUCH AMT", "Aftertouch Amount: Adjusts amount the aftertouch affects the destination." },
    };

    window.openSettings(overlay);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameterID);
        auto* knob = overlay.findKnob(c.parameterID);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(overlay.findCaption(c.parameterID)->getText(), c.caption);
        EXPECT_EQ(helpShownOver(*knob), c.help);

        // The knob is moved with a synchronous notification, so the parameter already holds 37.5
        // on the next line; the host-side change then has to come back to the knob.
        knob->setValue(37.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(parameterValue(c.parameterID), 37.5f);
        setParameter(c.parameterID, 80.0f);
        EXPECT_DOUBLE_EQ(knob->getValue(), 80.0);
        EXPECT_EQ(knob->getMaximum(), 100.0);
    }
}

TEST_F(SettingsOverlay, OpeningWithPhaseSelectedLabelsTheAmplitudeRowForPhase)
{
    // LFO_SELECT is set before opening, so the overlay has to label the amplitude row from the
    // current value and not from the default.
    setParameter("LFO_SELECT", 1);
    window.openSettings(overlay);

    EXPECT_EQ(overlay.findCaption("LFO_AMP")->getText(), "LFO PHASE DEST");
    EXPECT_EQ(helpShownOver(selector("lfoAmp")),
              "LFO Phase Destination: Sets destination to a combination of Oscillator 1, Oscillator 2, or Oscillator 3.");
}

TEST_F(SettingsOverlay, DestinationSelectRenamesTheEditorsFourthLfoKnob)
{
    window.openSettings(overlay);
    auto& select = selector("lfoSelect");

    // LFO_SELECT has two values, so each right click toggles between AMP and PHASE. The editor's
    // caption, the knob's help text and the overlay's row caption must all follow.
    clickRightHalf(select);
    EXPECT_EQ(parameterValue("LFO_SELECT"), 1.0f);
    EXPECT_EQ(window.lfoDestCaption.getText(), "PHASE");
    EXPECT_EQ(helpShownOver(window.lfoDestKnob),
              "LFO Destination Phase: Adjusts amount the LFO modulates the oscillator phase.");
    EXPECT_EQ(overlay.findCaption("LFO_AMP")->getText(), "LFO PHASE DEST");

    clickRightHalf(select);
    EXPECT_EQ(parameterValue("LFO_SELECT"), 0.0f);
    EXPECT_EQ(window.lfoDestCaption.getText(), "AMP");
    EXPECT_EQ(helpShownOver(window.lfoDestKnob),
              "LFO Destination Amp: Adjusts amount the LFO modulates the volume amplitude.");
    EXPECT_EQ(overlay.findCaption("LFO_AMP")->getText(), "LFO AMPLITUDE DEST");
    EXPECT_EQ(helpShownOver(selector("lfoAmp")),
              "LFO Amplitude Destination: Sets destination to a combination of Oscillator 1, Oscillator 2, or "
              "Oscillator 3.");
}

TEST_F(SettingsOverlay, TempoSyncSwapsTheRateKnobsBehindTheOverlay)
{
    window.openSettings(overlay);
    ASSERT_TRUE(isChild(window.freeRateKnob));
    ASSERT_FALSE(isChild(window.syncRateKnob));

    auto& bpm = selector("lfoBPMSelect");
    // The BPM cycle is Off, Normal, Triplet, Dot and back to Off; every non-zero value shows the
    // sync knob.
    clickRightHalf(bpm); // BPM Normal
    EXPECT_FALSE(isChild(window.freeRateKnob));
    EXPECT_TRUE(isChild(window.syncRateKnob));
    // The knob that is swapped in has to be reinserted just below the overlay, or it would be
    // painted over the dimming.
    EXPECT_TRUE(sitsDirectlyBehindOverlay(window.syncRateKnob)) << "the dimming must cover it";

    clickRightHalf(bpm); // BPM Triplet
    clickRightHalf(bpm); // BPM Dot
    EXPECT_TRUE(isChild(window.syncRateKnob));
    EXPECT_FALSE(isChild(window.freeRateKnob));
    EXPECT_TRUE(sitsDirectlyBehindOverlay(window.syncRateKnob));

    clickRightHalf(bpm); // Off
    EXPECT_TRUE(isChild(window.freeRateKnob));
    EXPECT_FALSE(isChild(window.syncRateKnob));
    EXPECT_TRUE(sitsDirectlyBehindOverlay(window.freeRateKnob));
}

TEST_F(SettingsOverlay, DoneClosesAndTheBindingsKeepActingOnTheEditor)
{
    window.openSettings(overlay);
    // DONE takes the overlay out of the window.
    editortest::clickButton(*dynamic_cast<juce::Button*>(overlay.findChildWithID("doneButton")));

    EXPECT_EQ(overlay.getParentComponent(), nullptr);
    // None of the header buttons' menus may be left open after closing.
    for (auto* header : { &window.saveButton, &window.settingsButton, &window.aboutButton })
        EXPECT_FALSE(header->isMenuOpen()) << header->getComponentID();

    // A preset load or the host changes the settings while the overlay is closed.
    setParameter("LFO_BPM", 2);
    // The parameter listeners set up by the opening stay active after DONE, so LFO_BPM 2 still
    // swaps in the sync knob.
    EXPECT_TRUE(isChild(window.syncRateKnob));
    EXPECT_FALSE(isChild(window.freeRateKnob));
    setParameter("LFO_SELECT", 1);
    EXPECT_EQ(window.lfoDestCaption.getText(), "PHASE");
}

// The overlay on its own binds nothing before it first opens. (The editor follows LFO_BPM and
// LFO_SELECT itself from its opening on; see the editor window tests.)
TEST_F(SettingsOverlay, BeforeTheFirstOpeningParameterChangesLeaveTheEditorAlone)
{
    // Both parameters are changed before openSettings has ever run, and neither the knobs nor the
    // caption may react.
    setParameter("LFO_BPM", 1);
    setParameter("LFO_SELECT", 1);
    EXPECT_TRUE(isChild(window.freeRateKnob));
    EXPECT_FALSE(isChild(window.syncRateKnob));
    EXPECT_EQ(window.lfoDestCaption.getText(), "AMP");

    // DONE on an overlay that is no child of anything changes nothing.
    editortest::clickButton(*dynamic_cast<juce::Button*>(overlay.findChildWithID("doneButton")));
    EXPECT_EQ(overlay.getParentComponent(), nullptr);
}

TEST_F(SettingsOverlay, OpeningTwiceInARowChangesNothingVisible)
{
    setParameter("LFO_BPM", 1);
    setParameter("GLOBAL_TUNE", 3);
    window.openSettings(overlay);
    // Reopening must leave the drawn window pixel for pixel the same, keep the same number of
    // overlay children, leave the sync knob directly behind the overlay and leave GLOBAL_TUNE at
    // 3.
    const auto first = editortest::snapshot(window, "settings-open-first");
    const int children = overlay.getNumChildComponents();

    window.openSettings(overlay);
    const auto second = editortest::snapshot(window, "settings-open-second");
    EXPECT_EQ(overlay.getNumChildComponents(), children);
    EXPECT_TRUE(sitsDirectlyBehindOverlay(window.syncRateKnob));
    EXPECT_EQ(parameterValue("GLOBAL_TUNE"), 3.0f);

    // The two snapshots are compared pixel by pixel over the first one's size.
    juce::Image::BitmapData a(first, juce::Image::BitmapData::readOnly), b(second, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += a.getPixelColour(x, y) != b.getPixelColour(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // Still one reaction per change: the knobs swap back on the first step.
    clickRightHalf(selector("lfoBPMSelect"));
    clickRightHalf(selector("lfoBPMSelect"));
    clickRightHalf(selector("lfoBPMSelect"));
    // From LFO_BPM 1, three clicks go to 2, then 3, then wrap to 0 (Off); a duplicated listener
    // from the second opening would show up here as a wrong knob.
    EXPECT_TRUE(isChild(window.freeRateKnob));
}

TEST_F(SettingsOverlay, HelpLabelReachesEveryControlAndANullOneIsIgnored)
{
    window.openSettings(overlay);
    // The window's help label was given by openSettings, and the help texts still reach it after a
    // null label is passed, so the null is ignored and the earlier label is kept.
    overlay.setHelpLabel(nullptr);
    EXPECT_EQ(helpShownOver(*overlay.findChildWithID("doneButton")), "Exit Settings Menu.");
    EXPECT_EQ(helpShownOver(selector("globalTuneSelect")), "Tuning: Selects base tuning from 430Hz - 450Hz.");
}

// The layout scales with width: at 528, half of 1056, the LFO BPM selector at 268, 203, 164 × 41
// becomes 134, 101, 82 × 20, with each halved value rounded down.
TEST_F(SettingsOverlay, LayoutFollowsTheWindowWidth)
{
    struct BoundsCase
    {
        int width;
        const char* what;
        juce::Rectangle<int> expected;
    };
    const BoundsCase cases[] = {
        { 1056, "lfoBPMSelect", { 268, 203, 164, 41 } },
        { 1056, "trackingSelect", { 446, 203, 164, 41 } },
        { 1056, "globalTuneSelect", { 624, 203, 164, 41 } },
        { 1056, "voiceCount", { 268, 279, 164, 41 } },
        { 1056, "lfoShaper", { 446, 355, 164, 41 } },
        { 1056, "aftertouchSelect", { 624, 431, 164, 41 } },
        { 1056, "caption LFO_SELECT", { 446, 465, 164, 35 } },
        { 1056, "knob VELOCITY_2", { 318, 497, 64, 88 } },
        { 1056, "knob MOD_AMOUNT", { 496, 497, 64, 88 } },
        { 1056, "knob AFTERTOUCH_2", { 674, 497, 64, 88 } },
        { 1056, "caption MOD_AMOUNT", { 446, 585, 164, 20 } },
        { 1056, "doneButton", { 446, 616, 164, 41 } },
        { 528, "lfoBPMSelect", { 134, 101, 82, 20 } },
        { 528, "caption LFO_BPM", { 134, 118, 82, 17 } },
        { 528, "knob VELOCITY_2", { 159, 248, 32, 44 } },
        { 528, "doneButton", { 223, 308, 82, 20 } },
        { 704, "lfoPitch", { 297, 186, 109, 27 } },
    };

    window.openSettings(overlay);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " " + c.what);
        // The height keeps the 1056 × 926 ratio in integer arithmetic: 528 gives 463 and 704 gives
        // 651904 / 1056 = 617.
        overlay.setSize(c.width, c.width * 926 / 1056);
        const juce::String what(c.what);
        juce::Component* component = nullptr;
        // Names that begin with "caption " or "knob " are looked up by the parameter ID after the
        // first space; any other name is a component ID.
        if (what.startsWith("caption "))
            component = overlay.findCaption(what.fromFirstOccurrenceOf(" ", false, false));
        else if (what.startsWith("knob "))
            component = overlay.findKnob(what.fromFirstOccurrenceOf(" ", false, false));
        else
            component = overlay.findChildWithID(what);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getBounds(), c.expected);
    }
}

TEST_F(SettingsOverlay, DrawsTheDimmedWindowAndThePanel)
{
    window.openSettings(overlay);
    const auto image = editortest::snapshot(window, "settings-overlay-1056");
    const auto theme = ColourTheme::getInstance();
    const auto dimmedWhite = editortest::dimmedWhite();
    const auto near = [&](int x, int y, juce::Colour expected) { return editortest::pixelNear(image, x, y, expected); };

    EXPECT_TRUE(near(100, 100, dimmedWhite));
    // The window is 926 px high, so the dimming ends near y = 896 and the 30 px strip below it,
    // where the help line sits, stays white.
    EXPECT_TRUE(near(100, 895, dimmedWhite)) << "dimmed down to 30 pixels above the bottom";
    EXPECT_TRUE(near(100, 897, juce::Colours::white)) << "the help line strip stays bright";
    EXPECT_TRUE(near(300, 190, theme->getPanelColourC()));
    EXPECT_TRUE(near(251, 400, theme->getBackgroundColour())) << "outline";
    EXPECT_TRUE(near(802, 400, theme->getBackgroundColour())) << "outline";
    EXPECT_TRUE(near(244, 400, dimmedWhite)) << "outside the panel";
    EXPECT_TRUE(near(250, 173, dimmedWhite)) << "rounded corner";
    // At the panel corners the screws are drawn over the panel colour.
    EXPECT_FALSE(near(266, 189, theme->getPanelColourC())) << "screw";
    EXPECT_FALSE(near(790, 660, theme->getPanelColourC())) << "screw";

    // At the half size the snapshot is only rendered and saved; no pixels are checked.
    window.setSize(528, 463);
    overlay.setBounds(window.getLocalBounds());
    editortest::snapshot(window, "settings-overlay-528");
}
} // namespace
