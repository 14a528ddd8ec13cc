#pragma once

// The two per-voice envelopes. The stepping functions are SynthVoice members
// (ampEnvelope, filterEnvelope, setupEnvelopeCoefficients; see SynthVoice.h); this header
// holds what they share with the rest of the engine.

namespace kestavon
{

// Ratio of the exponential amplitude segments: decay aims at sustain - 0.02 and release at
// -0.02, so each crosses its goal in a finite time instead of creeping toward it.
constexpr float envelopeTargetRatio = 0.02f;

// Shortest envelope time in seconds; also the floor applied to a stored time before it
// divides, so that an unset (zero) time can never produce an infinite step.
constexpr float minimumEnvelopeTime = 0.001f;

// Per-sample multiplier of an exponential segment that covers ln((1 + ratio) / ratio) in
// lengthInSamples samples: the fast logarithm and the cubic exponential of FastMath.h.
// 0 when the length is not above 0.
float expCoefficient(float lengthInSamples, float targetRatio) noexcept;

} // namespace kestavon
