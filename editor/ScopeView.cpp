/*
 * Draws the oscilloscope. It shows a screen with a trigger-level line, a trigger-position line and
 * the sampled trace, above a panel band holding four knobs bound to scope parameters. Every length
 * is a multiple of unit, a 428th of the width, so the view scales with its width. A 16 ms timer
 * repaints, and each paint takes one frame from the processor; without a processor no knobs are
 * built and no trace is drawn.
 */
#include "ScopeView.h"

#include "BinaryData.h"
#include "PluginProcessor.h"

namespace
{
struct ScopeControlEntry
{
    const char* caption;
    const char* parameterID;
    const char* helpText;
};

// Rows follow the order of the Control enum below; row c sets up controls[c].
const ScopeControlEntry scopeControls[Oscilloscope::numControls] = {
    { "H SCALE", "H_SCALE", "Horizontal Scale: Adjusts width of the Oscilloscope's view." },
    { "V SCALE", "V_SCALE", "Vertical Scale: Adjusts height of the Oscilloscope's view." },
    { "TRIG LEVEL", "TRIGGER_LEVEL", "Trigger Level: Adjusts vertical trigger level to stabilize the waveform." },
    { "TRIG POS", "TRIGGER_POS", "Trigger Position: Adjusts horizontal trigger position in the Oscilloscope's view." },
};

enum Control
{
    hScale,
    vScale,
    triggerLevel,
    triggerPos
};

constexpr float unitFactor = 0.0023364485f; // 1 / 428
constexpr float fontFactor = 0.033644859f; // 14.4 / 428
constexpr float knobLeftFactor = 0.051401868f; // 22 / 428
constexpr float knobTopFactor = 0.3317757f; // 142 / 428
constexpr float knobWidthFactor = 0.14953271f; // 64 / 428
constexpr float knobHeightFactor = 0.20560747f; // 88 / 428
constexpr float textBoxHeightFactor = 0.037383176f; // 16 / 428
constexpr float captionHeightFactor = 0.046728969f; // 20 / 428
// The four controls' horizontal offsets are 0, 108, 216 and 324 units at a width of 428.
constexpr float controlOffsetFactors[Oscilloscope::numControls] = { 0.0f, 0.25233644f, 0.5046729f, 0.7570093f };

// One sample of the frame is one unit wide at this rate.
constexpr float referenceRate = 96000.0f;
constexpr int frameLength = 2048;
} // namespace

Oscilloscope::Oscilloscope()
{
    themeFont = getThemeFont();
    auto* theme = ColourTheme::getInstance();
    backgroundColour = theme->getBackgroundColour();
    panelColourD = theme->getPanelColourD();

    setOpaque(true);
    // 16 ms gives about 60 repaints a second, each pulling a fresh frame.
    startTimer(16);
}

Oscilloscope::~Oscilloscope() = default;

void Oscilloscope::setProcessor(KestavonAudioProcessor* processor)
{
    audioProcessor = processor;
    buildScopeControls();
}

void Oscilloscope::buildScopeControls()
{
    // setProcessor(nullptr) returns here and leaves any earlier controls in place.
    if (audioProcessor == nullptr)
        return;

    for (size_t c = 0; c < controls.size(); ++c)
    {
        const auto& entry = scopeControls[c];
        auto& control = controls[c];

        control.caption.setText(entry.caption, juce::dontSendNotification);
        control.caption.setInterceptsMouseClicks(false, false);
        control.caption.setJustificationType(juce::Justification::centred);
        control.caption.setColour(juce::Label::textColourId, backgroundColour);
        addAndMakeVisible(control.caption);

        control.knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        control.knob.setColour(juce::Slider::textBoxTextColourId, backgroundColour);
        control.knob.setColour(juce::Slider::textBoxHighlightColourId, backgroundColour);
        control.knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        control.knob.setLookAndFeel(&otherLookAndFeel);

        // A repeated setProcessor replaces the previous attachment on the same knob.
        control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
            audioProcessor->apvts, entry.parameterID, control.knob);

        addAndMakeVisible(control.knob);
        control.knob.setHelpText(entry.helpText);
    }
}

void Oscilloscope::setHelpLabel(juce::Label* label)
{
    // A null label is ignored, and the previous label is kept.
    if (label == nullptr)
        return;
    helpLabel = label;
    for (auto& control : controls)
        control.knob.setHelpLabel(label);
}

void Oscilloscope::timerCallback()
{
    repaint();
}

void Oscilloscope::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto truncated = [](float value) { return static_cast<int>(value); };

    // At a width of 428 the font is 14.4 px; at 856 it is 28.8 px.
    otherLookAndFeel.fontHeight = w * fontFactor;
    const auto captionFont = themeFont.withHeight(w * fontFactor);

    for (size_t c = 0; c < controls.size(); ++c)
    {
        const float offset = w * controlOffsetFactors[c];
        auto& control = controls[c];

        // The caption is two knob widths wide, centred on the knob and just under it: at w = 428
        // the first knob is at (22, 142), 64 by 88, and its caption is at (-10, 230), 128 by 20.
        control.caption.setBounds(truncated(w * knobLeftFactor - w * knobWidthFactor * 0.5f + offset),
                                  truncated(w * knobTopFactor + w * knobHeightFactor),
                                  truncated(2.0f * w * knobWidthFactor), truncated(w * captionHeightFactor));
        control.caption.setFont(captionFont);

        control.knob.setBounds(truncated(w * knobLeftFactor + offset), truncated(w * knobTopFactor),
                               truncated(w * knobWidthFactor), truncated(w * knobHeightFactor));
        control.knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, truncated(w * knobWidthFactor),
                                     truncated(w * textBoxHeightFactor));
    }
}

void Oscilloscope::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float unit = w * unitFactor;

    // All reads of this paint come from the one frame taken here.
    float sampleRate = 0.0f;
    if (audioProcessor != nullptr)
    {
        audioProcessor->acquireScopeFrame();
        sampleRate = audioProcessor->sampleRate.load(std::memory_order_relaxed);
    }

    g.fillAll(screenColour);
    g.setColour(panelColourD);
    // The panel band runs from 137 to 260 units, and its top 4 units are redrawn in the background
    // colour.
    g.fillRect(0.0f, 137 * unit, w, 123 * unit);
    g.setColour(backgroundColour);
    g.fillRect(0.0f, 137 * unit, w, 4 * unit);

    // After the first load, ImageCache hands back its stored copy.
    dotImage = juce::ImageCache::getFromMemory(BinaryData::dovrin_dot_01_png, BinaryData::dovrin_dot_01_pngSize);
    for (auto corner : { juce::Point<float>(4 * unit, 145 * unit), { w - 16 * unit, 145 * unit },
                         { 4 * unit, 244 * unit }, { w - 16 * unit, 244 * unit } })
        g.drawImage(dotImage, { corner.x, corner.y, 12 * unit, 12 * unit }, juce::RectanglePlacement::stretchToFit);

    const float centreY = h / 2 - 64 * unit;
    // The line rises 6.5 units above centreY per unit of the trigger-level knob's value.
    const auto levelY = static_cast<float>(centreY - getKnob(triggerLevel).getValue() * 6.5 * unit);
    const float dashes[] = { 4 * unit, 4 * unit };
    g.setColour(markerColour);
    g.drawDashedLine({ 0.0f, levelY, w, levelY }, dashes, 2, 1.0f, 0);

    // Before the host's first prepareToPlay there is no rate to scale by: no position, no trace.
    if (sampleRate <= 0.0f)
        return;

    // With the knob at 50 and a 48 kHz rate, q = 0.5 x 0.5 = 0.25, so positionX = (w - unit) x
    // 0.25 x 2, half the width less a unit; at w = 428, triggerOffset = int(427 x 0.25) = 106
    // samples.
    const double q = getKnob(triggerPos).getValue() * 0.01 * (sampleRate / referenceRate);
    const auto positionX = static_cast<float>(static_cast<int>((w - unit) * q * (referenceRate / sampleRate)));
    // Uses 428 rather than w, so the offset in samples stays the same as the view scales.
    const auto triggerOffset = static_cast<int>((428.0f - unit) * q);
    g.drawDashedLine({ positionX, 0.0f, positionX, 137 * unit }, dashes, 2, 1.0f, 0);

    drawTrace(g, unit, centreY, sampleRate, triggerOffset);
}

// The frame ends with the samples from just before the trigger, so reading t samples back
// puts that stretch to the left of the trigger point.
void Oscilloscope::drawTrace(juce::Graphics& g, float unit, float centreY, float sampleRate, int triggerOffset)
{
    juce::Path trace;
    trace.preallocateSpace(3 * frameLength + 3);
    // x starts as the sample index, from the newest down to 0; the transform below turns indices
    // into pixels.
    trace.startNewSubPath(frameLength - 1, audioProcessor->getScopeSample(frameLength - 1 - triggerOffset));
    for (int n = frameLength - 2; n >= 0; --n)
        trace.lineTo(static_cast<float>(n), audioProcessor->getScopeSample(n - triggerOffset));

    const auto verticalScale = static_cast<float>(getKnob(vScale).getValue());
    // x becomes referenceRate / sampleRate units per sample, two at 48 kHz, so the 106-sample
    // offset lands at 212, near the position line; y becomes 100 x vScale units per unit of sample
    // value, about centreY.
    trace.applyTransform(juce::AffineTransform::scale(referenceRate / sampleRate * unit, verticalScale * 200 * unit * 0.5f)
                             .translated(0.0f, centreY));

    const float w = static_cast<float>(getWidth());
    // Clips to the screen from 1 to 137 units, so the trace never draws over the panel band.
    g.reduceClipRegion(0, static_cast<int>(unit), static_cast<int>(w), static_cast<int>(136 * unit));
    g.setColour(traceColour);
    g.strokePath(trace, juce::PathStrokeType(2 * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
