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
