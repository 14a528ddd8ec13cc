#pragma once

// The voice filters: a resonant low-pass of one or two stages (12 or 24 dB) and an optional
// resonant high-pass, cookbook biquads whose coefficients follow the cutoff, tracking and
// modulation every sample, each stage carried as a state-variable filter that moving
// coefficients cannot pump; and the biquad record the delay's output filters use. One voice's
// formula is written out in VoiceReference.h.

#include "Lanes.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

// One filter stage: coefficients, then its own history (a2 always equals a0).
// y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2. The delay's output filters, whose coefficients never
// move, are such stages; the voice filters take their coefficients from the same cookbook and
// run them as state-variable stages (StageCoefficients), their state in lanes (FilterLanes).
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

// The highest cutoffs of the voice filters, and the share of the sample rate that no cutoff
// passes either. The share is the low-pass ceiling's at 44.1 kHz (0.907 of half the rate), so
// from 44.1 kHz up the ceilings stand as they are; below it a ceiling would come near or pass
// half the rate, where the angle folds back and an open filter turns dark.
constexpr float lowPassCeiling = 20000.0f;
constexpr float highPassCeiling = 12000.0f;
constexpr float cutoffRateShare = 0.4536f;

// Angle of a frequency at a sample rate, 2 pi f / rate folded into [0, pi). A cutoff of
// exactly half (or a multiple of) the rate would fold to 0 and put both poles on the unit
// circle. Near 0 the margin that keeps the low pole inside the circle (1 + b1 + b2 > 0) shrinks
// with the square of the angle and drowns in the float rounding of b1 and b2 below about 4e-4,
// so the angle never drops below filterMinimumAngle (20 Hz stays above it up to about 209 kHz).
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

// A voice filter stage: the biquad its cookbook coefficients describe, carried from sample to
// sample as a trapezoidal state-variable filter.
//
// A biquad in direct form keeps its last inputs and outputs as its state, and new
// coefficients read that history as their own. Where a resonant stage's coefficients move fast
// (an LFO at an audio rate, a looping envelope, a square's jumps), the history means more to
// the new coefficients than it did to the old ones, and energy is pumped in until the stage
// runs away. A state-variable stage keeps the memories of its two integrators instead, the
// band-pass and the low-pass, whose meaning does not depend on the coefficients: with no input,
// one sample takes them to a state of at most the same energy (band^2 + low^2) for any cutoff
// and damping above 0, so no movement of the coefficients can feed the stage. For fixed
// coefficients its response is exactly the biquad's. Its two parameters follow from the
// denominator,
//   g^2 = (1 + b1 + b2) / (1 - b1 + b2)    (g = tan(angle / 2) for exact trigonometry)
//   g k = 2 (1 - b2) / (1 - b1 + b2)       (k = 1 / Q)
// and the output from the numerator: the low-pass output where a1 = 2 a0, the high-pass where
// a1 = -2 a0 (a2 = a0 in both), scaled by the biquad's own gain at 0 Hz or at half the rate,
// which is 1 but for the rounding of the coefficients to single precision. So that the stage is
// the same filter as the biquad of those rounded coefficients, everything here is worked out
// from them.
struct StageCoefficients
{
    float bandHold = 0; // 1 / (1 + g (g + k)) = (1 - b1 + b2) / 4
    float step = 0;     // g / (1 + g (g + k))
    float lowStep = 0;  // g^2 / (1 + g (g + k)) = (1 + b1 + b2) / 4
    float damping = 0;  // k, for the high-pass output
    float gain = 0;     // the biquad's gain at 0 Hz (low-pass) or at half the rate (high-pass)
};

inline StageCoefficients stageCoefficients(float a0, float a1, float b1, float b2, bool highPass) noexcept
{
    // Where 1 + b1 + b2 is small (a low cutoff), b1 lies near -2 and b2 near 1, and both
    // additions are exact; 1 - b1 + b2 stays above 0.3 for every cutoff.
    const float sum = (1.0f + b1) + b2;
    const float difference = (1.0f - b1) + b2;
    const float root = std::sqrt(sum * difference);
    StageCoefficients c;
    c.bandHold = difference * 0.25f;
    c.step = root * 0.25f;
    c.lowStep = sum * 0.25f;
    if (highPass)
    {
        c.damping = 2.0f * (1.0f - b2) / root;
        c.gain = (2.0f * a0 - a1) / difference;
    }
    else
        c.gain = (2.0f * a0 + a1) / sum;
    return c;
}

// The bound on a voice filter stage: the size of its two integrators' outputs together.
// Moving coefficients add nothing to a stage, and the loudest a held patch drives (every
// oscillator and the noise at full level, both resonances full, the two low-pass stages and the
// high-pass on one harmonic) stays below 14000. A stage beyond this bound, or fed something that
// is not a number, is cleared.
constexpr float filterStageLimit = 65536.0f;

// One sample of a stage on x, from its integrators' memories: the output and the memories it
// leaves; held is false where the stage has left filterStageLimit (or is not a number).
struct StageStep
{
    float out, band, low;
    bool held;
};

template <bool highPass>
inline StageStep stepStage(const StageCoefficients& c, float x, float band, float low) noexcept
{
    const float fromLow = x - low;
    const float bandOut = c.bandHold * band + c.step * fromLow;
    const float lowOut = low + (c.step * band + c.lowStep * fromLow);
    const float out = highPass ? c.gain * ((x - c.damping * bandOut) - lowOut) : c.gain * lowOut;
    const bool held = std::fabs(bandOut) + std::fabs(lowOut) <= filterStageLimit;
    return { out, 2.0f * bandOut - band, 2.0f * lowOut - low, held };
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
    float depth = 0;             // modulation depth as the filters see it
    float lfoAmount = 0;         // LFODEST_2
    float velocityOctaves = 0;   // VELOCITY_2 x lastVelocity x 0.001
    float aftertouchOctaves = 0; // channel pressure x AFTERTOUCH_2 x 0.001
    int32_t tracking = 0;        // TRACKING truncated
    bool twoStageLowPass = false;
    bool highPassOn = false;
};

// One filter stage's state in every lane: the memories of its two integrators.
struct StageLanes
{
    alignas(32) float band[maxVoiceLanes] = {};
    alignas(32) float low[maxVoiceLanes] = {};

    // Exchanges the state of two lanes.
    void swapState(int a, int b) noexcept
    {
        swapLanes(band, a, b);
        swapLanes(low, a, b);
    }
};

// One filter's stage coefficients in every lane, made afresh every sample.
struct StageCoefficientLanes
{
    alignas(32) float bandHold[maxVoiceLanes] = {};
    alignas(32) float step[maxVoiceLanes] = {};
    alignas(32) float lowStep[maxVoiceLanes] = {};
    alignas(32) float damping[maxVoiceLanes] = {};
    alignas(32) float gain[maxVoiceLanes] = {};
};

// The filters of every voice, each voice in its lane (VoiceLanes): their state, what the voice
// step hands over for this sample, and what the lane loops work out.
struct FilterLanes
{
    // The filters' state: the low-pass stages and the high-pass.
    StageLanes lowPassState, lowPassStage2, highPassState;

    alignas(32) float signal[maxVoiceLanes] = {};         // in: the filter input; out: the filtered sample
    alignas(32) float envelopeValue[maxVoiceLanes] = {};  // the filter envelope of this sample
    alignas(32) float lfo[maxVoiceLanes] = {};            // the voice's LFO output
    alignas(32) float lfoRate[maxVoiceLanes] = {};        // the working LFO rate as the voice's LFO step left it
    alignas(32) float tracking[maxVoiceLanes] = {};       // in: oscillator 1's frequency; then key tracking in octaves
    alignas(32) float cutoff[maxVoiceLanes] = {};
    StageCoefficientLanes lowPass, highPass;

    // Exchanges the state of two lanes (placeInFirstLanes).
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

// ---- one voice's filters on their own ----
// Each works out its inputs from the stored values as they are now and the engine's own
// modulation amount, and runs the same steps in the voice's lane.
float lowPassFilter(SynthVoice& voice, float x) noexcept;
float highPassFilter(SynthVoice& voice, float x) noexcept;
// The cutoff in Hz for a knob value (the smoothed FILTER_1 or FILTER_2) and the voice's
// tracking, envelope, LFO, velocity and aftertouch terms.
float filterCutoff(SynthVoice& voice, float knob, bool lowPass) noexcept;

} // namespace kestavon
