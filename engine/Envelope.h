#pragma once

// The two envelopes of every voice: the amplitude envelope, exponential in decay and release,
// whose end is the voice's end; and the linear filter envelope. Both attack, hold, decay,
// sustain and release, may loop, and fade out fast for a stolen or reset voice.

#include <cstdint>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

// Envelope stages; a voice sounds while its amplitude stage is above Off.
enum EnvelopeState : int32_t
{
    Off = 0,
    Attack = 1,
    Hold = 2,
    Decay = 3,
    Sustain = 4,
    Release = 5,
    StealFade = 6,
    KillFade = 7,
};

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

// The amplitude envelope's part of a voice record.
struct AmpEnvelope
{
    int32_t state = Off;
    float level = 0;
    float holdCounter = 0; // share of the hold time gone
    // The exponential decay and release: level = coefficient x level + base.
    float decayCoefficient = 0, releaseCoefficient = 0, decayBase = 0, releaseBase = 0;
};

// The filter envelope's part of a voice record.
struct FilterEnvelope
{
    int32_t state = Off;
    float level = 0;
    float holdCounter = 0;  // share of the hold time gone
    float releaseStart = 0; // the level the release falls from
    float value = 0;        // this sample's level, as the filters read it
};

// What the envelopes of every voice read in one sample, worked out once before the voices
// render.
struct EnvelopeInputs
{
    struct Stages
    {
        float sustain = 0;
        float attackStep = 0, holdStep = 0;
        bool skipHold = false;   // the hold time is at its minimum
        bool loop = false;
        float sustainStep = 0;   // amplitude: sustain follow; filter: decay and sustain follow
        float releaseLength = 0; // filter only: release time in samples
    };
    Stages amp, filter;
    float stealFadeStep = 0, fastFadeStep = 0;
    bool oneShotLfo = false; // the one-shot LFO ramps end a note the moment it is released
};

// ---- each sample (audio thread) ----

// The inputs of the sample from the engine's plain copy of the stored values.
void prepareEnvelopeInputs(EnvelopeInputs& in, const SynthEngine& engine) noexcept;

// The voice step, after the oscillators and the noise: the filter envelope, then the amplitude
// envelope, each advanced by one sample; both return the level, 0 .. 1. The amplitude envelope
// ends the voice (state Off) when it finishes.
float filterEnvelope(SynthVoice& voice, const EnvelopeInputs& in) noexcept;
float ampEnvelope(SynthVoice& voice, const EnvelopeInputs& in) noexcept;

// ---- note starts and blocks (audio thread) ----

// The amplitude decay and release coefficients from the stored decay, sustain and release and
// the sample rate. Called at note starts and once per block for every sounding voice, so knob
// moves reach held notes.
void setupEnvelopeCoefficients(SynthVoice& voice, float ratio) noexcept;

// ---- one voice's envelope on its own ----
// Each works out its inputs from the stored values as they are now.
float filterEnvelope(SynthVoice& voice) noexcept;
float ampEnvelope(SynthVoice& voice) noexcept;

} // namespace kestavon
