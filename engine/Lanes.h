#pragma once

// How the voices of one sample render side by side.
//
// Rendering a sample runs in two kinds of steps. What draws random numbers or changes
// engine-wide state (LFO, glide, drift, noise, envelopes) runs voice after voice, in voice
// order: the voice step. The arithmetic that only touches one voice's own state (oscillator
// phases and table reads, the filters) then runs as loops over lanes, one lane per voice, which
// the compiler turns into vector code: the lane loops. Each lane computes exactly the
// operations, in exactly the order, that the voice would compute on its own (VoiceReference.h
// writes them out for one voice), so nothing about the sound depends on how many voices sound
// or where.
//
// Lane v is voice v. The lanes are where the oscillators' phases and the filters' histories of
// every voice live, sounding or not (OscillatorLanes, FilterLanes). The loops run over whole
// vectors of eight or sixteen lanes (eight while no voice above the eighth sounds): the lanes of
// voices that do not sound are computed too, from what they hold, but keep their state, and
// their results are never read. Nothing those lanes compute reaches memory outside the lane
// arrays, every table read they make stays inside the wave-table set (table notes are always
// clamped when stored), and calls into the maths library (powf) are made for the sounding lanes
// only. Lane arrays start on 32-byte boundaries, the width of the AVX2 build's vectors.

#include <cstdint>
#include <cstring>

// The oscillators' lane loops (KESTAVON_LANE_LOOPS) are built twice where the toolchain can
// choose between builds when the program loads: for the base instruction set and for AVX2, which
// handles eight lanes per instruction. Both builds compute every lane with the same IEEE single
// and double operations in the same order (the engine is compiled without contraction into
// fused multiply-adds), so the sound does not depend on the processor. (The filters' loops
// measured no faster built for AVX2 with every voice sounding, and slower with few.)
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

// The steps of the lane loops are small and called from one place each; some compilers will
// not inline them on their own once the loops grow.
#if defined(_MSC_VER)
 #define KESTAVON_ALWAYS_INLINE __forceinline
#else
 #define KESTAVON_ALWAYS_INLINE inline __attribute__((always_inline))
#endif

namespace kestavon
{

constexpr int maxVoiceLanes = 16;
constexpr int vectorLanes = 8;

using LaneFloats = float[maxVoiceLanes];
using LaneInts = int32_t[maxVoiceLanes];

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

// The shape of one sample's lane loops, fixed at compile time so that each loop compiles to
// straight vector code: the lanes they run over, and whether every one of those lanes' voices
// sounds (then no lane has state to keep).
template <int laneCount, bool everyLaneSounds>
struct LaneShape
{
    static constexpr int lanes = laneCount;
    static constexpr bool full = everyLaneSounds;
};

// Calls run with the LaneShape of this sample's sounding voices.
template <typename Run>
KESTAVON_ALWAYS_INLINE void withLaneShape(const SoundingVoices& sounding, Run&& run) noexcept
{
    const bool full = sounding.count == sounding.width;
    if (sounding.width == vectorLanes)
    {
        if (full)
            run(LaneShape<vectorLanes, true> {});
        else
            run(LaneShape<vectorLanes, false> {});
    }
    else
    {
        if (full)
            run(LaneShape<maxVoiceLanes, true> {});
        else
            run(LaneShape<maxVoiceLanes, false> {});
    }
}

// What a lane's state becomes: next in the lane of a sounding voice, else what it held. A bit
// mask rather than a pick, so that the compiler keeps one plain store, which it turns into
// vector code (a pick between a new value and the stored one becomes a conditional store,
// which it cannot).
template <typename Shape>
inline float laneState(float next, float held, int32_t live) noexcept
{
    if constexpr (Shape::full)
        return next;
    uint32_t n, h;
    std::memcpy(&n, &next, sizeof n);
    std::memcpy(&h, &held, sizeof h);
    const uint32_t mask = static_cast<uint32_t>(live);
    const uint32_t kept = (n & mask) | (h & ~mask);
    float result;
    std::memcpy(&result, &kept, sizeof result);
    return result;
}

} // namespace kestavon
