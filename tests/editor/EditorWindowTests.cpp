/*
 * Exercises the plugin's editor window through a host-like harness. Each test builds a processor,
 * opens its editor with OpenEditor, and then drives parameters, presets, state blocks or simulated
 * mouse input. It then checks controls, captions, help text, layout, painting and overlays.
 * Changes made on the processor, often from another thread, reach the window only after pending
 * messages are dispatched, timers run or a frame is shown, so each check follows one of those
 * calls. The control catalogue drives most loops, pairing each parameter ID with its control,
 * caption, kind and help text, and some tests save pictures, one comparing a sheet of them with
 * reference pictures.
 */
#include "EditorTestSupport.h"
#include "PretendScreen.h"
#include "ReferencePictures.h"
#include "TemporaryPresetRoot.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ControlCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <functional>
#include <set>
#include <thread>

using kestavon::editor::controlCatalogue;
using kestavon::editor::ControlKind;

namespace
{

// Sets a parameter from its plain value, converted to the normalised 0..1 form the host call
// takes, so listeners fire as they do for host automation. A missing ID fails the test with the ID
// printed; being a fatal assertion in a void helper, it returns from this helper only and the
// calling test carries on.
void setParameter(KestavonAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

// Reads the plain (not normalised) value held by the parameter tree, the same kind of value the
// controls are compared against.
float parameterValue(KestavonAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue(id)->load();
}

// A processor with its editor, opened the way a host opens it.
struct OpenEditor
{
    // Owns the processor; as a member it is destroyed only after the destructor body has closed
    // the editor, so the editor never outlives its processor.
    std::unique_ptr<KestavonAudioProcessor> processor;
    // Not owned by a smart pointer: close() hands it back to the processor and deletes it. Null
    // while closed, or when the created editor is not a KestavonAudioProcessorEditor.
    KestavonAudioProcessorEditor* editor = nullptr;

    // Takes a prepared processor (for example one from processorWithWidth) or a fresh default one
    // and opens the editor at once, so a test sees the window as it is right after opening.
    explicit OpenEditor(std::unique_ptr<KestavonAudioProcessor> p = std::make_unique<KestavonAudioProcessor>())
        : processor(std::move(p))
    {
        open();
    }

    ~OpenEditor() { close(); }

    void open()
    {
        // createEditorIfNeeded makes the processor hold this editor as its own, which is what
        // hasEditor() reports; the dynamic_cast gives nullptr for any other editor type.
        editor = dynamic_cast<KestavonAudioProcessorEditor*>(processor->createEditorIfNeeded());
    }

    void close()
    {
        // Makes close() harmless to call twice, since the destructor calls it again after tests
        // that closed the window themselves.
        if (editor == nullptr)
            return;
        // The processor is told before the delete, so it no longer refers to the editor once the
        // editor is gone.
        processor->editorBeingDeleted(editor);
        delete editor;
        editor = nullptr;
    }

    // Lets tests write window-> and *window for the editor while window.processor stays reachable.
    KestavonAudioProcessorEditor& operator*() const { return *editor; }
    KestavonAudioProcessorEditor* operator->() const { return editor; }
};

// Builds a processor with a stored editor width, which the editor reads when it opens; the
// window-size test lists which stored values are accepted.
std::unique_ptr<KestavonAudioProcessor> processorWithWidth(float width)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->setEditorWidth(width);
    return processor;
}

// True only for a direct child: a swapped-out control or a caption without text is expected to be
// detached from the window, not merely hidden.
bool isChildOf(const juce::Component& child, const juce::Component& parent)
{
    return child.getParentComponent() == &parent;
}

// A component counts as taking clicks if it intercepts them for itself or for its children;
// captions and the help line must do neither, so the mouse reaches what lies under them.
bool takesClicks(juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks(self, children);
    return self || children;
}

// Returns the first direct child of the window that is an Oscilloscope, or nullptr; nested
// components are not searched.
juce::Component* findOscilloscope(juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (dynamic_cast<Oscilloscope*>(child) != nullptr)
            return child;
    return nullptr;
}

// Records what the component paints and reports whether the named resource image is among the
// drawn images; used to see whether a header button shows its lit image.
bool drawsImage(juce::Component& component, const char* identifier)
{
    editortest::Recording recording(component);
    return recording->findImage(editortest::resourceImage(identifier)) != nullptr;
}

} // namespace

// The editor made on opening must be the processor's own and of the plugin's editor type.
TEST(EditorWindow, IsTheProcessorsEditor)
{
    OpenEditor window;
    EXPECT_TRUE(window.processor->hasEditor());
    ASSERT_NE(window.editor, nullptr);
}

//==============================================================================
// The control catalogue

TEST(EditorCatalogue, EveryControlFollowsItsParameterAndMovesIt)
{
    // For every catalogue entry the binding is checked both ways: a host change must show on the
    // control, and a control change must reach the parameter tree.
    OpenEditor window;
    auto& processor = *window.processor;

    // Collecting the IDs in a set catches duplicates: two entries sharing a parameter would leave
    // fewer IDs than entries in the final check.
    std::set<juce::String> boundIDs;
    for (const auto& entry : controlCatalogue)
    {
        SCOPED_TRACE(entry.parameterID);
        boundIDs.insert(entry.parameterID);
        auto* parameter = processor.apvts.getParameter(entry.parameterID);
        ASSERT_NE(parameter, nullptr);
        auto* control = window->findControl(entry.parameterID);
        ASSERT_NE(control, nullptr);

        // The host moves the parameter: the control follows.
        parameter->setValueNotifyingHost(0.75f);
        // The plain value 0.75 maps to, read back from the tree, so the comparison holds whatever
        // the range or skew of the parameter.
        const float hostValue = parameterValue(processor, entry.parameterID);
        // Tolerance is relative for large values and at least 1e-4: a plain value of 12000 allows
        // 1.2, one of 0.5 allows 1e-4.
        EXPECT_NEAR(control->getValue(), hostValue, 1e-4 * std::max(1.0f, std::abs(hostValue)));

        // The user moves the control: the parameter follows.
        const double userValue = parameter->convertFrom0to1(parameter->convertTo0to1(parameter->convertFrom0to1(0.25f)));
        // userValue was converted from 0.25 to plain, back to normalised and to plain again, so it
        // is a value the parameter can hold, and stepped parameters do not snap it to something
        // else. sendNotificationSync makes the control update the parameter before the readback.
        control->setValue(userValue, juce::sendNotificationSync);
        EXPECT_NEAR(parameterValue(processor, entry.parameterID), userValue, 1e-4 * std::max(1.0, std::abs(userValue)));
    }

    // Each parameter has exactly one control.
    EXPECT_EQ(boundIDs.size(), controlCatalogue.size());
}

// Captions are checked for placement and text, then the two lever controls for what they paint at
// both ends.
TEST(EditorCatalogue, CaptionsAndLeverTextsReadAsPrinted)
{
    OpenEditor window;

    for (const auto& entry : controlCatalogue)
    {
        SCOPED_TRACE(entry.parameterID);
        auto* caption = window->findCaption(entry.parameterID);
        ASSERT_NE(caption, nullptr);
        // An entry without caption text still has a caption component, but it must not be attached
        // to the window.
        if (entry.caption == nullptr)
        {
            EXPECT_FALSE(isChildOf(*caption, *window));
            continue;
        }
        // A caption with text must be on the window, visible, and let clicks pass to what is under
        // it.
        EXPECT_TRUE(isChildOf(*caption, *window));
        EXPECT_TRUE(caption->isVisible());
        EXPECT_FALSE(takesClicks(*caption));
        // LFODEST_4 is left out of the text comparison only; its caption must still be present,
        // visible and click-through.
        if (std::strcmp(entry.parameterID, "LFODEST_4") != 0)
        {
            EXPECT_EQ(caption->getText(), entry.caption);
        }
    }

    // The noise and slope levers carry their upper name above and the lower one as caption,
    // whatever their position, and show no lamp.
    struct LeverCase
    {
        const char* id;
        const char* above;
        const char* below;
    };
    // For each lever the caption is checked once against the lower name; then, at both end
    // positions, the lever's own painting must hold just the upper name and neither lamp image.
    for (const auto& lever : { LeverCase { "NOISE_TYPE", "PINK", "WHITE" }, LeverCase { "FILTER_TYPE", "24 dB", "12 dB" } })
    {
        SCOPED_TRACE(lever.id);
        EXPECT_EQ(window->findCaption(lever.id)->getText(), lever.below);
        for (const float position : { 0.0f, 1.0f })
        {
            setParameter(*window.processor, lever.id, position);
            // The parameter change reaches the control through the message queue, so the queue is
            // dispatched before the lever is recorded.
            editortest::dispatchPendingMessages();
            auto& control = *window->findControl(lever.id);
            editortest::Recording recording(control);
            // The recorded text is compared with the upper name with its spaces removed, so "24
            // dB" is expected as "24dB".
            EXPECT_EQ(recording->drawnText(), editortest::withoutSpaces(lever.above));
            EXPECT_EQ(recording->findImage(editortest::resourceImage("dovrin_lever_on_01_png")), nullptr);
            EXPECT_EQ(recording->findImage(editortest::resourceImage("dovrin_lever_off_01_png")), nullptr);
        }
    }
}

TEST(EditorCatalogue, HelpLineExplainsTheControlUnderTheMouse)
{
    OpenEditor window;
    // The help line shows the theme's default text while no control is hovered.
    const auto defaultText = ColourTheme::getInstance()->getDefaultHelpText();
    auto& help = window->helpLabel;
    EXPECT_EQ(help.getText(), defaultText);
    EXPECT_FALSE(takesClicks(help));

    // Each hover enters and leaves the control directly, without mouse routing: the help must
    // switch on enter and fall back to the default on exit, so every case starts from the default.
    auto hover = [&help, &defaultText](juce::Component& control, const juce::String& expected) {
        control.mouseEnter(editortest::mouseAt(control, 2.0f, 2.0f));
        EXPECT_EQ(help.getText(), expected);
        control.mouseExit(editortest::mouseAt(control, 2.0f, 2.0f));
        EXPECT_EQ(help.getText(), defaultText);
    };

    // LFO_SELECT changes which help the LFO destination knob gives, so it is pinned to 0 before
    // the catalogue texts are compared.
    setParameter(*window.processor, "LFO_SELECT", 0.0f);
    for (const auto& entry : controlCatalogue)
    {
        SCOPED_TRACE(entry.parameterID);
        hover(*window->findControl(entry.parameterID), entry.helpText);
    }

    hover(window->saveButton, "Save presets and create sub folders.");
    hover(window->settingsButton, "Settings Menu.");
    // The about button's help only has to mention About, in any letter case, so it is checked by
    // hand rather than with hover.
    EXPECT_TRUE(window->aboutButton.isVisible());
    window->aboutButton.mouseEnter(editortest::mouseAt(window->aboutButton, 2.0f, 2.0f));
    EXPECT_TRUE(help.getText().containsIgnoreCase("About"));
    window->aboutButton.mouseExit(editortest::mouseAt(window->aboutButton, 2.0f, 2.0f));
    hover(window->presetButton, "Select and manage presets.");
}

// With the mouse routed by JUCE through a window, a knob's value text (a child text box in the
// knob's top quarter) takes the pointer from the knob; the knob must keep its help text and its
// hover look there, and give both up only when the pointer leaves the knob altogether.
TEST(EditorCatalogue, KnobsKeepTheirHelpAndHoverLookOverTheirValueText)
{
    // PretendWindow routes mouse moves through JUCE as a real window would, unlike the direct
    // mouseEnter calls above; that routing is what lets the value text take the pointer from its
    // knob.
    OpenEditor window(processorWithWidth(1056.0f));
    editortest::PretendWindow screen(*window);
    const auto defaultText = ColourTheme::getInstance()->getDefaultHelpText();
    const auto hoverLook = editortest::resourceImage("dovrin_knob_base_light_01_png");

    for (const auto& entry : controlCatalogue)
    {
        auto& knob = *window->findControl(entry.parameterID);
        // Only knobs on the window are tried: a swapped-out knob is not a child and cannot be
        // under the pointer.
        if (entry.kind != ControlKind::Knob || !isChildOf(knob, *window))
            continue;
        SCOPED_TRACE(entry.parameterID);
        juce::Component* valueText = nullptr;
        // The last visible Label child is taken as the value text; a knob without one fails the
        // entry.
        for (auto* child : knob.getChildren())
            if (dynamic_cast<juce::Label*>(child) != nullptr && child->isVisible())
                valueText = child;
        ASSERT_NE(valueText, nullptr);

        const auto shows = [&](const juce::String& help, bool hovered) {
            EXPECT_EQ(window->helpLabel.getText(), help);
            editortest::Recording recording(knob);
            EXPECT_EQ(recording->findImage(hoverLook) != nullptr, hovered);
        };
        // The face point is the centre of a square as wide as the knob resting on its bottom edge:
        // for a 64 x 88 knob that is (32, 56), below the value text.
        const auto knobFace = juce::Point<float>(static_cast<float>(knob.getWidth()) * 0.5f,
                                                  static_cast<float>(knob.getHeight()) - static_cast<float>(knob.getWidth()) * 0.5f);
        screen.moveMouseTo(screen.pointOf(knob, knobFace));
        shows(entry.helpText, true);
        // Going face, text, face, text checks that the hand-over keeps help and hover look in both
        // directions, not only the first time.
        screen.moveMouseTo(screen.pointOf(*valueText, valueText->getLocalBounds().getCentre().toFloat()));
        shows(entry.helpText, true);
        screen.moveMouseTo(screen.pointOf(knob, knobFace));
        shows(entry.helpText, true);
        screen.moveMouseTo(screen.pointOf(*valueText, valueText->getLocalBounds().getCentre().toFloat()));
        auto& caption = *window->findCaption(entry.parameterID); // takes no mouse: the window is under it
        // From the value text straight to the caption: the caption takes no mouse, so the pointer
        // is now over the window outside the knob, and the help must return to the default and the
        // hover image disappear.
        screen.moveMouseTo(screen.pointOf(caption, caption.getLocalBounds().getCentre().toFloat()));
        shows(defaultText, false);
    }

    // The variable delay holds the LFO_2 knob; the point 10% down its height lies over its value
    // text, so the screenshot shows the hover look with the pointer on the text.
    auto& delay = *window->findControl("LFO_2");
    screen.moveMouseTo(screen.pointOf(delay, { static_cast<float>(delay.getWidth()) * 0.5f, static_cast<float>(delay.getHeight()) * 0.1f }));
    screen.screenshot("editor-1056-hover-over-value-text");
}

// Typed into a knob's value text and entered: text that does not read as a finite number leaves
// the parameter as it was and the box shows its value again; a number outside the range is
// limited to it. Nothing the window sends can make a parameter NaN or infinite, so the sound, the
// window and a saved state keep agreeing.
TEST(EditorValueText, TextThatIsNoFiniteNumberLeavesTheParameterAsItWas)
{
    // Each case starts from 1000 Hz. Entries expecting 1000 are texts that must be rejected: "Hz
    // 500" does not start with a number. " 750 Hz" is accepted despite the leading space and the
    // unit. "1e400" lies beyond float range and is limited to 12000, and "-3" is limited to 20,
    // the range ends this test expects.
    const struct
    {
        const char* typed;
        float expected; // 1000 Hz: the value before
    } cases[] = {
        { "nan", 1000.0f }, { "NaN", 1000.0f }, { "-nan", 1000.0f }, { "inf", 1000.0f }, { "-inf", 1000.0f },
        { "abc", 1000.0f }, { "", 1000.0f }, { "Hz 500", 1000.0f },
        { "500", 500.0f }, { " 750 Hz", 750.0f }, { "1e400", 12000.0f }, { "-3", 20.0f },
    };

    OpenEditor window;
    auto& processor = *window.processor;
    auto& cutoff = *window->findControl("FILTER_1");
    // 64 x 88 is the knob size at width 1056, as the layout test lists; the knob is sized before
    // its text box is opened.
    cutoff.setBounds(0, 0, 64, 88);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.typed).quoted().toStdString());
        // The parameter is reset for each case and the control must already show 1000, so no case
        // depends on what the previous one left.
        setParameter(processor, "FILTER_1", 1000.0f);
        ASSERT_FLOAT_EQ(static_cast<float>(cutoff.getValue()), 1000.0f);

        // showTextBox opens the value text for typing; its TextEditor is reached through the Label
        // children, and a missing one fails the case.
        cutoff.showTextBox();
        juce::TextEditor* typing = nullptr;
        for (auto* child : cutoff.getChildren())
            if (auto* box = dynamic_cast<juce::Label*>(child); box != nullptr && box->getCurrentTextEditor() != nullptr)
                typing = box->getCurrentTextEditor();
        ASSERT_NE(typing, nullptr) << "the value text opens for typing";
        typing->setText(c.typed);
        // Return goes to the TextEditor itself, as a key press in the open box would.
        typing->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        runMessageLoopUntilTimersDueWithin(1); // the editor reports Return as a message

        // Three places must agree after the entry: the parameter tree, the control and the
        // engine's stored value.
        EXPECT_FLOAT_EQ(parameterValue(processor, "FILTER_1"), c.expected);
        EXPECT_FLOAT_EQ(static_cast<float>(cutoff.getValue()), c.expected);
        EXPECT_FLOAT_EQ(processor.engine.stored(kestavon::param::FILTER_1), c.expected);
        for (auto* child : cutoff.getChildren())
        {
            if (auto* box = dynamic_cast<juce::Label*>(child))
            {
                // Every Label child must show the control's text for the expected value, so a
                // rejected entry is replaced by the old value's text instead of staying as typed.
                EXPECT_EQ(box->getText(), cutoff.getTextFromValue(c.expected)) << "the box shows the value";
            }
        }
    }
}

TEST(EditorCatalogue, TempoModeChoosesTheRateKnobAtOpening)
{
    // 0 is expected to show the free rate knob and both 1 and 3 the tempo-synced one, so any
    // non-zero mode counts as synced.
    for (const float tempoMode : { 0.0f, 1.0f, 3.0f })
    {
        SCOPED_TRACE(tempoMode);
        auto processor = std::make_unique<KestavonAudioProcessor>();
        // The mode is set before the editor exists, so this checks the choice made at opening, not
        // a later update.
        setParameter(*processor, "LFO_BPM", tempoMode);
        OpenEditor window(std::move(processor));

        const bool synced = tempoMode != 0.0f;
        EXPECT_EQ(isChildOf(window->getLfoFreeRateKnob(), *window), !synced);
        EXPECT_EQ(isChildOf(window->getLfoSyncRateKnob(), *window), synced);
        // Both rate knobs share the same bounds, so whichever is shown sits in the same place, and
        // the LFO_3 caption reads RATE in every mode.
        EXPECT_EQ(window->getLfoFreeRateKnob().getBounds(), window->getLfoSyncRateKnob().getBounds());
        EXPECT_TRUE(isChildOf(*window->findCaption("LFO_3"), *window));
        EXPECT_EQ(window->findCaption("LFO_3")->getText(), "RATE");
    }
}

TEST(EditorCatalogue, LfoSelectNamesTheFourthDestinationAtOpening)
{
    struct Case
    {
        float select;
        const char* caption;
        const char* help;
    };
    // Select 0 names the destination AMP and select 1 PHASE; the knob's hover help must match the
    // caption chosen at opening.
    for (const auto& c : { Case { 0.0f, "AMP", kestavon::editor::lfoDestinationAmpHelp },
                           Case { 1.0f, "PHASE", kestavon::editor::lfoDestinationPhaseHelp } })
    {
        SCOPED_TRACE(c.caption);
        auto processor = std::make_unique<KestavonAudioProcessor>();
        setParameter(*processor, "LFO_SELECT", c.select);
        OpenEditor window(std::move(processor));

        EXPECT_EQ(window->getLfoDestinationCaption().getText(), c.caption);
        auto& knob = window->getLfoDestinationKnob();
        knob.mouseEnter(editortest::mouseAt(knob, 2.0f, 2.0f));
        EXPECT_EQ(window->helpLabel.getText(), c.help);
        knob.mouseExit(editortest::mouseAt(knob, 2.0f, 2.0f));
    }
}

//==============================================================================
// The two LFO rules follow their parameters for as long as the window is open, whoever changes
// them, and whether or not the settings overlay was ever opened.

namespace
{
// Checks one combined state of the two LFO rules: the expected one of the two rate knobs is
// attached and the other is not, and the destination caption and the destination knob's hover help
// both match the select value.
void expectLfoControlsFor(OpenEditor& window, bool tempoSynced, bool phase)
{
    EXPECT_EQ(isChildOf(window->getLfoSyncRateKnob(), *window), tempoSynced);
    EXPECT_EQ(isChildOf(window->getLfoFreeRateKnob(), *window), !tempoSynced);
    EXPECT_EQ(window->getLfoDestinationCaption().getText(), phase ? "PHASE" : "AMP");
    auto& knob = window->getLfoDestinationKnob();
    knob.mouseEnter(editortest::mouseAt(knob, 2.0f, 2.0f));
    EXPECT_EQ(window->helpLabel.getText(),
              phase ? kestavon::editor::lfoDestinationPhaseHelp : kestavon::editor::lfoDestinationAmpHelp);
    knob.mouseExit(editortest::mouseAt(knob, 2.0f, 2.0f));
}

// A user preset in the test run's preset root holding the two LFO settings (and the tempo
// division 1/8), removed again when it goes.
struct LfoPreset
{
    // Writes a small preset document holding a VERSION element and one PARAM element per setting,
    // with the values as attributes.
    LfoPreset(float tempoMode, float select)
    {
        juce::XmlElement document("Kestavon");
        document.createNewChildElement("VERSION")->setAttribute("version", "1.1");
        for (const auto& [id, value] : { std::pair { "LFO_BPM", tempoMode }, std::pair { "LFO_SELECT", select },
                                         std::pair { "LFO_3b", 8.0f } })
        {
            auto* parameter = document.createNewChildElement("PARAM");
            parameter->setAttribute("id", id);
            parameter->setAttribute("value", value);
        }
        // replaceWithText writes the file at once, so the preset exists before the constructor
        // returns.
        file.replaceWithText(document.toString());
    }
    // The file is removed when the object goes out of scope; in the preset-load source that is
    // right after loadPresetFile returns.
    ~LfoPreset() { file.deleteFile(); }

    // A fresh Uuid gives each preset its own name, so two presets made in one run do not share a
    // file.
    const juce::String name = "LFO Rules " + juce::Uuid().toString();
    // The file sits in the folder named by KESTAVON_PRESET_ROOT, under the preset name with the
    // .kvpreset extension; loadPresetFile is later called with that name alone.
    const juce::File file = juce::File(juce::SystemStats::getEnvironmentVariable("KESTAVON_PRESET_ROOT", {}))
                                .getChildFile(name + ".kvpreset");
};
} // namespace

TEST(EditorLfoRules, TheWindowFollowsTempoModeAndDestinationSelectFromEverySource)
{
    using Source = std::function<void(KestavonAudioProcessor&, float tempoMode, float select)>;
    // Four ways the LFO settings can change while the window is open; each is applied to a fresh
    // window and must lead to the same window state.
    const std::pair<const char*, Source> sources[] = {
        { "preset load",
          [](KestavonAudioProcessor& p, float tempoMode, float select) {
              const LfoPreset preset(tempoMode, select);
              // Loaded by name with 0 as the second argument; the load must report success, or
              // this source fails for the case.
              ASSERT_TRUE(p.loadPresetFile(preset.name, 0));
          } },
        { "state restore",
          [](KestavonAudioProcessor& p, float tempoMode, float select) {
              // A second processor produces a state block with the wanted settings, which is then
              // restored into the processor under test.
              KestavonAudioProcessor other;
              setParameter(other, "LFO_BPM", tempoMode);
              setParameter(other, "LFO_SELECT", select);
              juce::MemoryBlock state;
              other.getStateInformation(state);
              p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
          } },
        { "host automation",
          [](KestavonAudioProcessor& p, float tempoMode, float select) {
              setParameter(p, "LFO_BPM", tempoMode);
              setParameter(p, "LFO_SELECT", select);
          } },
        { "host automation from another thread",
          [](KestavonAudioProcessor& p, float tempoMode, float select) {
              // The worker thread is joined before returning, so the changes are complete while
              // any window update they queued still waits for the message thread.
              std::thread([&] {
                  setParameter(p, "LFO_BPM", tempoMode);
                  setParameter(p, "LFO_SELECT", select);
              }).join();
          } },
    };

    for (const auto& [name, apply] : sources)
    {
        SCOPED_TRACE(name);
        // With the defaults the window must show the free rate knob and AMP before anything is
        // applied.
        OpenEditor window(processorWithWidth(1056.0f));
        expectLfoControlsFor(window, false, false);

        // Tempo mode 2 and select 1 switch both rules at once; pending messages are dispatched so
        // the window's update has run before it is checked.
        apply(*window.processor, 2.0f, 1.0f);
        editortest::dispatchPendingMessages();
        expectLfoControlsFor(window, true, true);
        if (juce::String(name) == "preset load")
            editortest::snapshot(*window, "editor-1056-lfo-preset-tempo-and-phase");

        // Switching back to 0 and 0 checks that the rules follow in both directions, not only away
        // from the opening state.
        apply(*window.processor, 0.0f, 0.0f);
        editortest::dispatchPendingMessages();
        expectLfoControlsFor(window, false, false);
    }
}

TEST(EditorLfoRules, ARateKnobSwappedInNeverComesUpOverAnOverlayOrDialog)
{
    // Each overlay or dialog is opened by a header button and closed by its named close button, or
    // by a mouse-up on it when the ID is null.
    struct Case
    {
        const char* name;
        juce::Button& (*opener)(KestavonAudioProcessorEditor&);
        const char* closeButtonID; // nullptr: a click anywhere closes it
    };
    const Case cases[] = {
        { "load", [](KestavonAudioProcessorEditor& e) -> juce::Button& { return e.presetButton; }, "cancelPreset" },
        { "save", [](KestavonAudioProcessorEditor& e) -> juce::Button& { return e.saveButton; }, "cancelPreset" },
        { "about", [](KestavonAudioProcessorEditor& e) -> juce::Button& { return e.aboutButton; }, nullptr },
        { "settings", [](KestavonAudioProcessorEditor& e) -> juce::Button& { return e.settingsButton; }, "doneButton" },
    };

    // One window serves every case; the first pass opens settings last, so every case in the
    // second pass runs after the settings overlay has been open once.
    OpenEditor window(processorWithWidth(1056.0f));
    // The settings overlay keeps acting on the window once it has been open: both ways are tried.
    for (const bool settingsOpenedBefore : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.name) + (settingsOpenedBefore ? " after settings" : ""));
            // The children are copied before the click so the overlay can be found as the child
            // that was added.
            const auto childrenBefore = window->getChildren();
            editortest::clickButton(c.opener(*window));
            // The last child is only a fallback; any child not present before the click takes its
            // place.
            juce::Component* overlay = window->getChildren().getLast();
            for (auto* child : window->getChildren())
                if (!childrenBefore.contains(child))
                    overlay = child;

            // Each tempo change while the overlay is open swaps the rate knob: 1 to 0 and 0 to 3
            // both bring the other knob in.
            for (const float tempoMode : { 1.0f, 0.0f, 3.0f })
            {
                setParameter(*window.processor, "LFO_BPM", tempoMode);
                editortest::dispatchPendingMessages();
                juce::Component& shown = tempoMode != 0.0f ? static_cast<juce::Component&>(window->getLfoSyncRateKnob())
                                                           : window->getLfoFreeRateKnob();
                ASSERT_TRUE(isChildOf(shown, *window));
                // A lower child index means painted below: the knob brought in must stay under the
                // overlay, not be added on top of it.
                EXPECT_LT(window->getIndexOfChildComponent(&shown), window->getIndexOfChildComponent(overlay));
                if (juce::String(c.name) == "load" && tempoMode == 3.0f && settingsOpenedBefore)
                    editortest::snapshot(*window, "editor-1056-load-dialog-after-tempo-change");
            }

            // Closing goes the way a user would; after dispatching, the overlay must be off the
            // window before the next case opens another.
            if (c.closeButtonID != nullptr)
                editortest::clickButton(*dynamic_cast<juce::Button*>(overlay->findChildWithID(c.closeButtonID)));
            else
                overlay->mouseUp(editortest::mouseAt(*overlay, 2.0f, 2.0f));
            editortest::dispatchPendingMessages();
            ASSERT_FALSE(isChildOf(*overlay, *window));
        }
        // Tempo mode returns to free after each pass, so both passes start from the same knob.
        setParameter(*window.processor, "LFO_BPM", 0.0f);
        editortest::dispatchPendingMessages();
    }
}

// The pointer rests on a control while automation changes what stands under it: the fourth LFO
// destination knob turns from AMP to PHASE, the free rate knob gives way to the tempo one, the
// settings menu's LFO_AMP row turns into the phase row. The help line must explain what is under
// the pointer now, without the pointer leaving, and keep doing so when the pointer moves a little.
TEST(EditorLfoRules, TheHelpLineFollowsTheControlUnderTheRestingPointerThroughASwap)
{
    using Editor = KestavonAudioProcessorEditor;
    struct Case
    {
        const char* name;
        const char* parameterID; // flipped between 0 and 1 by the host, from a thread of its own
        bool inSettings;         // the pointer rests on the open settings overlay
        // Finds the component the pointer will rest on, after the settings overlay has been opened
        // when inSettings is set.
        std::function<juce::Component*(Editor&)> underPointer;
        const char* help[2];     // the help line at each value
    };
    // Help text of a catalogue entry, found by index through findControl on its ID; it gives the
    // expected help of the two rate knobs.
    const auto entryHelp = [](const char* id) { return controlCatalogue[static_cast<size_t>(kestavon::editor::findControl(id))].helpText; };
    const Case cases[] = {
        { "fourth destination knob", "LFO_SELECT", false, [](Editor& e) -> juce::Component* { return &e.getLfoDestinationKnob(); },
          { kestavon::editor::lfoDestinationAmpHelp, kestavon::editor::lfoDestinationPhaseHelp } },
        { "rate knob", "LFO_BPM", false, [](Editor& e) -> juce::Component* { return &e.getLfoFreeRateKnob(); },
          { entryHelp("LFO_3"), entryHelp("LFO_3b") } },
        { "settings row", "LFO_SELECT", true,
          [](Editor& e) -> juce::Component* {
              // The settings row lives inside the OverlayScreen child under the ID lfoAmp; nullptr
              // if no overlay is open, which fails the case.
              for (auto* child : e.getChildren())
                  if (dynamic_cast<OverlayScreen*>(child) != nullptr)
                      return child->findChildWithID("lfoAmp");
              return nullptr;
          },
          { "LFO Amplitude Destination: Sets destination to a combination of Oscillator 1, Oscillator 2, or Oscillator 3.",
            "LFO Phase Destination: Sets destination to a combination of Oscillator 1, Oscillator 2, or Oscillator 3." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case has its own window, so no overlay or pointer position carries over.
        OpenEditor window(processorWithWidth(1056.0f));
        editortest::PretendWindow screen(*window);
        // The parameter is set to 0 before the pointer arrives, so help[0] is the text expected
        // first.
        setParameter(*window.processor, c.parameterID, 0.0f);
        if (c.inSettings)
            screen.click(screen.pointOf(window->settingsButton, window->settingsButton.getLocalBounds().getCentre().toFloat()));

        auto* underPointer = c.underPointer(*window);
        ASSERT_NE(underPointer, nullptr);
        auto& control = *underPointer;
        // The resting point is half the control's width across and 70% of its height down; it
        // stays fixed while the parameter is flipped.
        const auto resting = screen.pointOf(control, { static_cast<float>(control.getWidth()) * 0.5f,
                                                       static_cast<float>(control.getHeight()) * 0.7f });
        screen.moveMouseTo(resting);
        EXPECT_EQ(window->helpLabel.getText(), juce::String(c.help[0]));

        // The value goes 1, 0, 1 so both directions of the swap are seen, and help[value] gives
        // the text due at each step.
        for (const int value : { 1, 0, 1 })
        {
            SCOPED_TRACE(value);
            // The host change comes from a thread of its own and is joined; showNextFrame then
            // lets the window handle it and paint.
            std::thread([&] { setParameter(*window.processor, c.parameterID, static_cast<float>(value)); }).join();
            screen.showNextFrame();
            EXPECT_EQ(window->helpLabel.getText(), juce::String(c.help[value]));
            // A one-pixel move and back must keep the same help, so the control now under the
            // pointer, not a stale one, owns it.
            screen.moveMouseTo(resting + juce::Point<float>(1.0f, 1.0f));
            screen.moveMouseTo(resting);
            EXPECT_EQ(window->helpLabel.getText(), juce::String(c.help[value]));
            // The help label's area as shown must match a full repaint of it, so the new text is
            // on screen and not only in the label.
            EXPECT_EQ(screen.pixelsUnlikeAFullRepaint(window->helpLabel.getBounds()), 0);
        }
    }
}

// A host that restores a state (reopening its project, undoing, the Standalone's "Load a saved
// state") while the window is open changes the current preset: the header shows its name and
// kind at once, as the window draws them, and a block that is refused leaves them as they were.
TEST(EditorPresetName, TheHeaderFollowsEveryRestoreWhileTheWindowIsOpen)
{
    namespace kind = kestavon::presetKind;
    // Builds a state block from a separate processor with the given preset name and kind, so a
    // restore brings in just what that processor saved.
    const auto stateOf = [](const char* name, int presetKind) {
        KestavonAudioProcessor other;
        other.setPresetName(name);
        other.setPresetType(presetKind);
        juce::MemoryBlock state;
        other.getStateInformation(state);
        return state;
    };
    const auto glassBells = stateOf("Glass Bells", kind::factory);
    const auto warmPad = stateOf("Warm Pad", kind::user);
    // A 13-byte block the processor is expected to refuse; the last step checks the header keeps
    // the preset it had.
    const juce::MemoryBlock refused("VC2!\x05\x00\x00\x00<bad", 13);

    struct Step
    {
        const char* how;
        const juce::MemoryBlock* state;
        bool fromAnotherThread;
        const char* name;
        const char* icon;
    };
    // The steps run in order against one window, so each expects what the step before left where
    // nothing changes: the refused block must keep Glass Bells from the undone step.
    const Step steps[] = {
        { "project reopened", &glassBells, false, "Glass Bells", "file_fpreset_png" },
        { "program state from a host thread", &warmPad, true, "Warm Pad", "file_preset_png" },
        { "undone", &glassBells, false, "Glass Bells", "file_fpreset_png" },
        { "refused", &refused, false, "Glass Bells", "file_fpreset_png" },
    };

    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->setPresetName("Basic Saw");
    processor->setPresetType(kind::user);
    OpenEditor window(std::move(processor));
    editortest::PretendWindow screen(*window);
    runMessageLoopUntilTimersDueWithin(250); // past the refresh that follows the opening
    auto& header = window->presetButton;
    // The header must show the name set before opening once the opening refresh has passed.
    ASSERT_EQ(header.getText(), "Basic Saw");

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.how);
        auto& processorRef = *window.processor;
        // The thread step restores through setCurrentProgramStateInformation and the others
        // through setStateInformation, so both restore calls are covered.
        const auto restore = [&processorRef, &step] {
            if (step.fromAnotherThread)
                processorRef.setCurrentProgramStateInformation(step.state->getData(), static_cast<int>(step.state->getSize()));
            else
                processorRef.setStateInformation(step.state->getData(), static_cast<int>(step.state->getSize()));
        };
        if (step.fromAnotherThread)
            std::thread(restore).join();
        else
            restore();
        // showNextFrame runs the window's pending work and paints, so the header is checked as
        // drawn, not only as set.
        screen.showNextFrame();

        EXPECT_EQ(header.getText(), juce::String(step.name));
        editortest::Recording drawn(header);
        // The header draws exactly one image, its preset-kind icon, which must be the silhouette
        // of the factory or user icon against the theme background.
        ASSERT_EQ(drawn->images.size(), 1u);
        EXPECT_TRUE(editortest::isSilhouetteOf(drawn->images[0].image, editortest::resourceImage(step.icon),
                                               ColourTheme::getInstance()->getBackgroundColour()));
        // The header's shown pixels must equal a full repaint, so the name and icon are really on
        // screen.
        EXPECT_EQ(screen.pixelsUnlikeAFullRepaint(header.getBounds()), 0);
    }
}

TEST(EditorCatalogue, PresetButtonShowsTheProcessorsPresetNowAndAfterTheHostRestores)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->setPresetName("Warm Pad");
    processor->setPresetType(kestavon::presetKind::factory);
    OpenEditor window(std::move(processor));
    // A name set before opening must be on the button right after opening.
    EXPECT_EQ(window->presetButton.getText(), "Warm Pad");

    // A state restored while the window opens shows up shortly after.
    window.processor->setPresetName("Glass Bells");
    // A name set after opening is only expected once timers due within 250 ms have run.
    runMessageLoopUntilTimersDueWithin(250);
    EXPECT_EQ(window->presetButton.getText(), "Glass Bells");

    // Closing before the delayed refresh leaves nothing behind that could touch the closed window.
    window.close();
    window.open();
    window.close();
    // Running timers after the last close must not reach the deleted editor; the test passes if
    // nothing fails here.
    runMessageLoopUntilTimersDueWithin(250);
}

//==============================================================================
// Window size

TEST(EditorWindow, OpensAtTheStoredWidthWhenItIsWithinLimits)
{
    struct Case
    {
        float storedWidth;
        int width, height;
    };
    // Width 0 and widths outside 528..1056, including 527.5 and 1056.5 just past the ends, NaN, a
    // negative and an infinite width, all open at 750 x 657, while 528 and 1056 themselves are
    // accepted. Heights follow width × 463 / 528 rounded down: 900 gives 789.2, so 789.
    const Case cases[] = {
        { 0.0f, 750, 657 },       { 528.0f, 528, 463 },   { 1056.0f, 1056, 926 }, { 900.0f, 900, 789 },
        { 527.5f, 750, 657 },     { 1056.5f, 750, 657 },  { std::numeric_limits<float>::quiet_NaN(), 750, 657 },
        { -600.0f, 750, 657 },    { std::numeric_limits<float>::infinity(), 750, 657 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.storedWidth);
        OpenEditor window(processorWithWidth(c.storedWidth));
        EXPECT_EQ(window->getWidth(), c.width);
        EXPECT_EQ(window->getHeight(), c.height);
        // The stored width is rewritten to the width the window opened at, so a rejected stored
        // value does not survive.
        EXPECT_EQ(window.processor->getEditorWidth(), static_cast<float>(c.width));
    }
}

TEST(EditorWindow, ResizesWithinLimitsAtAFixedAspectRatio)
{
    OpenEditor window;
    // The window must let the host resize it.
    EXPECT_TRUE(window->isResizable());

    struct Case
    {
        juce::Rectangle<int> asked;
        int width, height;
    };
    // A size far too big is limited to 1056 x 926 and one far too small to 528 x 463, each at the
    // same aspect ratio.
    for (const auto& c : { Case { { 0, 0, 2000, 1800 }, 1056, 926 }, Case { { 0, 0, 100, 90 }, 528, 463 } })
    {
        window->setBoundsConstrained(c.asked);
        EXPECT_EQ(window->getWidth(), c.width);
        EXPECT_EQ(window->getHeight(), c.height);
    }

    // Asked for a height of 300 at these widths, the window must settle on a width within the
    // range and a height within 1 px of width × 463 / 528.
    for (const int width : { 600, 812, 1000 })
    {
        SCOPED_TRACE(width);
        window->setBoundsConstrained({ 0, 0, width, 300 });
        EXPECT_GE(window->getWidth(), 528);
        EXPECT_LE(window->getWidth(), 1056);
        EXPECT_NEAR(window->getHeight(), window->getWidth() * 463.0 / 528.0, 1.0);
    }
}

TEST(EditorWindow, ReopensAtTheLastWidth)
{
    OpenEditor window;
    // setSize on an open window must be saved as the processor's editor width straight away.
    window->setSize(900, 789);
    EXPECT_EQ(window.processor->getEditorWidth(), 900.0f);

    window.close();
    // Reopening with the same processor must come back at 900 x 789.
    window.open();
    EXPECT_EQ(window->getWidth(), 900);
    EXPECT_EQ(window->getHeight(), 789);
}

// A state holds the width in use: while the window is open that is the window's, whatever a state
// restored meanwhile said.
TEST(EditorWindow, StateRestoredWhileOpenKeepsTheWindowsWidth)
{
    OpenEditor window;
    window->setSize(900, 789);
    juce::MemoryBlock state;
    // A state holding width 600 is taken from a temporary processor.
    processorWithWidth(600.0f)->getStateInformation(state);

    // After the restore the window keeps 900, the processor reports 900, and a state saved now
    // carries 900 in its SIZE element.
    window.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(window->getWidth(), 900);
    EXPECT_EQ(window.processor->getEditorWidth(), 900.0f);
    juce::MemoryBlock saved;
    window.processor->getStateInformation(saved);
    const auto document = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getChildByName("SIZE")->getStringAttribute("width"), "900");
}

//==============================================================================
// Layout

TEST(EditorLayout, PlacesControlsCaptionsAndHeaderOnTheScaledDesign)
{
    struct Case
    {
        int windowWidth;
        const char* what;
        juce::Rectangle<int> expected;
    };
    // Bounds at 528 are those at 1056 halved, e.g. LFO_2 from (104, 128, 64, 88) to (52, 64, 32,
    // 44). At 750 they are scaled by 750/1056 and rounded down, e.g. the preset button's 398 px
    // width to 282. The LFO_3 caption at 528 starts at x = -4, past the window's left edge.
    const Case cases[] = {
        { 1056, "LFO_2", { 104, 128, 64, 88 } },       { 1056, "caption LFO_2", { 72, 216, 128, 20 } },
        { 1056, "DELAY_4", { 968, 768, 64, 88 } },     { 1056, "caption DELAY_4", { 936, 856, 128, 20 } },
        { 1056, "LFO_1", { 24, 152, 64, 88 } },        { 1056, "LFO_3b", { 24, 240, 64, 88 } },
        { 1056, "save", { 886, 32, 42, 42 } },         { 1056, "settings", { 934, 32, 42, 42 } },
        { 1056, "about", { 982, 32, 42, 42 } },        { 1056, "preset", { 457, 31, 398, 44 } },
        { 1056, "help", { 12, 896, 1024, 50 } },       { 1056, "scope", { 618, 362, 428, 260 } },
        { 528, "LFO_2", { 52, 64, 32, 44 } },          { 528, "caption LFO_2", { 36, 108, 64, 10 } },
        { 528, "caption LFO_3", { -4, 164, 64, 10 } }, { 528, "help", { 6, 448, 512, 25 } },
        { 528, "scope", { 309, 181, 214, 130 } },      { 528, "save", { 443, 16, 21, 21 } },
        { 750, "preset", { 324, 22, 282, 31 } },       { 750, "OSC1_1", { 142, 90, 45, 62 } },
    };

    // Each window opens at its width: the layout must be complete without any later resize.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.windowWidth) + " " + c.what);
        // A fresh window per case opened directly at its width, so nothing is resized after
        // opening.
        OpenEditor window(processorWithWidth(static_cast<float>(c.windowWidth)));

        const juce::String what(c.what);
        juce::Component* component = nullptr;
        // "caption X" looks up the caption of parameter X; save, settings, about, preset, help and
        // scope pick the named components, and any other text is taken as a parameter ID.
        if (what.startsWith("caption "))
            component = window->findCaption(what.fromFirstOccurrenceOf(" ", false, false));
        else if (what == "save")
            component = &window->saveButton;
        else if (what == "settings")
            component = &window->settingsButton;
        else if (what == "about")
            component = &window->aboutButton;
        else if (what == "preset")
            component = &window->presetButton;
        else if (what == "help")
            component = &window->helpLabel;
        else if (what == "scope")
            component = findOscilloscope(*window);
        else
            component = window->findControl(what);

        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getBounds(), c.expected);
    }
}

TEST(EditorLayout, FontsFollowTheWidth)
{
    OpenEditor window;
    // Caption and help fonts scale with the width: 7.2 and 7.6 at 528 double to 14.4 and 15.2 at
    // 1056.
    for (const auto& [width, captionHeight, helpHeight] : { std::tuple(528, 7.2f, 7.6f), std::tuple(1056, 14.4f, 15.2f) })
    {
        SCOPED_TRACE(width);
        // The height keeps the 463/528 ratio: 528 gives 463 and 1056 gives 926.
        window->setSize(width, static_cast<int>(width * 463.0 / 528.0));
        EXPECT_NEAR(window->findCaption("DELAY_1")->getFont().getHeight(), captionHeight, 1e-3);
        EXPECT_NEAR(window->helpLabel.getFont().getHeight(), helpHeight, 1e-3);
        // The caption font must use the theme's typeface at every size.
        EXPECT_EQ(window->findCaption("DELAY_1")->getFont().getTypefaceName(), getThemeFont().getTypefaceName());
    }
}

//==============================================================================
// Painting

TEST(EditorPainting, PanelsPlatesFrameAndHeaderAtTwoSizes)
{
    const juce::Colour background(20, 20, 20), panelA(133, 158, 138), panelB(94, 118, 99), panelC(133, 158, 158),
        panelD(143, 143, 143), plate(243, 243, 243);
    struct Case
    {
        int windowWidth;
        int x, y;
        juce::Colour expected;
    };
    // The 1056 points sample each panel, a caption plate and its outline, a gap, the area under
    // the oscilloscope and the frame; the 528 points sample a few of the same areas at the smaller
    // size.
    const Case cases[] = {
        { 1056, 150, 300, panelA },     // LFO panel, below the ring
        { 1056, 50, 112, plate },       // its caption plate, left of the title
        { 1056, 45, 107, background },  // the plate's 3 px outline
        { 1056, 300, 200, panelB },     // OSC-1
        { 1056, 500, 200, panelD },     // MIXER
        { 1056, 700, 450, background }, // under the oscilloscope view
        { 1056, 950, 800, panelC },     // DELAY
        { 1056, 500, 50, panelC },      // header band
        { 1056, 8, 400, background },   // outer frame
        { 1056, 184, 200, background }, // gap between panels
        { 528, 60, 150, panelA },
        { 528, 25, 57, plate },
        { 528, 250, 100, panelD },
        { 528, 250, 25, panelC },
        { 528, 4, 200, background },
    };

    OpenEditor window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.windowWidth) + " at " + juce::String(c.x) + "," + juce::String(c.y));
        // The one window is resized for each case, keeping the 463/528 ratio.
        window->setSize(c.windowWidth, static_cast<int>(c.windowWidth * 463.0 / 528.0));
        // The canvas starts fully transparent and only the window's own paint is drawn, without
        // children; comparing the whole ARGB value also requires the paint to be opaque at each
        // point.
        juce::Image canvas(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        juce::Graphics g(canvas);
        window->paint(g);
        EXPECT_EQ(canvas.getPixelAt(c.x, c.y).getARGB(), c.expected.getARGB());
    }
}

TEST(EditorPainting, TitlesScrewsRingAndLogoWhereDesigned)
{
    OpenEditor window;
    window->setSize(1056, 926);
    editortest::Recording recording(*window);

    const auto screw = editortest::resourceImage("dovrin_dot_01_png");
    int screws = 0;
    bool delayPanelScrews[2] = {};
    // Every drawn screw image is counted, and the screws at (878, 630) and (1030, 870) must be
    // among them.
    for (const auto& image : recording->images)
    {
        if (image.image != screw)
            continue;
        ++screws;
        delayPanelScrews[0] |= image.area().getTopLeft() == juce::Point<float>(878.0f, 630.0f);
        delayPanelScrews[1] |= image.area().getTopLeft() == juce::Point<float>(1030.0f, 870.0f);
    }
    // 60 screws in all, written as 13 × 4 + 8.
    EXPECT_EQ(screws, 13 * 4 + 8);
    EXPECT_TRUE(delayPanelScrews[0] && delayPanelScrews[1]);

    const auto* ring = recording->findImage(editortest::resourceImage("dovrin_lfo_knob_top_01_png"));
    ASSERT_NE(ring, nullptr);
    // The ring is drawn at (12, 139) at 89 px square; the logo keeps a 60 px height with a
    // fractional width.
    editortest::expectRect(ring->area(), { 12.0f, 139.0f, 89.0f, 89.0f });

    const auto* logo = recording->findImage(editortest::resourceImage("dovrin_kestavon_01_png"));
    ASSERT_NE(logo, nullptr);
    editortest::expectRect(logo->area(), { 42.0f, 22.0f, 376.235f, 60.0f });

    // The panel titles must be drawn in exactly this order, the drawn texts joined into one
    // string.
    EXPECT_EQ(recording->drawnText(), "LFOOSC-1MIXERAMPENVOUTPUTLFODESTOSC-2LOWPASSMISCOSC-3HIGHPASSFILTERENVDELAY");
}

// The LFO shape knob writes its shape name below itself, across the lower part of the ring
// the window paints behind the knob: the name must stand on a light ground, for every shape and
// at every size.
TEST(EditorPainting, TheLfoShapeNameStandsOnALightGround)
{
    // The ends of the range and 750, and the two widths where the truncated knob bounds lift the
    // name highest against the ring (every width from 528 to 1056 passes).
    for (const int width : { 528, 548, 750, 1042, 1056 })
    {
        SCOPED_TRACE(width);
        OpenEditor window(processorWithWidth(static_cast<float>(width)));
        // The ground is painted once per width from the window's own paint; shapes change only the
        // knob, so one ground serves all eight.
        juce::Image ground(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g(ground);
            window->paint(g); // the window's own painting: panels and ring, no children
        }

        auto& knob = *window->findControl("LFO_1");
        // Every shape value 0..7 is tried, as each shape has its own name and length.
        for (int shape = 0; shape < 8; ++shape)
        {
            SCOPED_TRACE(shape);
            setParameter(*window.processor, "LFO_1", static_cast<float>(shape));
            editortest::dispatchPendingMessages();

            // The knob on its own: below its knob images its paint holds the name and nothing else.
            juce::Image name(juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
            {
                juce::Graphics g(name);
                // Painting the knob alone into a clear image of its own size leaves only its
                // marks, so ink can be told apart from the ground below.
                knob.paint(g);
            }
            int inked = 0, onDarkGround = 0;
            // Only the rows from 72% of the knob's height down are scanned, where the name stands;
            // for an 88 px knob that is rows 63 to 87.
            for (int y = static_cast<int>(static_cast<float>(knob.getHeight()) * 0.72f); y < knob.getHeight(); ++y)
                for (int x = 0; x < knob.getWidth(); ++x)
                {
                    if (name.getPixelAt(x, y).getAlpha() < 64) // the letters, not the knob's soft edge
                        continue;
                    ++inked;
                    // The ink and the pixel around it.
                    const auto at = knob.getPosition() + juce::Point<int>(x, y);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            onDarkGround += ground.getPixelAt(at.x + dx, at.y + dy).getBrightness() < 0.4f ? 1 : 0;
                }
            // At least one ink pixel must exist, so a missing name cannot pass, and no ink may
            // touch dark ground.
            EXPECT_GT(inked, 0);
            EXPECT_EQ(onDarkGround, 0);
        }

        setParameter(*window.processor, "LFO_1", 4.0f); // "RAMP-1", one of the widest names
        editortest::dispatchPendingMessages();
        // The saved corner is (0, 90, 190, 160) at 1056, scaled to the width: at 528 it becomes
        // (0, 45, 95, 80).
        const auto corner = juce::Rectangle<int>(0, 90, 190, 160) * (static_cast<float>(width) / 1056.0f);
        // Written out for viewing only; nothing is compared here.
        editortest::writeSnapshotFile(window->createComponentSnapshot(corner.getSmallestIntegerContainer(), true, 1.0f),
                                      "lfo-shape-name-" + juce::String(width));
    }
}

//==============================================================================
// Header buttons and overlays

TEST(EditorOverlays, OscilloscopeSitsOverTheTwoBarePanels)
{
    OpenEditor window;
    window->setSize(1056, 926);
    // Looked up among the window's direct children at width 1056.
    auto* scope = findOscilloscope(*window);
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->isVisible());
    // Above every control, so that nothing of the panels below shows through.
    for (const auto& entry : controlCatalogue)
    {
        auto* control = window->findControl(entry.parameterID);
        if (isChildOf(*control, *window))
        {
            // Each control on the window must have a lower child index than the oscilloscope, so
            // it paints under it.
            EXPECT_LT(window->getIndexOfChildComponent(control), window->getIndexOfChildComponent(scope));
        }
    }
}

TEST(EditorOverlays, HeaderButtonsOpenTheirOverlaysOverTheWholeWindow)
{
    struct Case
    {
        const char* name;
        const char* openImage; // nullptr: the preset-name button, which shows its key pressed
        const char* closeButtonID; // nullptr: a click anywhere on the overlay closes it
    };

    OpenEditor window;
    // The overlays are checked at the smallest size, 528 x 463.
    window->setSize(528, 463);
    for (const auto& c : { Case { "preset", nullptr, "cancelPreset" },
                           Case { "save", "dovrin_save_light_01_png", "cancelPreset" },
                           Case { "settings", "dovrin_settings_light_01_png", "doneButton" },
                           Case { "about", "dovrin_about_light_01_png", nullptr } })
    {
        SCOPED_TRACE(c.name);
        const juce::String name(c.name);
        juce::Button& button = name == "preset"     ? static_cast<juce::Button&>(window->presetButton)
                               : name == "save"     ? window->saveButton
                               : name == "settings" ? window->settingsButton
                                                    : window->aboutButton;
        // The children are copied before the click so the overlay can be found as the one child
        // that was added.
        const auto childrenBefore = window->getChildren();

        editortest::clickButton(button);

        juce::Component* overlay = nullptr;
        for (auto* child : window->getChildren())
            if (!childrenBefore.contains(child))
                overlay = child;
        ASSERT_NE(overlay, nullptr);
        // Exactly one child is added: the overlay, with nothing else opening alongside it.
        EXPECT_EQ(window->getNumChildComponents(), childrenBefore.size() + 1);
        EXPECT_TRUE(overlay->isVisible());
        // The overlay must cover the window's whole local area.
        EXPECT_EQ(overlay->getBounds(), window->getLocalBounds());
        // Above every other child but the window's own resize corner.
        EXPECT_GE(window->getIndexOfChildComponent(overlay), window->getNumChildComponents() - 2);
        // Image buttons must draw their lit image while their overlay is open; the preset button
        // is expected to look pressed instead.
        if (c.openImage != nullptr)
        {
            EXPECT_TRUE(drawsImage(button, c.openImage));
        }
        else
        {
            EXPECT_TRUE(window->presetButton.isShownPressed());
        }

        // The overlay closes itself: it leaves the window and clears the open marks.
        if (c.closeButtonID != nullptr)
        {
            auto* closeButton = dynamic_cast<juce::Button*>(overlay->findChildWithID(c.closeButtonID));
            ASSERT_NE(closeButton, nullptr);
            editortest::clickButton(*closeButton);
        }
        else
        {
            overlay->mouseUp(editortest::mouseAt(*overlay, 2.0f, 2.0f));
        }
        // Pending messages are dispatched before the checks, so a close posted through the message
        // queue has taken effect.
        editortest::dispatchPendingMessages();
        // After closing, the overlay is gone and no header button keeps its open look, whichever
        // overlay was opened.
        EXPECT_FALSE(isChildOf(*overlay, *window));
        EXPECT_FALSE(window->presetButton.isShownPressed());
        EXPECT_FALSE(drawsImage(window->saveButton, "dovrin_save_light_01_png"));
        EXPECT_FALSE(drawsImage(window->settingsButton, "dovrin_settings_light_01_png"));
        EXPECT_FALSE(drawsImage(window->aboutButton, "dovrin_about_light_01_png"));
    }
}

//==============================================================================

// The whole window at both ends of its size range and between them, with a long preset name in
// the header, and with each overlay and a dialog open over it, as the reference pictures show it.
// The processor is prepared, so that the oscilloscope draws its trace and both marker lines (the
// trigger level raised off the silent trace).
TEST(EditorSnapshots, WholeWindowAtThreeSizesWithEachOverlay)
{
    const TemporaryPresetRoot emptyPresetFolder; // no preset another test left behind shows up
    // Each processor for a picture has a long user preset name and a raised trigger level, and is
    // prepared at 48 kHz with 512-sample blocks before its window opens.
    const auto withLongPresetName = [](float width) {
        auto processor = processorWithWidth(width);
        processor->setPresetName("Evolving Strings with Slow Filter Sweep and Tape Echo");
        processor->setPresetType(kestavon::presetKind::user);
        setParameter(*processor, "TRIGGER_LEVEL", 4.0f);
        processor->prepareToPlay(48000.0, 512);
        return processor;
    };
    editortest::PictureSheet sheet("editor-window");
    // One picture per width: both ends of the range and 750 between them.
    for (const int width : { 528, 750, 1056 })
    {
        OpenEditor window(withLongPresetName(static_cast<float>(width)));
        sheet.add(*window, "editor-" + juce::String(width));
    }

    // One processor serves the overlay pictures; the window is closed and reopened between them so
    // each picture shows a single overlay.
    OpenEditor window(withLongPresetName(1056.0f));
    editortest::clickButton(window->settingsButton);
    sheet.add(*window, "editor-1056-settings");
    window.close();
    window.open();
    editortest::clickButton(window->presetButton);
    sheet.add(*window, "editor-1056-load");
    window.close();
    window.open();
    editortest::clickButton(window->aboutButton);
    // The about overlay is found among the children by type, so its year source can be set before
    // the picture.
    AboutScreen* about = nullptr;
    for (auto* child : window->getChildren())
        if (auto* screen = dynamic_cast<AboutScreen*>(child))
            about = screen;
    ASSERT_NE(about, nullptr);
    about->setYearSource([] { return 2024; }); // the picture stays the same year after year
    sheet.add(*window, "editor-1056-about");

    // All pictures added to the sheet are compared with the reference pictures together at the
    // end.
    sheet.expectMatchesReference();
}
