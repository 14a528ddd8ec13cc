#pragma once

#include <cstdint>

// The lane loops are built twice where the toolchain can choose between builds when the
// program loads: for the base instruction set and for AVX2, which handles eight lanes per
// instruction. Both builds compute every lane with the same IEEE single and double operations
// in the same order (the engine is compiled without contraction into fused multiply-adds),
// so the sound does not depend on the processor.
//
// Sanitizer builds keep one build: the loader runs the chooser before a sanitizer's runtime
// has started, which ThreadSanitizer does not survive.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KESTAVON_SANITIZED_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define KESTAVON_SANITIZED_BUILD 1
 #endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && !defined(KESTAVON_SANITIZED_BUILD)
 #if __has_attribute(target_clones)
  #define KESTAVON_LANE_LOOPS __attribute__((target_clones("avx2", "default")))
 #endif
#endif
#ifndef KESTAVON_LANE_LOOPS
 #define KESTAVON_LANE_LOOPS
#endif

namespace kestavon
{

// Working space for rendering the sounding voices of one sample side by side. Rendering a
// sample runs in two kinds of steps: what draws random numbers or changes engine-wide state
// (LFO, glide, drift, noise, envelopes) runs voice after voice, in voice order, as it always
// has; the arithmetic that only touches one voice's own state (oscillator phases and table
// reads, the filters) then runs as loops over lanes, one lane per sounding voice, which the
// compiler can turn into vector code. Each lane computes exactly the operations, in exactly
// the order, that the voice would compute on its own, so nothing about the sound changes.
// Lane arrays start on 32-byte boundaries, the width of the AVX2 build's vectors.
//
// The oscillator and filter loops run over whole vectors of eight or sixteen lanes, whatever
// the number of sounding voices: the lanes past the last sounding voice hold what earlier
// samples left there (or zeros) and are computed but never read back. Nothing they compute
// reaches memory outside the lane arrays, every table read they make stays inside the
// wave-table set (table notes are always clamped when stored), and calls into the maths
// library (powf) are made for the sounding lanes only.
constexpr int maxVoiceLanes = 16;
constexpr int vectorLanes = 8;

// One oscillator of every lane: what its voice step prepared, the tuning worked out from it
// in the lane loops, the phases going in and out, and the sample coming out.
struct OscillatorLanes
{
    alignas(32) float lfo[maxVoiceLanes] = {};
    // From the voice step: the (glided) note and its frequency, the table frequencies of the
    // note, the one above it and the one the pitch wheel reaches, and the drift.
    alignas(32) int32_t note[maxVoiceLanes] = {};
    alignas(32) float noteHz[maxVoiceLanes] = {};
    alignas(32) float here[maxVoiceLanes] = {};
    alignas(32) float next[maxVoiceLanes] = {};
    alignas(32) float bendEnd[maxVoiceLanes] = {};
    alignas(32) float driftMain[maxVoiceLanes] = {};
    alignas(32) float driftA[maxVoiceLanes] = {};
    alignas(32) float driftB[maxVoiceLanes] = {};
    alignas(32) float mix[maxVoiceLanes] = {};          // working mix level as the voice found it
    // Oscillators 2 and 3: next note's Hz minus the frequency before this sample's glide
    // step, for the LFO pitch term (oscillator 1 takes toNextNoteAfterGlide).
    alignas(32) float toNextNote[maxVoiceLanes] = {};
    // Worked out in the lane loops from the above.
    alignas(32) float toNextNoteAfterGlide[maxVoiceLanes] = {}; // next note's Hz minus the glided frequency
    alignas(32) float frequency[maxVoiceLanes] = {};    // tuned frequency before drift
    alignas(32) float semitone[maxVoiceLanes] = {};     // width of the playing note's semitone in Hz
    alignas(32) int32_t tableNote[maxVoiceLanes] = {};  // note of the triangle and saw tables read
    // Oscillator 1 only: oscillator 3's output when oscillator 1 renders on its own (linear
    // FM; otherwise it reads oscillator 3's lanes), and for sync oscillator 2's main drift as
    // its second step of the sample left it, and from that oscillator 2's frequency with its
    // drift.
    alignas(32) float fmSource[maxVoiceLanes] = {};
    alignas(32) float masterDrift[maxVoiceLanes] = {};
    alignas(32) float master[maxVoiceLanes] = {};

    // In: the phases before this sample. Out: the phases after it.
    alignas(32) float phase[maxVoiceLanes] = {};
    alignas(32) float pulsePhase[maxVoiceLanes] = {};
    alignas(32) float phaseA[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseA[maxVoiceLanes] = {};
    alignas(32) float phaseB[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseB[maxVoiceLanes] = {};

    alignas(32) float out[maxVoiceLanes] = {};
};

// One filter stage's history in every lane.
struct BiquadLanes
{
    alignas(32) float x1[maxVoiceLanes] = {};
    alignas(32) float x2[maxVoiceLanes] = {};
    alignas(32) float y1[maxVoiceLanes] = {};
    alignas(32) float y2[maxVoiceLanes] = {};
};

// One filter's coefficients in every lane (a2 equals a0).
struct BiquadCoefficientLanes
{
    alignas(32) float a0[maxVoiceLanes] = {};
    alignas(32) float a1[maxVoiceLanes] = {};
    alignas(32) float b1[maxVoiceLanes] = {};
    alignas(32) float b2[maxVoiceLanes] = {};
};

struct FilterLanes
{
    alignas(32) float signal[maxVoiceLanes] = {};         // in: the filter input; out: the filtered sample
    alignas(32) float envelopeValue[maxVoiceLanes] = {};  // the filter envelope of this sample
    alignas(32) float lfo[maxVoiceLanes] = {};            // the voice's LFO output
    alignas(32) float lfoRate[maxVoiceLanes] = {};        // the working LFO rate as the voice left it
    alignas(32) float tracking[maxVoiceLanes] = {};       // key tracking in octaves
    alignas(32) float cutoff[maxVoiceLanes] = {};
    BiquadCoefficientLanes lowPass, highPass;
    BiquadLanes lowPassState, lowPassStage2, highPassState;
};

struct VoiceLanes
{
    OscillatorLanes oscillators[3];
    FilterLanes filters;
    alignas(32) float noise[maxVoiceLanes] = {};
    alignas(32) float envelope[maxVoiceLanes] = {};
    int32_t voiceIndex[maxVoiceLanes] = {};
};

struct SampleInputs;

// Oscillators 3, 2 and 1 of lanes 0 .. count-1, after each lane's voice has run
// prepareOscillators (Oscillator.cpp).
void renderOscillatorLanes(VoiceLanes& lanes, const SampleInputs& in, const float* waveTable, int count) noexcept;

// The filters of lanes 0 .. count-1, in place on FilterLanes::signal, after each lane's voice
// has run prepareFilters: the key tracking term first, then the low-pass (one or two stages)
// and the high-pass (Filter.cpp).
void trackingLanes(VoiceLanes& lanes, const SampleInputs& in, int count) noexcept;
void lowPassLanes(FilterLanes& filters, const SampleInputs& in, int count) noexcept;
void highPassLanes(FilterLanes& filters, const SampleInputs& in, int count) noexcept;

} // namespace kestavon
