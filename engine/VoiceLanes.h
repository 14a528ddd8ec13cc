#pragma once

#include <cstdint>
#include <cstring>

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

// The sounding voices of one sample render side by side, one lane per voice: lane v is voice v.
// Rendering a sample runs in two kinds of steps: what draws random numbers or changes
// engine-wide state (LFO, glide, drift, noise, envelopes) runs voice after voice, in voice
// order; the arithmetic that only touches one voice's own state (oscillator phases and table
// reads, the filters) then runs as loops over lanes, which the compiler can turn into vector
// code. Each lane computes exactly the operations, in exactly the order, that the voice would
// compute on its own (VoiceReference.h writes them out for one voice), so nothing about the
// sound depends on how many voices sound or where. Lane arrays start on 32-byte boundaries,
// the width of the AVX2 build's vectors.
//
// The lanes are where the oscillator phases and the filter histories of every voice live,
// sounding or not. The loops run over whole vectors of eight or sixteen lanes (eight while no
// voice above the eighth sounds): the lanes of voices that do not sound are computed too, from
// what they hold, but keep their state, and their results are never read. Nothing those lanes
// compute reaches memory outside the lane arrays, every table read they make stays inside the
// wave-table set (table notes are always clamped when stored), and calls into the maths
// library (powf) are made for the sounding lanes only.
constexpr int maxVoiceLanes = 16;
constexpr int vectorLanes = 8;

// The voices that sound in this sample, and the lanes the loops run over.
struct SoundingVoices
{
    int32_t voice[maxVoiceLanes] = {}; // the sounding voices, in voice order
    int32_t count = 0;
    int32_t width = vectorLanes; // eight lanes, or sixteen once a voice above the eighth sounds
    alignas(32) int32_t live[maxVoiceLanes] = {}; // all bits set in the lane of a sounding voice, else 0

    void clear() noexcept
    {
        for (auto& l : live)
            l = 0;
        count = 0;
        width = vectorLanes;
    }

    void add(int v) noexcept
    {
        voice[count++] = v;
        live[v] = -1;
        if (v >= vectorLanes)
            width = maxVoiceLanes;
    }
};

// What a lane's state becomes: next in the lane of a sounding voice, else what it held. A bit
// mask rather than a pick, so that the compiler keeps one plain store, which it turns into
// vector code (a pick between a new value and the stored one becomes a conditional store,
// which it cannot).
inline float laneState(float next, float held, int32_t live) noexcept
{
    uint32_t n, h;
    std::memcpy(&n, &next, sizeof n);
    std::memcpy(&h, &held, sizeof h);
    const uint32_t mask = static_cast<uint32_t>(live);
    const uint32_t kept = (n & mask) | (h & ~mask);
    float result;
    std::memcpy(&result, &kept, sizeof result);
    return result;
}

// One oscillator of every voice: its phases and last sample, what its voice step handed over
// for this sample, and the tuning the lane loops work out from that.
struct OscillatorLanes
{
    // The oscillator's state: the phases (main, pulse, and the unison pair's) and its last
    // sample, already scaled by its mix level (oscillator 3's is oscillator 1's FM source).
    alignas(32) float phase[maxVoiceLanes] = {};
    alignas(32) float pulsePhase[maxVoiceLanes] = {};
    alignas(32) float phaseA[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseA[maxVoiceLanes] = {};
    alignas(32) float phaseB[maxVoiceLanes] = {};
    alignas(32) float pulsePhaseB[maxVoiceLanes] = {};
    alignas(32) float out[maxVoiceLanes] = {};

    // From the voice step: the voice's LFO output, the (glided) note and its frequency, the
    // table frequencies of the note, the one above it and the one the pitch wheel reaches, the
    // drift, and the working mix level as the voice found it.
    alignas(32) float lfo[maxVoiceLanes] = {};
    alignas(32) int32_t note[maxVoiceLanes] = {};
    alignas(32) float noteHz[maxVoiceLanes] = {};
    alignas(32) float here[maxVoiceLanes] = {};
    alignas(32) float next[maxVoiceLanes] = {};
    alignas(32) float bendEnd[maxVoiceLanes] = {};
    alignas(32) float driftMain[maxVoiceLanes] = {};
    alignas(32) float driftA[maxVoiceLanes] = {};
    alignas(32) float driftB[maxVoiceLanes] = {};
    alignas(32) float mix[maxVoiceLanes] = {};
    // Oscillators 2 and 3: next note's Hz minus the frequency before this sample's glide
    // step, for the LFO pitch term (oscillator 1 takes toNextNoteAfterGlide).
    alignas(32) float toNextNote[maxVoiceLanes] = {};
    // Oscillator 1 with sync: oscillator 2's main drift as its second step of the sample left it.
    alignas(32) float masterDrift[maxVoiceLanes] = {};

    // Worked out in the lane loops from the above.
    alignas(32) float toNextNoteAfterGlide[maxVoiceLanes] = {}; // next note's Hz minus the glided frequency
    alignas(32) float frequency[maxVoiceLanes] = {};    // tuned frequency before drift
    alignas(32) float semitone[maxVoiceLanes] = {};     // width of the playing note's semitone in Hz
    alignas(32) int32_t tableNote[maxVoiceLanes] = {};  // note of the triangle and saw tables read
    alignas(32) float master[maxVoiceLanes] = {};       // oscillator 1 with sync: oscillator 2's frequency with its drift
};

// One filter stage's history in every lane.
struct BiquadLanes
{
    alignas(32) float x1[maxVoiceLanes] = {};
    alignas(32) float x2[maxVoiceLanes] = {};
    alignas(32) float y1[maxVoiceLanes] = {};
    alignas(32) float y2[maxVoiceLanes] = {};
};

// One filter's coefficients in every lane (a2 equals a0), made afresh every sample.
struct BiquadCoefficientLanes
{
    alignas(32) float a0[maxVoiceLanes] = {};
    alignas(32) float a1[maxVoiceLanes] = {};
    alignas(32) float b1[maxVoiceLanes] = {};
    alignas(32) float b2[maxVoiceLanes] = {};
};

struct FilterLanes
{
    // The filters' state: the histories of the low-pass stages and of the high-pass.
    BiquadLanes lowPassState, lowPassStage2, highPassState;

    alignas(32) float signal[maxVoiceLanes] = {};         // in: the filter input; out: the filtered sample
    alignas(32) float envelopeValue[maxVoiceLanes] = {};  // the filter envelope of this sample
    alignas(32) float lfo[maxVoiceLanes] = {};            // the voice's LFO output
    alignas(32) float lfoRate[maxVoiceLanes] = {};        // the working LFO rate as the voice left it
    alignas(32) float tracking[maxVoiceLanes] = {};       // in: oscillator 1's frequency; then key tracking in octaves
    alignas(32) float cutoff[maxVoiceLanes] = {};
    BiquadCoefficientLanes lowPass, highPass;
};

struct VoiceLanes
{
    SoundingVoices sounding;
    OscillatorLanes oscillators[3];
    FilterLanes filters;
    alignas(32) float noise[maxVoiceLanes] = {};
    alignas(32) float envelope[maxVoiceLanes] = {};
};

struct SampleInputs;

// Oscillators 3, 2 and 1 of the sounding voices, after each one's voice has run
// prepareOscillators (Oscillator.cpp).
void renderOscillatorLanes(VoiceLanes& lanes, const SampleInputs& in, const float* waveTable) noexcept;

// The filters of the sounding voices, in place on FilterLanes::signal, after each one's voice
// has run prepareFilters: the key tracking term first, then the low-pass (one or two stages)
// and the high-pass (Filter.cpp).
void trackingLanes(FilterLanes& filters, const SampleInputs& in, const SoundingVoices& sounding) noexcept;
void lowPassLanes(FilterLanes& filters, const SampleInputs& in, const SoundingVoices& sounding) noexcept;
void highPassLanes(FilterLanes& filters, const SampleInputs& in, const SoundingVoices& sounding) noexcept;

} // namespace kestavon
