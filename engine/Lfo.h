#pragma once

// The LFO of every voice: eight shapes, a start delay, a random wander of its rate and tempo
// lock. All voices share one working rate (the engine's lfoRate), which a voice's step may
// change for the voices after it: rate 0 stops the LFO at its next zero crossing.

#include <cstdint>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

// Stored LFO_1 values.
enum LfoShape : int
{
    lfoTriangle = 0,
    lfoRampUp = 1,
    lfoRampUpOnce = 2, // releases the note when the ramp completes
    lfoRampDown = 3,
    lfoRampDownOnce = 4, // releases the note when the ramp completes
    lfoSquare = 5,
    lfoSine = 6,
    lfoRandom = 7, // sample and hold, one value per cycle, also moves the voice's pan
};

// One LFO cycle in radians, as the phase wraps it.
constexpr double lfoFullCycle = 6.28318530718;

// The one-shot ramps cut the release short: their note ends when the ramp does.
inline bool isOneShotLfoShape(float storedShape) noexcept
{
    const int shape = static_cast<int>(storedShape);
    return shape == lfoRampUpOnce || shape == lfoRampDownOnce;
}

// LFO rate in Hz locked to the host tempo: beatsPerSecond x 2^(division - 7) x the factor of
// the lock mode (1 straight, 2 dotted = x1.5, 3 triplet = x2/3), held within the free rate's
// range (0 to 880 Hz). Division 0 to 13 runs from one cycle per 128 beats to 64 cycles per beat.
float tempoLockedLfoRate(float beatsPerSecond, float storedDivision, float storedLockMode) noexcept;

// The LFO's part of a voice record.
struct LfoVoice
{
    float delayCounter = 0;   // samples left of the start delay
    float phase = 0;          // radians, for the square and sine shapes
    float output = 0;         // this sample's output, as the oscillators and filters read it
    float value = 0;          // the shape's value, before the stop and the start delay
    float previousOutput = 0; // for the stop at a zero crossing
    int32_t triangleRising = 0;
    int32_t oneShotDone = 0;  // a one-shot ramp has run its course
    // The random wander of the rate: its speed, offset in Hz, and direction (1 rising).
    float driftSpeed = 0, driftOffset = 0;
    int32_t driftRising = 0;
};

// What the LFOs of every voice read in one sample, worked out once before the voices render.
struct LfoInputs
{
    double cycleStep = 0;     // one cycle / sampleRate
    int32_t shape = 0;        // LFO_1 truncated
    float driftAmount = 0;    // LFO_4
    bool tempoLocked = false; // a finite tempo-locked rate replaces the setting
    float lockedRate = 0;
};

// ---- each sample (audio thread) ----

// The inputs of the sample from the engine's plain copy of the stored values and the tempo.
void prepareLfoInputs(LfoInputs& in, const SynthEngine& engine) noexcept;

// The voice step, first of all: advances the voice's LFO by one sample and sets its output.
// May release the voice (the one-shot ramps), draw a new pan position (the random shape) and
// change the engine's working LFO rate.
void renderLfo(SynthVoice& voice, const LfoInputs& in) noexcept;

// ---- note starts and releases (audio thread) ----

// Clears the one-shot mark; for the one-shot ramps also restarts the LFO cycle.
void resetVoiceLfo(SynthVoice& voice) noexcept;

// ---- one voice's LFO on its own ----
// Each works out its inputs from the stored values as they are now.
void renderLfo(SynthVoice& voice) noexcept;
// Advances the random wander of the rate; returns the offset in Hz.
float lfoDriftStep(SynthVoice& voice) noexcept;

} // namespace kestavon
