#pragma once

// The voice filters: a resonant low-pass of one or two stages (12 or 24 dB) and an optional
// resonant high-pass, cookbook biquads whose coefficients follow the cutoff, tracking and
// modulation every sample; and the biquad record the delay's output filters use. One voice's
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

// The highest cutoffs of the voice filters, and the share of the sample rate that no cutoff
// passes either. The share is the low-pass ceiling's at 44.1 kHz (0.907 of half the rate), so
// from 44.1 kHz up the ceilings stand as they are; below it a ceiling would come near or pass
// half the rate, where the angle folds back and an open filter turns dark.
constexpr float lowPassCeiling = 20000.0f;
constexpr float highPassCeiling = 12000.0f;
constexpr float cutoffRateShare = 0.4536f;

// The largest output a voice filter stage keeps. Every coefficient set the filters make is
// stable, and the loudest resonance a held patch drives (both resonances full, the two
// low-pass stages and the high-pass on one harmonic) stays near 7000; but cutoff and resonance
// moving fast and far (an audio-rate LFO on a resonant filter) can pump a stage past any bound.
// Beyond this one the stage has run away.
constexpr float filterStageLimit = 65536.0f;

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
    float depth = 0;             // modulation depth as the filters see it
    float lfoAmount = 0;         // LFODEST_2
    float velocityOctaves = 0;   // VELOCITY_2 x lastVelocity x 0.001
    float aftertouchOctaves = 0; // channel pressure x AFTERTOUCH_2 x 0.001
    int32_t tracking = 0;        // TRACKING truncated
    bool twoStageLowPass = false;
    bool highPassOn = false;
};

// One filter stage's history in every lane.
struct BiquadLanes
{
    alignas(32) float x1[maxVoiceLanes] = {};
    alignas(32) float x2[maxVoiceLanes] = {};
    alignas(32) float y1[maxVoiceLanes] = {};
    alignas(32) float y2[maxVoiceLanes] = {};

    // Exchanges the history of two lanes.
    void swapState(int a, int b) noexcept
    {
        for (auto* state : { &x1, &x2, &y1, &y2 })
            swapLanes(*state, a, b);
    }
};

// One filter's coefficients in every lane (a2 equals a0), made afresh every sample.
struct BiquadCoefficientLanes
{
    alignas(32) float a0[maxVoiceLanes] = {};
    alignas(32) float a1[maxVoiceLanes] = {};
    alignas(32) float b1[maxVoiceLanes] = {};
    alignas(32) float b2[maxVoiceLanes] = {};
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

// ---- one voice's filters on their own ----
// Each works out its inputs from the stored values as they are now and the engine's own
// modulation amount, and runs the same steps in the voice's lane.
float lowPassFilter(SynthVoice& voice, float x) noexcept;
float highPassFilter(SynthVoice& voice, float x) noexcept;
// The cutoff in Hz for a knob value (the smoothed FILTER_1 or FILTER_2) and the voice's
// tracking, envelope, LFO, velocity and aftertouch terms.
float filterCutoff(SynthVoice& voice, float knob, bool lowPass) noexcept;

} // namespace kestavon
