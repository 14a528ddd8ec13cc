#pragma once

#include <array>

namespace kestavon::editor
{

// The fifteen panels of the window body, row by row in a 5 x 3 grid. The two scope panels hold
// no controls: the oscilloscope view covers them.
enum class Panel
{
    Lfo, Osc1, Mixer, AmpEnvelope, Output,
    LfoDestination, Osc2, LowPass, Scope, ScopeRight,
    Misc, Osc3, HighPass, FilterEnvelope, Delay,
};

enum class ControlKind
{
    Knob,         // KnobSlider
    RateKnob,     // RateKnob: the tempo-synced LFO rate, sharing the free rate knob's cell
    LfoShapeKnob, // LFOKnobSlider: draws its own shape name instead of a caption
    Lever,        // PanButton: two positions
    ModeLever,    // ModeButton: three positions
};

// One control of the main window: the parameter it is bound to, how it looks, what it says and
// where it sits. Built with the helpers below so that every row reads as one line of intent.
struct ControlEntry
{
    const char* parameterID;
    ControlKind kind;
    const char* caption; // nullptr: the control has no caption of its own
    const char* helpText;
    Panel panel;
    int row;    // 0 upper, 1 lower
    int column; // 0..1 in a narrow panel, 0..2 in a wide one
    const char* componentName = nullptr;
    bool logarithmic = false;       // the knob's angle follows the logarithm of its value
    float skewMidPoint = 0.0f;      // re-applied after the attachment has set the range (0: none)
    const char* leverItems[2] = {}; // texts drawn above a lever for its two positions
    bool lampHidden = false;
    int cellOffsetY = 0;            // design pixels below the cell's top
    bool shownByRateRule = false;   // one of the two LFO rate knobs: LFO_BPM decides which is a child

    constexpr ControlEntry named(const char* name) const { auto s = *this; s.componentName = name; return s; }
    constexpr ControlEntry logarithmicCutoff() const { auto s = *this; s.logarithmic = true; return s; }
    constexpr ControlEntry skewedAbout(float midPoint) const { auto s = *this; s.skewMidPoint = midPoint; return s; }
    constexpr ControlEntry loweredBy(int designPixels) const { auto s = *this; s.cellOffsetY = designPixels; return s; }
    constexpr ControlEntry lfoRateKnob() const { auto s = *this; s.shownByRateRule = true; return s; }
    constexpr ControlEntry labelledWithoutLamp(const char* upper, const char* lower) const
    {
        auto s = *this;
        s.leverItems[0] = upper;
        s.leverItems[1] = lower;
        s.lampHidden = true;
        return s;
    }
};

inline constexpr int numControls = 63;

// Every parameter control of the main window, in the order the window sets them up (which is
// also their stacking order). Each row binds its control to the parameter of the same ID.
extern const std::array<ControlEntry, numControls> controlCatalogue;

// Position of a parameter ID in controlCatalogue, or -1.
int findControl(const char* parameterID) noexcept;

// Help texts of the fourth LFO destination knob, which LFO_SELECT switches between.
inline constexpr const char* lfoDestinationAmpHelp =
    "LFO Destination Amp: Adjusts amount the LFO modulates the volume amplitude.";
inline constexpr const char* lfoDestinationPhaseHelp =
    "LFO Destination Phase: Adjusts amount the LFO modulates the oscillator phase.";

} // namespace kestavon::editor
