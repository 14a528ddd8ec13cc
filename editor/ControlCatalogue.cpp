/*
 * Fills the process-wide table of main-window controls with constexpr helpers. Each chained
 * modifier, such as named or labelledWithoutLamp, returns an altered copy, so a row reads as its
 * base control plus options. findControl maps a parameter ID back to its row. Position in the
 * table matters: the window sets up and stacks its controls in this order, and layout reads the
 * catalogue and the window's control array at the same index.
 */
#include "ControlCatalogue.h"

#include "ParameterTable.h"

#include <cstring>

namespace kestavon::editor
{
namespace
{
    // Reorders the arguments into field order. Every member after column keeps its default: no
    // component name, linear, no skew, no lever texts, lamp shown, no offset and not a rate knob.
    constexpr ControlEntry control(ControlKind kind, const char* id, const char* caption, const char* help,
                                  Panel panel, int row, int column)
    {
        // Positional aggregate initialisation. The braces must follow the struct's declaration
        // order (parameterID, kind, caption, helpText, panel, row, column), or a help text would
        // land in the caption field.
        return { id, kind, caption, help, panel, row, column };
    }

    // Shorthand for a plain knob. The kind goes first in control's arguments but is fixed here.
    constexpr ControlEntry knob(const char* id, const char* caption, const char* help, Panel panel, int row, int column)
    {
        return control(ControlKind::Knob, id, caption, help, panel, row, column);
    }

    // Shorthand for a two-position lever. Lever texts and the hidden lamp come only from
    // labelledWithoutLamp.
    constexpr ControlEntry lever(const char* id, const char* caption, const char* help, Panel panel, int row, int column)
    {
        return control(ControlKind::Lever, id, caption, help, panel, row, column);
    }

    // Takes the oscillator number from 1 to 3 and returns that oscillator's help text. For
    // example, waveShapeHelp(2) returns texts[1].
    constexpr const char* waveShapeHelp(int oscillator)
    {
        // The three texts differ only in the oscillator number at the front.
        constexpr const char* texts[] = {
            "Oscillator 1 Wave Shape: Selects a continuously variable vintage wave shape. (Sine, Triangle, Saw, Square, Pulse)",
            "Oscillator 2 Wave Shape: Selects a continuously variable vintage wave shape. (Sine, Triangle, Saw, Square, Pulse)",
            "Oscillator 3 Wave Shape: Selects a continuously variable vintage wave shape. (Sine, Triangle, Saw, Square, Pulse)",
        };
        // Converts the 1-based oscillator number to a 0-based index. There is no range check, so
        // callers pass only 1, 2 or 3.
        return texts[oscillator - 1];
    }
} // namespace

using P = Panel;

// Each row's panel, row and column pick its cell through the geometry helpers. For example, OSC1_5
// in the wide Osc1 panel at row 0, column 2 lands at design x 186 + 14 + 2 × 80 = 360 and y 98 +
// 30 = 128. LFO_3 and LFO_3b share the Lfo cell at row 1, column 0. LFO_1's loweredBy(24) moves
// its cell from y 128 to 152. LFO_1 and LFO_3b pass a null caption, so layout gives them no
// caption label. Rows with equal captions, such as the two RES knobs, differ only by ID.
const std::array<ControlEntry, numControls> controlCatalogue = { {
    control(ControlKind::LfoShapeKnob, "LFO_1", nullptr,
            "LFO Wave Shape: Selects Triangle, Sawtooth, Sawtooth once, Ramp, Ramp once, Square, Sine, and Sample & Hold.",
            P::Lfo, 0, 0).loweredBy(24),
    knob("LFO_2", "DELAY", "LFO Start Delay: Delays start of the LFO up to 2 seconds from when a note starts.", P::Lfo, 0, 1),
    knob("LFO_3", "RATE", "LFO Frequency Rate: Sets frequency of the LFO from 0 to 880Hz.", P::Lfo, 1, 0).lfoRateKnob(),
    control(ControlKind::RateKnob, "LFO_3b", nullptr,
            "LFO BPM Rate: Sets frequency of the LFO from 32 bars to 1/256 of a bar.", P::Lfo, 1, 0).lfoRateKnob(),
    knob("LFO_4", "DRIFT", "LFO Drift: Sets amount of LFO instability.", P::Lfo, 1, 1),

    knob("LFODEST_1", "PITCH", "LFO Destination Pitch: Adjusts amount the LFO modulates the oscillator pitch. (See settings menu for options.)", P::LfoDestination, 0, 0),
    knob("LFODEST_2", "FILTER", "LFO Destination Filter: Adjusts amount the LFO modulates the filter cutoff. (See settings menu for options.)", P::LfoDestination, 0, 1),
    knob("LFODEST_3", "SHAPE", "LFO Destination Shape: Adjusts amount the LFO modulates the oscillator Wave Shape. (See settings menu for options.)", P::LfoDestination, 1, 0),
    // Caption and help text follow LFO_SELECT (the window's fourth-destination rule).
    knob("LFODEST_4", "AMP", lfoDestinationAmpHelp, P::LfoDestination, 1, 1),

    knob("OSC1_1", "SHAPE", waveShapeHelp(1), P::Osc1, 0, 0).named("knob_OSC11"),
    knob("OSC1_2", "UNISON", "Oscillator 1 Unison: Adds two oscillators detuned, one flat and one sharp.", P::Osc1, 0, 1).named("knob_OSC12"),
    knob("OSC1_3", "COARSE", "Oscillator 1 Coarse Tuning: Adjusts oscillator frequency -24 to +24 semitones.", P::Osc1, 1, 0),
    knob("OSC1_4", "FINE", "Oscillator 1 Fine Tuning: Adjusts oscillator frequency -50 to +50 cents.", P::Osc1, 1, 1),
    knob("OSC1_5", "PHASE", "Oscillator 1 Phase: Adjusts phase of the oscillator.", P::Osc1, 0, 2).named("knob_OSC15"),
    knob("RING_MOD", "RING MOD", "Oscillator Ring Modulation: Adjusts amount of ring modulation between Oscillator 1 and Oscillator 2.", P::Osc2, 1, 2),
    lever("SYNC", "SYNC", "Oscillator Sync: Oscillator 1 (slave) synchronizes to Oscillator 2 (master). (Adjust Oscillator 1 Coarse knob for effect.)", P::Osc1, 1, 2),

    knob("OSC2_1", "SHAPE", waveShapeHelp(2), P::Osc2, 0, 0).named("knob_OSC21"),
    knob("OSC2_2", "UNISON", "Oscillator 2 Unison: Adds two oscillators detuned, one flat and one sharp.", P::Osc2, 0, 1),
    knob("OSC2_3", "COARSE", "Oscillator 2 Coarse Tuning: Adjusts oscillator frequency -24 to +24 semitones.", P::Osc2, 1, 0),
    knob("OSC2_4", "FINE", "Oscillator 2 Fine Tuning: Adjusts oscillator frequency -50 to +50 cents.", P::Osc2, 1, 1),
    knob("OSC2_5", "PHASE", "Oscillator 2 Phase: Adjusts phase of the oscillator.", P::Osc2, 0, 2).named("knob_OSC25"),

    knob("OSC3_1", "SHAPE", waveShapeHelp(3), P::Osc3, 0, 0).named("knob_OSC31"),
    knob("OSC3_2", "UNISON", "Oscillator 3 Unison: Adds two oscillators detuned, one flat and one sharp.", P::Osc3, 0, 1),
    knob("OSC3_3", "COARSE", "Oscillator 3 Coarse Tuning: Adjusts oscillator frequency -24 to +24 semitones.", P::Osc3, 1, 0),
    knob("OSC3_4", "FINE", "Oscillator 3 Fine Tuning: Adjusts oscillator frequency -50 to +50 cents.", P::Osc3, 1, 1),
    knob("OSC3_5", "PHASE", "Oscillator 3 Phase: Adjusts phase of the oscillator.", P::Osc3, 0, 2).named("knob_OSC35"),

    lever("GLIDE_MODE", "LEGATO", "Glide Mode: Normal - glide is always on, Legato - glide is on when 2 or more keys are held down. (Mono modes only.)", P::Misc, 1, 1),
    knob("NOISE", "NOISE", "Noise Amount: Adjusts amount of white or pink noise to send to the filters. (See MISC section for options.)", P::Mixer, 1, 1),
    // The lever reads its upper name above it in both positions; the caption below names the other.
    lever("NOISE_TYPE", "WHITE", "Noise Type: Sets noise type to White or Pink.", P::Misc, 0, 1).labelledWithoutLamp("PINK", "PINK"),
    knob("NOISE_FREQ", "NOISE FREQ", "Noise Frequency: Adjusts frequency of the noise.", P::Misc, 0, 0),

    knob("MIX_1", "OSC-1", "Mixer Oscillator 1: Adjusts amount of Oscillator 1 to send to the filters.", P::Mixer, 0, 0),
    knob("MIX_2", "OSC-2", "Mixer Oscillator 2: Adjusts amount of Oscillator 2 to send to the filters.", P::Mixer, 0, 1),
    knob("MIX_4", "OSC-3", "Mixer Oscillator 3: Adjusts amount of Oscillator 3 to send to the filters.", P::Mixer, 1, 0),

    knob("FILTER_1", "CUTOFF", "Low Pass Filter Cutoff: Passes all frequencies below the cutoff. (20Hz - 12,000Hz) (slope is 12dB or 24dB)", P::LowPass, 0, 0)
        .logarithmicCutoff().skewedAbout(cutoffCentre),
    knob("FILTER_2", "CUTOFF", "High Pass Filter Cutoff: Passes all frequencies above the cutoff. (20Hz - 12,000Hz) (slope is 12dB)", P::HighPass, 0, 0)
        .logarithmicCutoff(),
    lever("FILTER_TYPE", "12 dB", "Low Pass Filter Slope: Sets amount of attenuation above the cutoff. (12dB or 24dB)", P::LowPass, 1, 1).labelledWithoutLamp("24 dB", "24 dB"),
    lever("LINEAR_FM", "FM", "Linear FM: Oscillator 3 modulates the phase of Oscillator 1. (Adjust Oscillator 1 & 3 - Coarse and Fine for effect & turn up Osc 3 Mixer.)", P::Osc3, 1, 2),
    lever("HP_SWITCH", "BYPASS", "Highpass Filter Bypass: Removes High Pass Filter from the signal path. (On, Off)", P::HighPass, 1, 1),
    knob("FILTER_3", "RES", "Low Pass Filter Resonance: Emphasizes overtones that fall within the frequency range of the cutoff.", P::LowPass, 0, 1),
    knob("FILTER_4", "AMOUNT", "Low Pass Filter Envelope Amount: Adjusts how much the filter envelope modulates the filter cutoff.", P::LowPass, 1, 0),
    knob("FILTER_5", "RES", "High Pass Filter Resonance: Adjusts high pass filter resonance.", P::HighPass, 0, 1),
    knob("FILTER_6", "AMOUNT", "High Pass Filter Envelope Amount: Adjusts how much the filter envelope modulates the filter.", P::HighPass, 1, 0),

    knob("ENV1_1", "ATTACK", "Amplitude Envelope Attack: Adjusts how fast the volume increases to its peak when a note is started.", P::AmpEnvelope, 0, 0),
    knob("ENV1_2", "DECAY", "Amplitude Envelope Decay: Adjusts how fast the volume decreases to the sustain level.", P::AmpEnvelope, 0, 2),
    knob("ENV1_3", "SUSTAIN", "Amplitude Envelope Sustain: Adjusts volume level that is maintained until the note is released.", P::AmpEnvelope, 1, 0),
    knob("ENV1_4", "RELEASE", "Amplitude Envelope Release: Adjusts how fast the volume decreases to silence when the note ends.", P::AmpEnvelope, 1, 1),
    knob("ENV1_5", "HOLD", "Amplitude Envelope Hold: Adjusts how long the envelope holds the peak attack value before entering the decay stage.", P::AmpEnvelope, 0, 1),
    lever("ENV1LOOP", "LOOP", "Amplitude Envelope Loop: Causes envelope to repeat instead of entering the sustain stage.", P::AmpEnvelope, 1, 2),

    knob("ENV2_1", "ATTACK", "Filter Envelope Attack: Adjusts how fast the envelope reaches its peak when a note is started.", P::FilterEnvelope, 0, 0),
    knob("ENV2_2", "DECAY", "Filter Envelope Decay: Adjusts how fast the envelope decreases from its peak to the sustain level.", P::FilterEnvelope, 0, 2),
    knob("ENV2_3", "SUSTAIN", "Filter Envelope Sustain: Adjusts level that the envelope maintains until the note is released.", P::FilterEnvelope, 1, 0),
    knob("ENV2_4", "RELEASE", "Filter Envelope Release: Adjusts how fast the envelope decreases to zero when the note ends.", P::FilterEnvelope, 1, 1),
    knob("ENV2_5", "HOLD", "Filter Envelope Hold: Adjusts how long the envelope holds the peak attack value before entering the decay stage.", P::FilterEnvelope, 0, 1),
    lever("ENV2LOOP", "LOOP", "Filter Envelope Loop: Causes envelope to repeat instead of entering the sustain stage.", P::FilterEnvelope, 1, 2),

    knob("OUTPUT_1", "GLIDE", "Glide Rate: Adjusts rate at which the pitch changes when a new note is started. (Mono modes only.)", P::Misc, 1, 0),
    knob("OUTPUT_2", "VOLUME", "Volume: Adjusts overall synthesizer output volume.", P::Output, 0, 1),
    knob("OUTPUT_3", "VINTAGE", "Vintage: Adjusts level of oscillator instability.", P::Output, 0, 0),
    control(ControlKind::ModeLever, "MODE", "KEY MODE", "Key Mode: Selects Monophonic (single note), Legato (also monophonic), and Polyphonic (multiple notes).", P::Output, 1, 0),
    lever("PAN", "SCATTER", "Scatter: Places each voice randomly in stereo space. (Set the Wideness knob to a value greater than 0.)", P::Output, 1, 1),

    knob("DELAY_1", "TIME", "Delay Time: Adjusts length of the stereo delay line from 0.05 to 1.0 second.", P::Delay, 0, 0),
    knob("DELAY_2", "FEEDBACK", "Delay Feedback: Adjusts amount of the delay line output to route back into the input.", P::Delay, 0, 1),
    knob("DELAY_3", "MIX", "Delay Mix: Adjusts mix between the delay line output and the clean signal.", P::Delay, 1, 0),
    knob("DELAY_4", "WIDE", "Delay Wideness: Adjusts level of stereo widening. (Set Delay Mix and Delay Feedback to a value greater than 0.)", P::Delay, 1, 1),
} };

// Compares by content, not by pointer, so any zero-terminated copy of an ID matches. The argument
// must be non-null, because strcmp reads it.
int findControl(const char* parameterID) noexcept
{
    // A linear scan in table order, so if two rows shared an ID the first would win.
    for (int i = 0; i < numControls; ++i)
        if (std::strcmp(controlCatalogue[(size_t) i].parameterID, parameterID) == 0)
            return i;

    // Returned for an unknown ID, so callers must check before indexing controlCatalogue.
    return -1;
}

} // namespace kestavon::editor
