#pragma once

// The per-voice LFO. Its stepping functions are SynthVoice members (renderLfo,
// lfoDriftStep; see SynthVoice.h); this header holds the shapes and the tempo-lock rates.

namespace kestavon
{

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
// the lock mode (1 straight, 2 dotted = x1.5, 3 triplet = x2/3). Division 0 to 13 runs from
// one cycle per 128 beats to 64 cycles per beat.
float tempoLockedLfoRate(float beatsPerSecond, float storedDivision, float storedLockMode) noexcept;

} // namespace kestavon
