/*
 * Builds the settings panel from two static tables, one for the arrow selectors and one for the
 * knobs, whose order matches the selectorRows and knobRows arrays, so a row's table index is also
 * its array index. setProcessor walks buildOrder, building each row and binding it to its
 * parameter through a slider attachment. The LFO_SELECT and LFO_BPM selectors also have the
 * overlay as a listener; their changes relabel the LFO_AMP row and the editor's fourth LFO
 * destination knob, or choose which editor rate knob is shown. resized and paint place everything
 * in units of the overlay's width, so the panel scales with the window.
 */
#include "SettingsOverlay.h"

#include "BinaryData.h"
#include "EditorGeometry.h"
#include "LfoControlRules.h"
#include "PluginProcessor.h"
#include "OverlayClosing.h"

#include <cstdio>

namespace
{
// Item i of a selector stands for parameter value i, so each list has exactly as many items as
// its parameter has values.
struct SelectorRowEntry
{
    // Looked up by indexOf and passed to the attachment; the same string picks out the two rows
    // that get special listener handling.
    const char* parameterID;
    const char* componentID;
    const char* caption;
    juce::StringArray items;
    juce::String helpText;
    // For example GLOBAL_TUNE at column 2, row 0 sits top right; resized maps these through its
    // columns and rows arrays.
    int column, row; // place on the panel: columns 0..2, rows 0..3
};

// column picks which selector column the knob is centred under; all three knobs share one row.
struct KnobRowEntry
{
    const char* parameterID;
    const char* caption;
    const char* helpText;
    int column;
};

// Chosen by showLfoAmpRowFor from the LFO_SELECT value; the LFO_AMP table entry has an empty
// caption, so these are its only captions.
const char* const lfoAmpCaption = "LFO AMPLITUDE DEST";
const char* const lfoPhaseCaption = "LFO PHASE DEST";

juce::StringArray oscillatorCombinations()
{
    // Seven items, for parameter values 0 to 6; shared by the LFO pitch, shaper and amplitude
    // rows.
    return { "All", "OSC 1", "OSC 2", "OSC 3", "OSC 1 & 2", "OSC 2 & 3", "OSC 1 & 3" };
}

// The help text of a selector over oscillatorCombinations(), e.g. for "LFO Pitch".
juce::String oscillatorDestinationHelp(const char* destination)
{
    // For "LFO Pitch" this gives "LFO Pitch Destination: Sets destination ...".
    return juce::String(destination)
           + " Destination: Sets destination to a combination of Oscillator 1, Oscillator 2, or Oscillator 3.";
}

juce::StringArray tunings()
{
    // 21 items, one per whole hertz from 430 to 450, so parameter value 10 shows "440".
    juce::StringArray hertz;
    for (int a4 = 430; a4 <= 450; ++a4)
        hertz.add(juce::String(a4));
    return hertz;
}

// In the overlay's member order.
const std::array<SelectorRowEntry, OverlayScreen::numSelectorRows>& selectorRowEntries()
{
    // Built once on first call; the returned reference stays valid for the program's life.
    static const std::array<SelectorRowEntry, OverlayScreen::numSelectorRows> entries { {
        { "LFO_BPM", "lfoBPMSelect", "LFO BPM SELECT", { "Off", "BPM Normal", "BPM Triplet", "BPM Dot" },
          "LFO BPM Select: Selects whether the LFO rate is a division of the tempo or a set frequency.", 0, 0 },
        { "TRACKING", "trackingSelect", "KEYBOARD TRACKING", { "Full", "Half", "Off" },
          "Keyboard Tracking: Sets the amount the filter tracks the note frequency. (Full, Half, Off)", 1, 0 },
        { "GLOBAL_TUNE", "globalTuneSelect", "TUNING", tunings(),
          "Tuning: Selects base tuning from 430Hz - 450Hz.", 2, 0 },
        { "PITCH_BEND", "pitchBendSelect", "PITCH BEND",
          { "1 Semitone", "2 Semitones", "5 Semitones", "7 Semitones", "12 Semitones", "24 Semitones" },
          "Pitch Bend: Sets pitch bend range to 1, 2, 5, 7, 12, or 24 Semitones.", 0, 2 },
        { "VELOCITY_1", "velocitySelect", "VELOCITY DEST", { "Volume", "Low Cut", "High Cut", "Low & High", "Off" },
          "Velocity Destination: Selects Volume, Low Cut (filter cutoff), High Cut (filter cutoff), Low & High, and Off.",
          0, 3 },
        { "AFTERTOUCH_1", "aftertouchSelect", "AFTERTOUCH DEST",
          { "Volume", "Low Cut", "High Cut", "Low & High", "LFO", "Off" },
          "Aftertouch Destination: Selects Volume, Low Cut (filter cutoff), High Cut (filter cutoff), Low & High, LFO, "
          "and Off.",
          2, 3 },
        { "VOICE_COUNT", "voiceCount", "MAX VOICES", { "16 Voices", "8 Voices", "6 Voices", "4 Voices" },
          "Max Voices: Sets maximum voice count for polyphonic mode. (16, 8, 6, 4)", 0, 1 },
        { "LFO_PITCH", "lfoPitch", "LFO PITCH DEST", oscillatorCombinations(), oscillatorDestinationHelp("LFO Pitch"),
          1, 1 },
        { "LFO_FILTER", "lfoFilter", "LFO FILTER DEST", { "Both", "Low Pass", "High Pass" },
          "LFO Filter Destination: Sets destination to Low Pass, High Pass, or Both.", 2, 1 },
        { "LFO_SHAPER", "lfoShaper", "LFO SHAPE DEST", oscillatorCombinations(), oscillatorDestinationHelp("LFO Shaper"),
          1, 2 },
        // Caption and help follow LFO_SELECT (showLfoAmpRowFor).
        { "LFO_AMP", "lfoAmp", "", oscillatorCombinations(), oscillatorDestinationHelp("LFO Amplitude"), 2, 2 },
        { "LFO_SELECT", "lfoSelect", "LFO DEST SELECT", { "Amplitude", "Phase" },
          "LFO Destination Select: Chooses destination slot to be Oscillator Amplitude or Oscillator Phase.", 1, 3 },
    } };
    return entries;
}

const std::array<KnobRowEntry, OverlayScreen::numKnobRows>& knobRowEntries()
{
    // The table order decides the index of each knob in knobRows, not its place on screen:
    // VELOCITY_2 is last here but sits in column 0.
    static const std::array<KnobRowEntry, OverlayScreen::numKnobRows> entries { {
        { "MOD_AMOUNT", "MODULATION AMT", "Modulation Amount: Adjusts amount added to the Modulation Wheel.", 1 },
        { "AFTERTOUCH_2", "AFTERTOUCH AMT", "Aftertouch Amount: Adjusts amount the aftertouch affects the destination.",
          2 },
        { "VELOCITY_2", "VELOCITY AMT", "Velocity Amount: Adjusts amount the velocity affects the destination.", 0 },
    } };
    return entries;
}

// The selector and knob rows are (re)built in this order.
constexpr const char* buildOrder[] = {
    "PITCH_BEND", "MOD_AMOUNT", "VELOCITY_1", "VELOCITY_2", "AFTERTOUCH_1", "AFTERTOUCH_2", "VOICE_COUNT", "LFO_BPM",
    "TRACKING", "GLOBAL_TUNE", "LFO_PITCH", "LFO_FILTER", "LFO_SHAPER", "LFO_AMP", "LFO_SELECT",
};

template <typename Entries>
int indexOf(const Entries& entries, const juce::String& parameterID)
{
    // Linear search comparing the String against each entry's C string; -1 when the ID is in
    // neither place of this table.
    for (size_t i = 0; i < entries.size(); ++i)
        if (parameterID == entries[i].parameterID)
            return static_cast<int>(i);
    return -1;
}

void writeDiagnostic(const char* line)
{
    std::printf("%s", line);
}

namespace g = kestavon::editor::geometry;

// Factors of the width the layout was designed with, each a bit off perWidth of its length, so
// kept as written.
constexpr float captionHeightFactor = 0.033143941f; // 35 / 1056
constexpr float knobRowOffsetFactor = 0.058712125f; // 62 / 1056
constexpr float doneTopFactor = 0.5833334f; // 616 / 1056
} // namespace

// Only the DONE button is set up here; the rows wait for setProcessor, which needs the parameter
// tree.
OverlayScreen::OverlayScreen()
{
    addAndMakeVisible(doneButton);
    doneButton.setText("DONE");
    doneButton.setReferenceWidth(164);
    doneButton.setComponentID("doneButton");
    doneButton.addListener(this);
    doneButton.setHelpText("Exit Settings Menu.");

    theme = ColourTheme::getInstance();
    themeFont = getThemeFont();
    backgroundColour = theme->getBackgroundColour();
    panelColourC = theme->getPanelColourC();
}

// Removes the overlay from just the three controls it listens to: the two selectors added in
// buildSelectorRow and the DONE button.
OverlayScreen::~OverlayScreen()
{
    selectorRow("LFO_SELECT").selector.removeListener(this);
    doneButton.removeListener(this);
    selectorRow("LFO_BPM").selector.removeListener(this);
}

OverlayScreen::SelectorRow& OverlayScreen::selectorRow(const char* parameterID)
{
    return selectorRows[static_cast<size_t>(indexOf(selectorRowEntries(), parameterID))];
}

void OverlayScreen::setEditor(juce::Component* editorWindow)
{
    // Kept as a plain pointer; updateLfoRateVisibility does nothing while it is null.
    editor = editorWindow;
}

void OverlayScreen::setProcessor(KestavonAudioProcessor* newProcessor)
{
    // Stored before the null check, so passing null also clears the pointer and leaves the old
    // rows as they were.
    processor = newProcessor;
    if (processor == nullptr)
        return;

    // buildOrder lists all 15 IDs, 12 selectors and 3 knobs, so every row is rebuilt at each
    // opening; an ID not in the selector table is taken as a knob.
    for (const char* parameterID : buildOrder)
    {
        if (const int row = indexOf(selectorRowEntries(), parameterID); row >= 0)
            buildSelectorRow(row);
        else
            buildKnobRow(indexOf(knobRowEntries(), parameterID));
    }

    // The parameter tree, not the selector, decides how the LFO_AMP row is labelled at opening.
    const auto* select = processor->apvts.getRawParameterValue("LFO_SELECT");
    // A missing LFO_SELECT parameter counts as Phase; value 0 gives the amplitude caption, any
    // other value the phase caption.
    showLfoAmpRowFor(select == nullptr || select->load() != 0.0f);
}

void OverlayScreen::buildSelectorRow(int index)
{
    // Called again at each opening, so every step here must tolerate a row that was already built.
    const auto& entry = selectorRowEntries()[static_cast<size_t>(index)];
    auto& row = selectorRows[static_cast<size_t>(index)];
    const juce::String parameterID(entry.parameterID);

    // Adding a component that is already a child keeps it in place, so rebuilding does not
    // duplicate it.
    addAndMakeVisible(row.selector);
    row.selector.setReferenceWidth(164);
    if (parameterID == "LFO_SELECT")
        row.selector.addListener(this); // before the attachment, so its first value relabels the LFO_AMP row
    // The component ID comes from the table, so code that finds controls by ID sees the same names
    // after each rebuild.
    row.selector.setComponentID(entry.componentID);
    row.selector.attachToParameter(processor->apvts, parameterID);
    // The new attachment exists before the old one goes, so the selector is never unbound.
    row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processor->apvts, parameterID, row.selector);
    // Help text and items are set after the bindings, so each rebuild restores them from the
    // table.
    row.selector.setHelpText(entry.helpText);
    // The row keeps its own copy of the items, which the selector is then given.
    row.items = entry.items;
    row.selector.setItems(row.items);
    // For LFO_AMP the table caption is empty, so setUpCaption keeps the text showLfoAmpRowFor
    // wrote.
    setUpCaption(row.caption, entry.caption);
    if (parameterID == "LFO_BPM")
        row.selector.addListener(this); // after the attachment: the editor applied this rule at construction
}

void OverlayScreen::buildKnobRow(int index)
{
    // index comes from indexOf, so a buildOrder ID found in neither table would trip this.
    jassert(juce::isPositiveAndBelow(index, numKnobRows));
    const auto& entry = knobRowEntries()[static_cast<size_t>(index)];
    auto& row = knobRows[static_cast<size_t>(index)];

    setUpCaption(row.caption, entry.caption);
    row.knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    // The attachment made below sets the knob's range from its parameter, so this range applies
    // only until then.
    row.knob.setRange(0.0, 100.0, 0.1);
    // The value box text is drawn in the background colour with no outline, matching the captions.
    row.knob.setColour(juce::Slider::textBoxTextColourId, backgroundColour);
    row.knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    row.knob.setColour(juce::Slider::textBoxHighlightColourId, backgroundColour);
    // lookAndFeel is a member declared before knobRows, so it is destroyed after the knobs.
    row.knob.setLookAndFeel(&lookAndFeel);
    row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processor->apvts, entry.parameterID, row.knob);
    addAndMakeVisible(row.knob);
    row.knob.setHelpText(entry.helpText);
}

void OverlayScreen::setUpCaption(juce::Label& caption, const juce::String& text)
{
    // Empty text leaves the label as it was instead of blanking it.
    if (text.isNotEmpty())
        caption.setText(text, juce::dontSendNotification);
    // Captions take no clicks, so hover and clicks go to the overlay rather than a label.
    caption.setInterceptsMouseClicks(false, false);
    caption.setJustificationType(juce::Justification::centred);
    caption.setColour(juce::Label::textColourId, backgroundColour);
    addAndMakeVisible(caption);
}

void OverlayScreen::showLfoAmpRowFor(bool phase)
{
    auto& row = selectorRow("LFO_AMP");
    // Changes only the caption and help text; the item list is the same oscillator combinations
    // either way.
    row.caption.setText(phase ? lfoPhaseCaption : lfoAmpCaption, juce::dontSendNotification);
    row.selector.setHelpText(oscillatorDestinationHelp(phase ? "LFO Phase" : "LFO Amplitude"));
}

void OverlayScreen::setLfoDestinationControls(KnobSlider* knob, juce::Label* caption)
{
    // Both stay null until the editor supplies them; sliderValueChanged passes them on unchecked.
    lfoDestKnob = knob;
    lfoDestCaption = caption;
}

void OverlayScreen::setLfoRateKnobs(juce::Component* freeRate, juce::Component* syncRate)
{
    freeRateKnob = freeRate;
    syncRateKnob = syncRate;
    // Depends on setEditor and setProcessor having run first, since it reads the LFO_BPM selector
    // and needs the editor.
    updateLfoRateVisibility();
}

void OverlayScreen::setHelpLabel(juce::Label* label)
{
    // A null label keeps whatever label was set before.
    if (label == nullptr)
        return;

    helpLabel = label;
    // Passes the label on to the editor's LFO destination knob too, so setLfoDestinationControls
    // must come first for it to get one.
    if (lfoDestKnob != nullptr)
        lfoDestKnob->setHelpLabel(label);
    for (auto& row : selectorRows)
        row.selector.setHelpLabel(label);
    for (auto& row : knobRows)
        row.knob.setHelpLabel(label);
    doneButton.setHelpLabel(label);
}

void OverlayScreen::updateLfoRateVisibility()
{
    // The selector's value is the LFO_BPM parameter's value through its attachment: 0 for Off, 1
    // to 3 for the tempo divisions.
    const double v = selectorRow("LFO_BPM").selector.getValue();

    std::printf("lfo BPM select value:%f\n", v);
    if (editor != nullptr)
        writeDiagnostic("here - 1\n");
    if (syncRateKnob != nullptr)
        writeDiagnostic("here - 2\n");
    if (freeRateKnob != nullptr)
        writeDiagnostic("here - 3\n");
    // Nothing changes until the editor and both rate knobs are known.
    if (editor == nullptr || freeRateKnob == nullptr || syncRateKnob == nullptr)
        return;
    writeDiagnostic("here - 4\n");

    // Off (0) shows the free-rate knob; BPM Normal, Triplet or Dot (1, 2, 3) show the
    // tempo-division knob.
    const bool tempoDivision = v != 0.0;
    auto* shown = tempoDivision ? syncRateKnob : freeRateKnob;
    // Given the editor, the knob to show and the knob to hide.
    kestavon::editor::showLfoRateKnob(*editor, *shown, tempoDivision ? *freeRateKnob : *syncRateKnob);
    // Directly behind the overlay while it is open, so that the dimming covers it.
    shown->toBehind(this);
}

void OverlayScreen::sliderValueChanged(juce::Slider* slider)
{
    writeDiagnostic("sliderValueChanged\n");

    // Compared by address, since each row's selector has a fixed place in selectorRows.
    if (slider == &selectorRow("LFO_SELECT").selector)
    {
        const bool phase = slider->getValue() != 0.0;
        // Relabels the editor's fourth LFO destination knob and caption, then this overlay's
        // LFO_AMP row, both from the same value.
        kestavon::editor::nameFourthLfoDestination(lfoDestKnob, lfoDestCaption, phase);
        showLfoAmpRowFor(phase);
        if (auto* parent = getParentComponent())
            parent->repaint();
        repaint();
        return;
    }

    // Reached on every LFO_BPM change, including those from a preset load or the host, since the
    // listener stays after DONE.
    if (slider == &selectorRow("LFO_BPM").selector)
    {
        writeDiagnostic("lfo BPM select\n");
        updateLfoRateVisibility();
    }
}

void OverlayScreen::buttonClicked(juce::Button* button)
{
    // The preset-name button opened no settings, so its mark is left alone.
    if (button == &doneButton)
        closeEditorOverlay(*this, PresetButtonMark::keep);
}

SelectButton* OverlayScreen::findSelector(const juce::String& parameterID)
{
    // Null for IDs in neither table, such as a knob's ID.
    const int i = indexOf(selectorRowEntries(), parameterID);
    return i < 0 ? nullptr : &selectorRows[static_cast<size_t>(i)].selector;
}

KnobSlider* OverlayScreen::findKnob(const juce::String& parameterID)
{
    const int i = indexOf(knobRowEntries(), parameterID);
    return i < 0 ? nullptr : &knobRows[static_cast<size_t>(i)].knob;
}

juce::Label* OverlayScreen::findCaption(const juce::String& parameterID)
{
    // Selectors are searched first; no ID appears in both tables, so the order gives the same
    // result.
    if (const int i = indexOf(selectorRowEntries(), parameterID); i >= 0)
        return &selectorRows[static_cast<size_t>(i)].caption;
    if (const int i = indexOf(knobRowEntries(), parameterID); i >= 0)
        return &knobRows[static_cast<size_t>(i)].caption;
    return nullptr;
}

void OverlayScreen::paint(juce::Graphics& g)
{
    // Here u divides by the 1056 design width directly rather than going through g::perWidth.
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto u = [w](float designPixels) { return w * designPixels / 1056.0f; };

    // The bottom strip stays undimmed: the editor's help line is there.
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    // Covers all but the bottom u(30) of the height.
    g.fillRect(0.0f, 0.0f, w, h - u(30));

    // The 556 by 503 panel is centred horizontally, with its top u(290) above the middle, so it
    // sits u(38.5) above vertical centre.
    const float x = w / 2 - u(278);
    const float y = h / 2 - u(290);
    juce::Path panel;
    // 16-unit corner radius, outlined with an 8-unit stroke in the background colour.
    panel.addRoundedRectangle(x, y, u(556), u(503), u(16), u(16));
    g.setColour(panelColourC);
    g.fillPath(panel);
    g.setColour(backgroundColour);
    g.strokePath(panel, juce::PathStrokeType(u(8)), juce::AffineTransform());

    dotImage = juce::ImageCache::getFromMemory(BinaryData::dovrin_dot_01_png, BinaryData::dovrin_dot_01_pngSize);
    // Each 12-unit dot is inset 10 units from its corner: 534 = 556 − 12 − 10 and 481 = 503 − 12 −
    // 10.
    for (auto corner : { juce::Point<float>(10, 10), { 534, 10 }, { 10, 481 }, { 534, 481 } })
        g.drawImage(dotImage, { x + u(corner.x), y + u(corner.y), u(12), u(12) },
                    juce::RectanglePlacement::fillDestination);
}

void OverlayScreen::resized()
{
    const auto w = static_cast<float>(getWidth());
    // truncated drops the fraction instead of rounding, so every bound below may lose up to one
    // pixel.
    const auto u = [w](float designPixels) { return w * g::perWidth(designPixels); };
    const auto truncated = [](float value) { return static_cast<int>(value); };

    // Set before the knobs are laid out, so their value text uses the new height.
    lookAndFeel.fontHeight = w * g::captionFontPerWidth;

    // Each column is 164 units wide with a 14-unit gap, so the three are 178 apart and the middle
    // one, x2, is centred.
    const float x2 = w * 0.5f - u(82);
    const float x1 = x2 - u(178);
    const float x3 = u(178) + x2;
    const float columns[] = { x1, x2, x3 };

    // In u units the four rows start at 203, 279, about 355 through knobRowOffsetFactor, and 431,
    // each about 76 apart.
    const float b = u(239) + u(64);
    const float rows[] = { (b - u(90)) - u(10), (b - u(14)) - u(10), (w * knobRowOffsetFactor + b) - u(10), u(128) + b };

    for (size_t i = 0; i < selectorRows.size(); ++i)
    {
        const auto& entry = selectorRowEntries()[i];
        const float x = columns[entry.column];
        const float y = rows[entry.row];
        selectorRows[i].selector.setBounds(truncated(x), truncated(y), truncated(u(164)), truncated(u(41)));
        // The caption sits 34 units below the top of its 41-unit selector, so it overlaps the
        // selector's lower edge.
        selectorRows[i].caption.setBounds(truncated(x), truncated(u(34) + y), truncated(u(164)),
                                          truncated(w * captionHeightFactor));
    }

    // The knob row starts 66 units below the top of row 3.
    const float knobY = (u(52) + rows[3]) + u(14);
    // Each knob is 64 wide, so subtracting 32 from a column centre (column left edge plus 82)
    // centres it; the middle uses half the width directly.
    const float knobX[] = { (u(82) + x1) - u(32), w * 0.5f - u(32), (u(82) + x3) - u(32) };
    // rows[3] + 154 equals knobY + 88, so each knob caption starts exactly at the bottom of its
    // 88-unit knob.
    const float knobCaptionY = (rows[3] + u(88)) + u(66);
    for (size_t i = 0; i < knobRows.size(); ++i)
    {
        const int column = knobRowEntries()[i].column;
        auto& knob = knobRows[i].knob;
        knob.setBounds(truncated(knobX[column]), truncated(knobY), truncated(u(64)), truncated(u(88)));
        knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, truncated(u(64)), truncated(u(16)));
        knobRows[i].caption.setBounds(truncated(columns[column]), truncated(knobCaptionY), truncated(u(164)),
                                      truncated(u(20)));
    }

    // The DONE button shares the middle column; its top comes from doneTopFactor rather than from
    // the row positions.
    doneButton.setBounds(truncated(x2), truncated(w * doneTopFactor), truncated(u(164)), truncated(u(41)));

    // The captions get the same height given to the look and feel above.
    const auto captionFont = themeFont.withHeight(w * g::captionFontPerWidth);
    for (auto& row : selectorRows)
        row.caption.setFont(captionFont);
    for (auto& row : knobRows)
        row.caption.setFont(captionFont);
}
