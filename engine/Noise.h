#pragma once

// The noise of every voice: white or pink, held for a while between draws (sample and hold at
// the NOISE_FREQ rate), drawn from the engine's random generator.

#include <cstdint>

namespace kestavon
{
class SynthEngine;
struct SynthVoice;

// How far one sample moves the sample-and-hold accumulator, in draws, for a NOISE_FREQ value:
// 20 Hz at 0 up to 20 kHz at 127.
inline float noiseHoldStep(float noiseFrequency, float sampleRate) noexcept
{
    return (noiseFrequency * 157.32283f + 20.0f) / sampleRate;
}

// One step of the refined seven-term pink filter, run once per drawn white value (so at the
// noise hold rate, not the audio rate). state holds b0..b6; b6 enters the output with its
// value from the previous step.
inline float pinkNoiseStep(float (&state)[7], float white) noexcept
{
    state[0] = 0.99886f * state[0] + 0.0555179f * white;
    state[1] = 0.99332f * state[1] + 0.0750759f * white;
    state[2] = 0.969f * state[2] + 0.153852f * white;
    state[3] = 0.8665f * state[3] + 0.3104856f * white;
    state[4] = 0.55f * state[4] + 0.5329522f * white;
    state[5] = -0.7616f * state[5] - 0.016898f * white;
    const float out = (state[0] + state[1] + state[2] + state[3] + state[4] + state[5] + state[6] + 0.5362f * white) * 0.13f;
    state[6] = 0.115926f * white;
    return out;
}

// The noise's part of a voice record.
struct NoiseVoice
{
    float pinkState[7] = {}; // pink filter b0..b6
    float phase = 0;         // sample-and-hold accumulator, in draws
    float held = 0;          // the value held since the last draw
};

// What the noise of every voice reads in one sample: the stored values its working copies
// follow, and the hold step and type.
struct NoiseInputs
{
    float level = 0;     // NOISE
    float frequency = 0; // NOISE_FREQ
    float step = 0;      // the hold step for frequency
    int32_t type = 0;    // NOISE_TYPE truncated: 0 white, 1 pink
};

// ---- each sample (audio thread) ----

// The inputs of the sample from the engine's plain copy of the stored values.
void prepareNoiseInputs(NoiseInputs& in, const SynthEngine& engine) noexcept;

// The voice step, after the oscillators: the voice's noise sample, at the level and hold rate
// of the engine's working copies (workingNoise, workingNoiseFreq), drawing from the engine's
// generator at the hold rate.
float renderNoise(SynthVoice& voice, const NoiseInputs& in) noexcept;

// ---- one voice's noise on its own ----
// Works out its inputs from the stored type and the working copies as they are now.
float renderNoise(SynthVoice& voice) noexcept;

} // namespace kestavon
