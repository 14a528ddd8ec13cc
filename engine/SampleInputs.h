#pragma once

#include "EngineParameters.h"

#include <cstdint>

// The hot per-voice helpers are small and called from one place each; some compilers will not
// inline them on their own once the voice renderer grows.
#if defined(_MSC_VER)
 #define KESTAVON_ALWAYS_INLINE __forceinline
#else
 #define KESTAVON_ALWAYS_INLINE inline __attribute__((always_inline))
#endif

namespace kestavon
{
class SynthEngine;

// What every voice reads during one sample, worked out once before the voices render: terms
// built from the stored parameters (through the engine's plain copy of them) and from the
// smoothed and controller values, none of which moves while the voices of one sample render.
// Engine fields that one voice may change for the voices after it (the working LFO rate and
// its setting, the working mix and noise copies, the glide-return flag, the random generator)
// are not here: voices read those from the engine itself.
//
// Every term is computed with the same operations, in the same order, as the voice would
// compute it for itself, so the voices' samples do not depend on where a term was worked out.
struct SampleInputs
{
    float sampleRate = 44100.0f;

    // ---- voice ----
    float effectiveModAmount = 0;
    float aftertouchGain = 0; // amplitude from channel pressure, or 1
    float ring = 0;           // RING_MOD x 0.01
    float ringCarrier = 1;    // 1 - ring
    float gainStep = 0;       // velocity and pan gain step, 1440 / sampleRate
    float mix1 = 0, mix2 = 0, mix3 = 0, noise = 0, noiseFrequency = 0; // the working copies' sources
    float noiseStep = 0; // hold-rate step for noiseFrequency: what renderNoise computes from that working copy
    bool highPassOn = false;
    bool scatterOn = false;

    // ---- oscillators ----
    struct Oscillator
    {
        float shape = 0;       // smoothed OSCn_1
        float unison = 0;      // smoothed OSCn_2 x 0.01
        float phaseOffset = 0; // smoothed OSCn_5 in table samples
        float fineTune = 0;    // OSCn_4
        int32_t coarse = 0;    // OSCn_3 truncated
        bool pitchSelected = false;
        float shaperDepth = 0, ampDepth = 0; // the modulation depth where the selector includes it, else 0
    };
    struct Oscillators
    {
        Oscillator osc[3];
        float depth = 0;           // modulation depth D
        float tableStep = 0;       // 4096 / sampleRate
        float lfoPitchRate = 0;    // 44100 / sampleRate
        float lfoPitchAmount = 0;  // LFODEST_1
        float lfoShapeAmount = 0;  // smoothed LFODEST_3
        float lfoDest4 = 0;        // LFODEST_4
        float lfoDest4Phase = 0;   // LFODEST_4 x 40.96
        int32_t lfoSelect = 0;     // LFO_SELECT truncated
        float bend = 0;            // smoothed pitch bend
        int32_t bendRange = 1;     // semitones
        int32_t bendOffset = -1;   // the note the bend reaches: +bendRange while bending up, else -bendRange
        int32_t tableBend = 0;     // bendRange while bending up, else 0
        float vintage = 0;         // OUTPUT_3
        float sync = 0;            // SYNC as stored
        bool lfoPitchOnlyFirst = false; // LFO_PITCH truncated is 1
        bool linearFm = false;
        float glide = 0;           // OUTPUT_1 x sampleRate / 96000
        bool glideAllowed = false; // everything the glide needs except the held-key test
        int32_t glideMode = 0;
    } oscillators;

    // ---- LFO ----
    struct Lfo
    {
        double cycleStep = 0;        // one cycle / sampleRate
        int32_t shape = 0;           // LFO_1 truncated
        float driftAmount = 0;       // LFO_4
        bool tempoLocked = false;    // a finite tempo-locked rate replaces the setting
        float lockedRate = 0;
    } lfo;

    // ---- envelopes ----
    struct Envelope
    {
        float sustain = 0;
        float attackStep = 0, holdStep = 0;
        bool skipHold = false;  // the hold time is at its minimum
        bool loop = false;
        float sustainStep = 0;  // amplitude: sustain follow; filter: decay and sustain follow
        float releaseLength = 0; // filter only: release time in samples
    };
    Envelope amp, filterEnvelope;
    float stealFadeStep = 0, fastFadeStep = 0;
    bool oneShotLfo = false;

    // ---- filters ----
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
    float filterDepth = 0;        // modulation depth as the filters see it
    float filterLfoAmount = 0;    // LFODEST_2
    float velocityOctaves = 0;    // VELOCITY_2 x lastVelocity x 0.001
    float aftertouchOctaves = 0;  // channel pressure x AFTERTOUCH_2 x 0.001
    int32_t tracking = 0;         // TRACKING truncated
    bool twoStageLowPass = false;
    int32_t noiseType = 0;
};

// Each concern fills its own part from the engine's copy of the stored values, the smoothed
// and controller values, and the modulation amount the voices use (effectiveModAmount).
void prepareVoiceInputs(SampleInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept;
void prepareOscillatorInputs(SampleInputs::Oscillators& in, const SynthEngine& engine, float effectiveModAmount) noexcept;
void prepareLfoInputs(SampleInputs::Lfo& in, const SynthEngine& engine) noexcept;
void prepareEnvelopeInputs(SampleInputs& in, const SynthEngine& engine) noexcept;
void prepareFilterInputs(SampleInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept;

} // namespace kestavon
