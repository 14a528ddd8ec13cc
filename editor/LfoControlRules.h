#pragma once

#include <JuceHeader.h>

class KnobSlider;

// The two rules by which LFO settings change the window's own controls. The window applies them
// when it opens and whenever the parameters change, whoever changes them; the settings overlay
// applies them as well when its selectors change.
namespace kestavon::editor
{

// LFO_BPM: `shown` (the tempo-division or the free-rate knob) becomes a child of `window` and
// `hidden` stops being one. The knob shown takes the stacking place of the knob it replaces, so
// it never comes up over an overlay or a dialog the window shows; when neither is a child (as
// while the window is built) it is added on top.
void showLfoRateKnob(juce::Component& window, juce::Component& shown, juce::Component& hidden);

// LFO_SELECT: captions the fourth LFO destination knob "PHASE" or "AMP" and gives it the
// matching help text. Either may be null and is then left out.
void nameFourthLfoDestination(KnobSlider* knob, juce::Label* caption, bool phase);

} // namespace kestavon::editor
