#include "Noise.h"

#include "SynthEngine.h"

namespace kestavon
{

void prepareNoiseInputs(NoiseInputs& in, const SynthEngine& engine) noexcept
{
    const float* stored = engine.snapshot;
    in.level = stored[param::NOISE];
    in.frequency = stored[param::NOISE_FREQ];
    in.step = noiseHoldStep(in.frequency, engine.sampleRate());
    in.type = static_cast<int>(stored[param::NOISE_TYPE]);
}

float renderNoise(SynthVoice& voice) noexcept
{
    auto& e = *voice.parentEngine;
    e.refreshSnapshot();
    NoiseInputs in;
    in.type = static_cast<int>(e.snapshot[param::NOISE_TYPE]);
    in.frequency = e.workingNoiseFreq;
    in.step = noiseHoldStep(in.frequency, e.sampleRate());
    return renderNoise(voice, in);
}

float renderNoise(SynthVoice& voice, const NoiseInputs& in) noexcept
{
    auto& e = *voice.parentEngine;
    NoiseVoice& noise = voice.noise;
    // Every voice but the first of a sample finds the working copy at this sample's value.
    noise.phase += e.workingNoiseFreq == in.frequency ? in.step : noiseHoldStep(e.workingNoiseFreq, e.sampleRate());
    if (noise.phase >= 1.0f)
    {
        noise.phase -= 1.0f;
        // Above the sample rate the hold rate gives one draw per sample; the excess carried
        // over is capped at one draw so that it cannot pile up and keep drawing every sample
        // long after the rate comes back down (a higher sample rate, a lower NOISE_FREQ).
        if (noise.phase > 1.0f)
            noise.phase = 1.0f;

        const float white = e.whiteNoiseSample();
        const int type = in.type;
        if (type == 0)
            noise.held = white;
        else if (type == 1)
            noise.held = pinkNoiseStep(noise.pinkState, white);
    }
    return e.workingNoise * noise.held * 0.1f;
}

} // namespace kestavon
