#include "SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace kestavon
{

namespace
{
// Moves value toward target by at most step, never past it.
inline void moveToward(float& value, float target, float step) noexcept
{
    if (value < target)
        value = std::min(value + step, target);
    else if (value > target)
        value = std::max(value - step, target);
}

// Silences denormal-small values and runaway ones (feedback gone wild) as well as NaN.
inline float guardOutput(float x) noexcept
{
    const double magnitude = std::abs(static_cast<double>(x));
    return magnitude > 1e-15 && magnitude < 999999986991104.0 ? x : 0.0f;
}
} // namespace

void SynthEngine::renderSample() noexcept
{
    applyPendingRequests();

    // This sample uses the gain of the previous one; a Volume change reaches the next sample.
    const float gain = outputGain;
    outputLeft = outputRight = voiceSum = 0;

    bool sounded = false;
    for (int i = 0; i < activeVoiceLimit; ++i)
    {
        if (voices[i].ampState > Off)
        {
            voices[i].renderVoice(outputLeft, outputRight, voiceSum);
            sounded = true;
        }
    }

    const param::Index oscShape[3] = { param::OSC1_1, param::OSC2_1, param::OSC3_1 };
    const param::Index oscUnison[3] = { param::OSC1_2, param::OSC2_2, param::OSC3_2 };
    const param::Index oscPhase[3] = { param::OSC1_5, param::OSC2_5, param::OSC3_5 };

    if (sounded)
    {
        moveToward(smoothedPitchBend, pitchBend, 0.0001f);
        moveToward(smoothedChannelPressure, channelPressure, 0.01f);
        moveToward(smoothedVolume, stored(param::OUTPUT_2), 0.01f);
        if (smoothedVolume != outputGainVolume)
        {
            const float newGain = std::pow(10.0f, smoothedVolume * 0.3f - 6.0f);
            outputGain = newGain > 1e-6f ? newGain : 0.0f;
            outputGainVolume = smoothedVolume;
        }
        moveToward(smoothedLfoDestShape, stored(param::LFODEST_3), 0.05f);
        for (int k = 0; k < 3; ++k)
        {
            moveToward(smoothedOsc[k].unison, stored(oscUnison[k]), 0.01f);
            moveToward(smoothedOsc[k].shape, stored(oscShape[k]), 0.01f);
            moveToward(smoothedOsc[k].phase, stored(oscPhase[k]), 0.01f);
        }
        moveToward(smoothedDelayTime, stored(param::DELAY_1), 0.1f);
        moveToward(smoothedLowPassCutoff, stored(param::FILTER_1), 3.0f);
        moveToward(smoothedHighPassCutoff, stored(param::FILTER_2), 3.0f);
    }
    else
    {
        // Nothing to click: jump. The phases keep their values, and the gain follows the
        // jumped Volume when a voice sounds again.
        smoothedChannelPressure = channelPressure;
        smoothedVolume = stored(param::OUTPUT_2);
        smoothedLfoDestShape = stored(param::LFODEST_3);
        for (int k = 0; k < 3; ++k)
        {
            smoothedOsc[k].shape = stored(oscShape[k]);
            smoothedOsc[k].unison = stored(oscUnison[k]);
        }
        smoothedDelayTime = stored(param::DELAY_1);
        smoothedLowPassCutoff = stored(param::FILTER_1);
        smoothedHighPassCutoff = stored(param::FILTER_2);
        smoothedPitchBend = pitchBend;
    }

    captureScopeSample(voiceSum);
    processDelay(outputLeft, outputRight, smoothedDelayTime, stored(param::DELAY_2), stored(param::DELAY_3));

    const float mid = (outputLeft + outputRight) * 0.5f;
    const float side = (outputLeft - outputRight) * stored(param::DELAY_4) * 0.01f;
    outputRight = guardOutput((mid - side) * gain);
    outputLeft = guardOutput((mid + side) * gain);
}

void SynthVoice::renderVoice(float& left, float& right, float& sum) noexcept
{
    if (ampState <= Off)
        return;

    auto& engine = *parentEngine;
    const float sampleRate = engine.sampleRate;

    const float aftertouchGain = engine.stored(param::AFTERTOUCH_1) != 0.0f
                                     ? 1.0f
                                     : engine.smoothedChannelPressure * 0.0001f * engine.stored(param::AFTERTOUCH_2);
    engine.effectiveModAmount = std::min(engine.modWheel + engine.stored(param::MOD_AMOUNT), 100.0f);

    renderLfo();

    const float o3 = renderOscillator3();
    const float o2 = renderOscillator2();
    const float o1 = renderOscillator1();
    const float ring = engine.stored(param::RING_MOD) * 0.01f;
    const float pair = ring > 0.0f ? (o2 * ring + (1.0f - ring)) * o1 : o2 + o1;

    const float noise = renderNoise();

    filterEnvelopeValue = filterEnvelope();
    const float envelope = ampEnvelope();

    const float gainStep = 1440.0f / sampleRate;
    moveToward(velocityGain, velocityGainTarget, gainStep);

    engine.workingMix1 = engine.stored(param::MIX_1);
    engine.workingMix2 = engine.stored(param::MIX_2);
    engine.workingMix3 = engine.stored(param::MIX_4);
    engine.workingNoise = engine.stored(param::NOISE);
    engine.workingNoiseFreq = engine.stored(param::NOISE_FREQ);

    float x = lowPassFilter((noise + pair) + o3) * envelope;
    // The amplitude envelope scales the voice again after the high-pass: part of its sound.
    if (engine.stored(param::HP_SWITCH) == 1.0f)
        x = highPassFilter(x) * envelope;

    if (engine.stored(param::PAN) <= 0.5f)
    {
        leftGain = rightGain = leftGainTarget = rightGainTarget = centreGain;
    }
    else
    {
        moveToward(leftGain, leftGainTarget, gainStep);
        moveToward(rightGain, rightGainTarget, gainStep);
    }

    const float s = aftertouchGain * velocityGain * x;
    left += s * leftGain;
    right += s * rightGain;
    sum += s;
}

} // namespace kestavon
