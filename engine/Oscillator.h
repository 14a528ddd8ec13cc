#pragma once

#include <cstdint>

namespace kestavon
{

// One slow random walk of an oscillator's pitch ("Vintage"). It ramps between plus and minus
// a bound at a rate it draws afresh at each turn; the bound follows the Vintage amount and the
// oscillator's semitone width, so it is re-read at every step.
struct DriftGenerator
{
    float rate = 0;        // Hz per second
    float value = 0;       // current pitch offset in Hz
    int32_t direction = 0; // 1 rising, 0 falling
};

namespace oscillator
{
// Wave-table layout: 257 tables of 4097 floats; sample 4096 repeats sample 0.
constexpr int tableLength = 4096;
constexpr int tableMask = tableLength - 1;
constexpr int triangleTables = 0; // + note
constexpr int sawTables = 128;    // + note
constexpr int sineTable = 256;
constexpr int highestNote = 126;  // note look-ups and table choice stop here

// The shape knob's five segments (sine, triangle, reversed saw, square, narrow pulse) and what
// each one mixes. Positions and widths are in table samples.
constexpr float shapeKnobToSegments = 0.04f;     // 0 .. 100 onto 0 .. 4
constexpr float sineLevel = 1.6634127f;          // the sine's level where the first segment starts
constexpr float halfCycle = 2048.0f;             // the square's pulse width
constexpr float narrowPulseWidth = 307.2f;       // the narrowest pulse, 7.5 % of the cycle
constexpr float squareToNarrowPulse = 1740.8f;   // halfCycle - narrowPulseWidth, crossed by the fourth segment
constexpr float pulseLevelStep = 0.85f;          // keeps the pulse's upper level where the square's is

// The phase knob (OSCn_5, degrees) and the LFO's phase destination (LFODEST_4, percent of a
// cycle) in table samples.
constexpr float tableSamplesPerDegree = 11.377778f; // 4096 / 360
constexpr float tableSamplesPerPercent = 40.96f;    // 4096 / 100

constexpr float fmDepth = 50.0f;    // table samples per sample for a unit of oscillator 3's output
constexpr float outputScale = 0.1f; // with the mix level (0 .. 10): full mix passes the sample as it is

// The unison partners' detune as shares of the semitone: partner A down, partner B up.
struct UnisonDetune
{
    float down, up;
};
constexpr UnisonDetune unisonDetune[3] = {
    { 0.11002313f, 0.10745242f },   // oscillator 1
    { 0.06288439f, 0.06216538f },   // oscillator 2
    { 0.019523559f, 0.019912209f }, // oscillator 3
};

// Hard sync wraps oscillator 1 at the length of oscillator 2's cycle only while oscillator 2
// moves forward by more than this (table samples per sample), and only while that length
// stays positive and below the point where a float phase no longer resolves whole table
// samples. Outside those bounds (deep LFO or downward bend stopping or reversing oscillator 2,
// oscillator 1 running backwards under FM) the oscillator runs unsynced rather than stall.
constexpr float minimumSyncIncrement = 1.0e-3f;
constexpr float maximumSyncPeriod = 16777216.0f;

// Brings any phase (also NaN or infinite) back into [0, period); the slow path of advancePhase.
float wrapPhase(float phase, float period) noexcept;

// Moves a phase by inc and keeps it inside [0, period). The single conditional step is the
// normal path; the rest only catches a period that shrank under it or a phase that ran
// backwards (a negative increment from FM or LFO pitch), which would otherwise run away.
inline float advancePhase(float phase, float inc, float period) noexcept
{
    phase += inc;
    if (phase >= period)
        phase -= period;
    else if (phase < 0.0f)
        phase += period;
    if (phase >= 0.0f && phase < period)
        return phase;
    return wrapPhase(phase, period);
}
} // namespace oscillator

} // namespace kestavon
