#pragma once

// The voice filters: a resonant low-pass of one or two stages (12 or 24 dB) and an optional
// resonant high-pass, cookbook biquads whose coefficients follow the cutoff, tracking and
// modulation every sample; and the biquad record the delay's output filters use. One voice's
// formula is written out in VoiceReference.h.

#include "FastMath.h"
#include "Lanes.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

// One filter stage: coefficients, then its own history (a2 always equals a0).
// y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2. The delay's output filters are such stages; the
// voice filters keep their coefficients and histories in lanes (FilterLanes).
struct Biquad
{
    float a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // A stage whose history has gone non-finite would stay silent or explode for good; it is
    // cleared and contributes silence for this one sample instead.
    float process(float x) noexcept
    {
        const float y = a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
        if (!std::isfinite(y))
        {
            x1 = x2 = y1 = y2 = 0;
            return 0;
        }
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Cookbook coefficients from the angle (radians, [0, pi)) and alpha, with the filters'
    // polynomial cosine.
    void setLowPass(double angle, double alpha) noexcept;
    void setHighPass(double angle, double alpha) noexcept;
};

// The terms both cookbook filters share: beta = 0.5 (1 - alpha) / (1 + alpha) and gamma =
// (beta + 0.5) cos(angle), which give b1 = -2 gamma and b2 = 2 beta.
struct CookbookTerms
{
    double beta, gamma;
};

inline CookbookTerms cookbookTerms(double angle, double alpha) noexcept
{
    const double beta = 0.5 * (1.0 - alpha) / (1.0 + alpha);
    return { beta, (beta + 0.5) * filterCosine(angle) };
}

// d = 4 b2 - b1^2 of the designed poles r e^(+-i phi) (d = 4 r^2 sin^2 phi), where they ring:
// where their angle is well above their damping per sample (sin phi > 2 (1 - r), about Q > 1);
// else 0. A pair short of that (resonance below about 20, and resonance 0 near the top, where
// the polynomial cosine bends the poles apart) holds too little to be fed by steps of its
// coefficients, and near d = 0 the energy measure below would be swayed by the least change.
// From the coefficients before they are rounded to single precision, which moves b1^2 by about
// 5e-7, near 20 Hz a good part of d.
inline float poleDiscriminant(const CookbookTerms& t) noexcept
{
    const double b2 = 2.0 * t.beta;
    const double d = 4.0 * b2 - 4.0 * t.gamma * t.gamma;
    const double damping = 1.0 - b2; // about 2 (1 - r)
    return d > 4.0 * b2 * (damping * damping) ? static_cast<float>(d) : 0.0f;
}

// The highest cutoffs of the voice filters, and the share of the sample rate that no cutoff
// passes either. The share is the low-pass ceiling's at 44.1 kHz (0.907 of half the rate), so
// from 44.1 kHz up the ceilings stand as they are; below it a ceiling would come near or pass
// half the rate, where the angle folds back and an open filter turns dark.
constexpr float lowPassCeiling = 20000.0f;
constexpr float highPassCeiling = 12000.0f;
constexpr float cutoffRateShare = 0.4536f;

// The largest output a voice filter stage keeps. Every coefficient set the filters make is
// stable, and the loudest resonance a held patch drives (both resonances full, the two
// low-pass stages and the high-pass on one harmonic) stays near 7000. Beyond this bound the
// stage has run away: it is cleared.
constexpr float filterStageLimit = 65536.0f;

// Far above what any patch drives: a stage history beyond it has run away or is being pumped
// toward it (startFilterNote, pumpedSweep).
constexpr float filterNoteStartLimit = filterStageLimit / 8.0f;

// Energy that a change of coefficients puts into a stage.
//
// A stage keeps its last inputs and outputs as its state, and new coefficients read that
// history as their own. Where a resonant stage moves far in one sample, its history means more
// to the new coefficients than it did to the old ones: a fast swing near the top of the range
// is, to a low cutoff, a steep slope that its resonance carries on as a ramp, and a high level
// left there rings when the cutoff flies back up. A sweep over the whole range at an audio rate
// does this every cycle, faster than the resonance dies away, and the stage grows until it
// runs away.
//
// So every stage measures the energy of its history (the output pair y1, y2) as a resonator
// with its feedback coefficients holds it: with d = 4 b2 - b1^2 > 0 (a ringing pair of poles,
// d from the designed poles: poleDiscriminant), E = b2 ((2 y1 + b1 y2)^2 / d + y2^2), which
// falls by the factor b2 in each sample that nothing drives the stage. A change of
// coefficients that multiplies E by at most filterFreeEnergyStep costs nothing: slow and
// ordinary modulation never goes beyond it. A larger one is a step. A step at least
// filterIsolatedStepSpacing after the stage's last one is left alone too: each jump of a square
// LFO up to 25 Hz or of a ramp or random one up to 50 Hz, the first step of a fast envelope (a
// note start is no step at all: startFilterNote). Steps closer together draw on the stage's
// allowance: together they may multiply the energy by at most filterEnergyAllowance, which
// recovers by filterAllowanceRecovery doublings a second; a step beyond what is left scales
// the history down so that it adds only that much. The recovery stays below the energy decay
// of the slowest-dying resonance (20 Hz at the highest resonance, about 10 doublings a
// second), so steps in quick succession cannot feed a stage faster than it dies away.
constexpr float filterFreeEnergyStep = 1.25f;
constexpr float filterIsolatedStepSpacing = 0.02f; // seconds
constexpr double filterEnergyAllowance = 4096.0;   // 2^12: 36 dB
constexpr float filterAllowanceRecovery = 8.0f;    // doublings a second

// The energy a change of feedback coefficients from (b1Was, b2Was, dWas) to (b1, b2, d) gives
// the history (y1, y2), before and after, each scaled by the same positive factor (dWas d). A
// change counts as a step when both pairs of poles ring (d > 0) and the energy grows by more
// than filterFreeEnergyStep. Single precision serves: where 2 y1 + b1 y2 is a small difference
// of large terms (a slowly moving history at a low cutoff) the y2^2 term outweighs it.
struct EnergyChange
{
    float before = 0, after = 0;
    bool step = false;
};

// The history's energy under one set of feedback coefficients (b1, b2, d), scaled by the other
// set's discriminant dOther: one side of energyChange, as the lane loops take it apart.
inline float scaledEnergy(float b1, float b2, float d, float dOther, float y1, float y2) noexcept
{
    const float u = 2.0f * y1 + b1 * y2;
    return b2 * (u * u + d * (y2 * y2)) * dOther;
}

inline bool isEnergyStep(float dWas, float d, float before, float after) noexcept
{
    return (dWas > 0.0f) & (d > 0.0f) & (after > filterFreeEnergyStep * before);
}

inline EnergyChange energyChange(float b1Was, float b2Was, float dWas, float b1, float b2, float d, float y1,
                                 float y2) noexcept
{
    EnergyChange c;
    c.before = scaledEnergy(b1Was, b2Was, dWas, d, y1, y2);
    c.after = scaledEnergy(b1, b2, d, dWas, y1, y2);
    c.step = isEnergyStep(dWas, d, c.before, c.after);
    return c;
}

// A step of a stage's coefficients. taken is the energy factor the stage has taken from steps
// (1 when rested, up to filterEnergyAllowance), unsettled the samples left before a step counts
// as isolated again (isolatedStep after each step). Returns the factor that scales the history:
// 1 for an isolated step and while the allowance covers the step.
inline float takeEnergyStep(const EnergyChange& c, float& taken, float& unsettled, float isolatedStep) noexcept
{
    const bool isolated = unsettled <= 0.0f;
    unsettled = isolatedStep;
    if (isolated)
        return 1.0f;
    const double total = static_cast<double>(taken) * (static_cast<double>(c.after) / static_cast<double>(c.before));
    if (total <= filterEnergyAllowance)
    {
        taken = static_cast<float>(total);
        return 1.0f;
    }
    taken = static_cast<float>(filterEnergyAllowance);
    return static_cast<float>(std::sqrt(filterEnergyAllowance / total));
}

// Energy that gradual changes of coefficients put into a stage.
//
// A change too small to count as a step can feed a stage too, when changes of one kind come
// again and again: the history of a resonance gains energy, as the energy above measures it,
// while its cutoff glides down (about the ratio of the cutoffs over a glide), and a jump back
// up takes little of it away. A ramp-down LFO or a looping filter envelope with a negative
// amount does this every cycle; where the cycles come faster than the resonance dies away, the
// stage grows from cycle to cycle until it runs away. So every stage keeps what such changes
// have given it: swept, multiplied in each sample by the energy factor of a change that is no
// step and by b2, the share of its energy the stage keeps when nothing drives it, and never
// below 1 (a stage at rest). Ordinary modulation lets it rise within a cycle and fall back
// (up to about 2^11.6 at full resonance: a sine or ramp at 20 Hz over the whole range).
// Beyond filterSweepAllowance, with a history beyond any ordinary level (pumpedSweep), the
// stage is being pumped: its history is scaled down so that swept stands at
// filterPumpedSweepAllowance, and for filterPumpedHold after that the lower allowance holds,
// renewed each time it is met, so a modulation that goes on pumping keeps the stage near the
// level slower cycles give it. A stage held at its allowance loses nothing to its resonance
// over a cycle; held at 8 (9 dB), a second stage on the same resonance, fed by the first,
// grew without end, while at 2 a pumped patch settles between about 3 dB above and 15 dB
// below the same patch with slower cycles.
constexpr float filterSweepAllowance = 4096.0f;    // 2^12: 36 dB
constexpr float filterPumpedSweepAllowance = 2.0f; // 3 dB
constexpr float filterPumpedHold = 0.5f;           // seconds

// The energy factor of a change of coefficients that is no step (after / before, from
// energyChange); a change where either pair of poles does not ring, or the history is silent,
// gives none. Then swept after such a change, whose feedback coefficient is now b2.
inline float sweepGain(bool step, float before, float after) noexcept
{
    const bool measured = !step & (before > 0.0f) & (after > 0.0f);
    return measured ? after / before : 1.0f;
}

inline float sweepEnergy(float swept, float gain, float b2) noexcept
{
    const float next = swept * gain * b2;
    return next > 1.0f ? next : 1.0f;
}

// Whether a stage is seen to be pumped: swept beyond filterSweepAllowance while its history
// (y1) has gone beyond filterNoteStartLimit, far above what any patch drives; or, while the
// lower allowance holds (pumped is the samples left), swept beyond that. Swept alone can pass
// the allowance where the history stays at an ordinary level (a fast looping envelope feeds
// and drains it by ways the energy does not see), and such a stage plays as it always has.
inline bool pumpedSweep(float swept, float pumped, float y1) noexcept
{
    // Written as picks of thresholds, which the lane loops keep in vector registers: while the
    // lower allowance holds, any finite history passes the level test.
    const bool holding = pumped > 0.0f;
    const float allowance = holding ? filterPumpedSweepAllowance : filterSweepAllowance;
    const float level = holding ? -1.0f : filterNoteStartLimit;
    return (swept > allowance) & (std::fabs(y1) > level);
}

// The factor that scales the history of a stage seen to be pumped, which leaves swept at the
// lower allowance and holds it there for pumpedHold samples; 1 for any other stage.
inline float limitSweep(float& swept, float& pumped, float pumpedHold, float y1) noexcept
{
    if (!pumpedSweep(swept, pumped, y1))
        return 1.0f;
    const float scale = std::sqrt(filterPumpedSweepAllowance / swept);
    swept = filterPumpedSweepAllowance;
    pumped = pumpedHold;
    return scale;
}

// In every sample, what a stage has taken from steps recovers toward 1 (from 0, the state of a
// stage that has never run, it starts rested), and the time since its last step grows.
inline float recoverAllowance(float taken, float recovery) noexcept
{
    const float recovered = taken * recovery;
    return recovered > 1.0f ? recovered : 1.0f;
}

inline float settle(float unsettled) noexcept
{
    const float left = unsettled - 1.0f;
    return left > 0.0f ? left : 0.0f;
}

// Angle of a frequency at a sample rate, 2 pi f / rate folded into [0, pi). A cutoff of
// exactly half (or a multiple of) the rate would fold to 0 and put both poles on the unit
// circle. Near 0 the margin that keeps the low pole inside the circle shrinks with the square
// of the angle and drowns in the float rounding of b1 and b2 below about 4e-4, so the angle
// never drops below filterMinimumAngle (20 Hz stays above it up to about 209 kHz).
constexpr double filterMinimumAngle = 6.0e-4;

inline double filterAngle(float frequency, float sampleRate) noexcept
{
    // t - trunc(t), with trunc spelled as a round trip through int where that is exact, so
    // that loops over many filters can use vector conversions. Where the two differ (only in
    // the sign of a zero, for -1 < t <= -0) the angle comes out the same.
    const float turns = 2.0f * frequency / sampleRate;
    const float whole = std::fabs(turns) < 8388608.0f ? static_cast<float>(static_cast<int>(turns)) : turns;
    const double angle = 3.141592653589793 * static_cast<double>(turns - whole);
    return angle > filterMinimumAngle ? angle : filterMinimumAngle;
}

// What the filters of every voice read in one sample, worked out once before the voices render.
struct FilterInputs
{
    // What sets the two filters apart.
    struct Filter
    {
        float knobOctaves = 0;    // the octave-scale cutoff knob, before the offset
        float envelopeAmount = 0; // FILTER_4 or FILTER_6
        bool lfoRouted = false;
        bool velocityRouted = false, aftertouchRouted = false;
        float maximum = 0;        // highest cutoff in Hz
        float inverseQ = 0;
    };
    Filter lowPass, highPass;
    float sampleRate = 44100.0f;
    float allowanceRecovery = 1; // per sample: what a stage has taken from steps shrinks by this
    float isolatedStep = 0;      // filterIsolatedStepSpacing in samples
    float pumpedHold = 0;        // filterPumpedHold in samples
    float depth = 0;             // modulation depth as the filters see it
    float lfoAmount = 0;         // LFODEST_2
    float velocityOctaves = 0;   // VELOCITY_2 x lastVelocity x 0.001
    float aftertouchOctaves = 0; // channel pressure x AFTERTOUCH_2 x 0.001
    int32_t tracking = 0;        // TRACKING truncated
    bool twoStageLowPass = false;
    bool highPassOn = false;
};

// One filter stage's state in every lane: its history, the feedback coefficients and pole
// discriminant it was made with (0 before the stage first runs), the energy factor it has
// taken from steps of its coefficients (0 or 1: rested), the samples left before a step
// counts as isolated, the energy factor gradual changes have given it (0 or 1: rested) and
// the samples left while the lower allowance for them holds.
struct BiquadLanes
{
    alignas(32) float x1[maxVoiceLanes] = {};
    alignas(32) float x2[maxVoiceLanes] = {};
    alignas(32) float y1[maxVoiceLanes] = {};
    alignas(32) float y2[maxVoiceLanes] = {};
    alignas(32) float b1[maxVoiceLanes] = {};
    alignas(32) float b2[maxVoiceLanes] = {};
    alignas(32) float d[maxVoiceLanes] = {};
    alignas(32) float taken[maxVoiceLanes] = {};
    alignas(32) float unsettled[maxVoiceLanes] = {};
    alignas(32) float swept[maxVoiceLanes] = {};
    alignas(32) float pumped[maxVoiceLanes] = {};

    // Exchanges the state of two lanes.
    void swapState(int a, int b) noexcept
    {
        for (auto* state : { &x1, &x2, &y1, &y2, &b1, &b2, &d, &taken, &unsettled, &swept, &pumped })
            swapLanes(*state, a, b);
    }
};

// One filter's coefficients in every lane (a2 equals a0) and the discriminant of its designed
// poles, made afresh every sample.
struct BiquadCoefficientLanes
{
    alignas(32) float a0[maxVoiceLanes] = {};
    alignas(32) float a1[maxVoiceLanes] = {};
    alignas(32) float b1[maxVoiceLanes] = {};
    alignas(32) float b2[maxVoiceLanes] = {};
    alignas(32) float d[maxVoiceLanes] = {};
};

// The filters of every voice, lane v being voice v: their state, what the voice step hands
// over for this sample, and what the lane loops work out.
struct FilterLanes
{
    // The filters' state: the histories of the low-pass stages and of the high-pass.
    BiquadLanes lowPassState, lowPassStage2, highPassState;

    alignas(32) float signal[maxVoiceLanes] = {};         // in: the filter input; out: the filtered sample
    alignas(32) float envelopeValue[maxVoiceLanes] = {};  // the filter envelope of this sample
    alignas(32) float lfo[maxVoiceLanes] = {};            // the voice's LFO output
    alignas(32) float lfoRate[maxVoiceLanes] = {};        // the working LFO rate as the voice's LFO step left it
    alignas(32) float tracking[maxVoiceLanes] = {};       // in: oscillator 1's frequency; then key tracking in octaves
    alignas(32) float cutoff[maxVoiceLanes] = {};
    BiquadCoefficientLanes lowPass, highPass;

    // Exchanges the state of two lanes (moveToFirstLanes).
    void swapState(int a, int b) noexcept
    {
        for (auto* state : { &lowPassState, &lowPassStage2, &highPassState })
            state->swapState(a, b);
    }
};

// ---- each sample (audio thread) ----

// The inputs of the sample from the engine's plain copy of the stored values, its smoothed
// and controller values, and the modulation amount the voices use.
void prepareFilterInputs(FilterInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept;

// The voice step, after the voice's LFO, oscillators and filter envelope: hands its lane the
// filter envelope, the LFO output and working rate, and oscillator 1's glided frequency.
void prepareFilters(const SynthVoice& voice, int lane, FilterLanes& lanes) noexcept;

// The lane loops, in place on FilterLanes::signal: the key tracking term of both filters, then
// the low-pass (one or two stages) and, where it is on, the high-pass. Once the working LFO
// rate has stopped, a filter sees neither LFO nor depth.
void trackingLanes(FilterLanes& lanes, const FilterInputs& in, const SoundingVoices& sounding) noexcept;
void lowPassLanes(FilterLanes& lanes, const FilterInputs& in, const SoundingVoices& sounding) noexcept;
void highPassLanes(FilterLanes& lanes, const FilterInputs& in, const SoundingVoices& sounding) noexcept;

// ---- note starts (audio thread) ----

// A voice's filters go on from the state its last note left, as the new note's coefficients
// read it; their first change of coefficients in the note is not a step. A stage whose history
// has run away (beyond filterNoteStartLimit, far above what any patch drives, or not a number)
// is cleared instead: no note starts from it.
void startFilterNote(SynthVoice& voice) noexcept;

// ---- one voice's filters on their own ----
// Each works out its inputs from the stored values as they are now and the engine's own
// modulation amount, and runs the same steps in the voice's lane.
float lowPassFilter(SynthVoice& voice, float x) noexcept;
float highPassFilter(SynthVoice& voice, float x) noexcept;
// The cutoff in Hz for a knob value (the smoothed FILTER_1 or FILTER_2) and the voice's
// tracking, envelope, LFO, velocity and aftertouch terms.
float filterCutoff(SynthVoice& voice, float knob, bool lowPass) noexcept;

} // namespace kestavon
