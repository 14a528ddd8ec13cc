#pragma once

namespace kestavon
{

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

} // namespace kestavon
