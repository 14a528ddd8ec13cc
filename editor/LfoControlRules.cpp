/*
 * Applies the two LFO rules to the window's own controls: swapping the rate knob and rewording the
 * fourth destination knob.
 */
#include "LfoControlRules.h"

#include "ControlCatalogue.h"
#include "controls/KnobSlider.h"

namespace kestavon::editor
{

void showLfoRateKnob(juce::Component& window, juce::Component& shown, juce::Component& hidden)
{
    // The index is -1 when hidden is not a child, and addAndMakeVisible then adds shown on top; a
    // shown knob that is already a child keeps its place.
    const int place = window.getIndexOfChildComponent(&hidden);
    window.removeChildComponent(&hidden);
    if (shown.getParentComponent() != &window)
        window.addAndMakeVisible(shown, place);
}

void nameFourthLfoDestination(KnobSlider* knob, juce::Label* caption, bool phase)
{
    if (knob != nullptr)
        knob->setHelpText(phase ? lfoDestinationPhaseHelp : lfoDestinationAmpHelp);
    if (caption != nullptr)
        caption->setText(phase ? "PHASE" : "AMP", juce::dontSendNotification);
}

} // namespace kestavon::editor
