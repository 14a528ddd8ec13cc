#include "Noise.h"

#include "SampleInputs.h"
#include "SynthEngine.h"

namespace kestavon
{

float SynthVoice::renderNoise() noexcept
{
    auto& e = *parentEngine;
    e.refreshSnapshot();
    SampleInputs in;
    in.noiseType = static_cast<int>(e.snapshot[param::NOISE_TYPE]);
    in.noiseFrequency = e.workingNoiseFreq;
    in.noiseStep = noiseHoldStep(in.noiseFrequency, e.sampleRate());
    return renderNoise(in);
}

float SynthVoice::renderNoise(const SampleInputs& in) noexcept
{
    auto& e = *parentEngine;
    // Every voice but the first of a sample finds the working copy at this sample's value.
    noisePhase += e.workingNoiseFreq == in.noiseFrequency ? in.noiseStep : noiseHoldStep(e.workingNoiseFreq, e.sampleRate());
    if (noisePhase >= 1.0f)
    {
        noisePhase -= 1.0f;
        // Above the sample rate the hold rate gives one draw per sample; the excess carried
        // over is capped at one draw so that it cannot pile up and keep drawing every sample
        // long after the rate comes back down (a higher sample rate, a lower NOISE_FREQ).
        if (noisePhase > 1.0f)
            noisePhase = 1.0f;

        const float white = e.whiteNoiseSample();
        const int type = in.noiseType;
        if (type == 0)
            noiseHeld = white;
        else if (type == 1)
            noiseHeld = pinkNoiseStep(pinkState, white);
    }
    return e.workingNoise * noiseHeld * 0.1f;
}

} // namespace kestavon
