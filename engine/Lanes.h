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
// The lanes are where the oscillators' phases and the filters' state of every voice live,
// sounding or not, one voice to a lane (OscillatorLanes, FilterLanes, VoiceLanes). The loops run
// over a width fixed at compile time (LaneShape) that the number of lanes in use sets
// (laneWidthFor), 1, 4, 8 or 16, so that their cost follows the voices that sound. To keep that
// width small, the sounding voices render in the first lanes: when the voices that sound change,
// the engine brings their state there (placeInFirstLanes), exchanging it with the state those
// lanes held, and there it stays while they sound. Lanes inside the width whose voices do not
// sound are computed too, from what they hold, but keep their state, and their results are
// never read. Nothing those lanes compute reaches memory outside the lane arrays, every table
// read they make stays inside the wave-table set (table notes are always clamped when stored),
// and calls into the maths library (powf) are made for the sounding lanes only. Lane arrays
// start on 32-byte boundaries, the width of the AVX2 build's vectors.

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
 #define KESTAVON_ALWAYS_INLINE_LAMBDA
#else
 #define KESTAVON_ALWAYS_INLINE inline __attribute__((always_inline))
 #define KESTAVON_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#endif

namespace kestavon
{

constexpr int maxVoiceLanes = 16;

using LaneFloats = float[maxVoiceLanes];
using LaneInts = int32_t[maxVoiceLanes];

// The width the lane loops run at when the lanes in use reach up to, not including, `lanes`:
// the one place where the rendering strategy changes with the number of sounding voices. One
// voice runs the loops at width 1: the plain per-voice path, scalar code with one table read per
// read position. Two to four voices run them at four, five to eight at eight, more at sixteen.
// Counted with callgrind through processBlock (bench/, the simple and the worst-case patch): one
// voice costs 22 to 28 % less at width 1 than alone at width 4 (and less still than at width
// 2); two voices cost about 3 % less at four than at two; three and four voices 9 to 16 % less
// at four than at eight.
constexpr int laneWidthFor(int lanes) noexcept
{
    return lanes <= 1 ? 1 : (lanes <= 4 ? 4 : (lanes <= 8 ? 8 : maxVoiceLanes));
}

// laneWidthFor(lane + 1) for every lane: the width that holds it.
struct LaneWidths
{
    int8_t holding[maxVoiceLanes] = {};

    constexpr LaneWidths() noexcept
    {
        for (int l = 0; l < maxVoiceLanes; ++l)
            holding[l] = static_cast<int8_t>(laneWidthFor(l + 1));
    }
};
inline constexpr LaneWidths laneWidths {};

// The lanes the loops of one sample run for, and their width. As the engine renders, lane k
// holds the k-th sounding voice (placeInFirstLanes); a single voice's stage rendered on its own
// runs in the lane that holds the voice.
struct SoundingVoices
{
    int32_t voice[maxVoiceLanes] = {}; // the lanes in use, in voice order
    int32_t count = 0;
    int32_t width = 1; // laneWidthFor the highest lane in use
    alignas(32) int32_t live[maxVoiceLanes] = {}; // all bits set in a lane in use, else 0

    void clear() noexcept
    {
        for (auto& l : live)
            l = 0;
        count = 0;
        width = 1;
    }

    // Lanes are added in increasing order.
    void add(int lane) noexcept
    {
        voice[count++] = lane;
        live[lane] = -1;
        width = laneWidths.holding[lane];
    }

    // The first `lanes` lanes, as the engine renders its sounding voices (placeInFirstLanes).
    void setFirstLanes(int lanes) noexcept
    {
        count = lanes;
        width = laneWidthFor(lanes);
        for (int l = 0; l < maxVoiceLanes; ++l)
        {
            voice[l] = l;
            live[l] = l < lanes ? -1 : 0;
        }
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

// Calls run with the shape of `lanes` lanes, every one of them sounding or not.
template <int lanes, typename Run>
KESTAVON_ALWAYS_INLINE void withFullness(bool full, Run& run) noexcept
{
    if (full)
        run(LaneShape<lanes, true> {});
    else
        run(LaneShape<lanes, false> {});
}

// Calls run with the LaneShape of these lanes. A lambda given here is a function of its own:
// where it must be built with its caller's instruction set (a target_clones caller), give it
// KESTAVON_ALWAYS_INLINE_LAMBDA.
template <typename Run>
KESTAVON_ALWAYS_INLINE void withLaneShape(const SoundingVoices& sounding, Run&& run) noexcept
{
    const bool full = sounding.count == sounding.width;
    switch (sounding.width)
    {
        case 1:
            run(LaneShape<1, true> {});
            break;
        case 4:
            withFullness<4>(full, run);
            break;
        case 8:
            withFullness<8>(full, run);
            break;
        default:
            withFullness<maxVoiceLanes>(full, run);
            break;
    }
}

// Exchanges what two lanes hold in one lane array.
template <typename T>
inline void swapLanes(T (&lanes)[maxVoiceLanes], int a, int b) noexcept
{
    const T held = lanes[a];
    lanes[a] = lanes[b];
    lanes[b] = held;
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
