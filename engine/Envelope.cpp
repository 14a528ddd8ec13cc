#include "Envelope.h"

#include "FastMath.h"
#include "Lfo.h"
#include "SampleInputs.h"
#include "SynthEngine.h"

#include <algorithm>

namespace kestavon
{

namespace
{
// Both fades shrink the level by a fixed fraction per sample; 999.99994 is 1 / 0.001 in
// single precision.
constexpr float stealFadeRate = 200.0f;
constexpr float fastFadeRate = 999.99994f;

// Moves a sustaining level toward a (possibly changed) sustain level without overshoot.
float followSustain(float level, float sustain, float step) noexcept
{
    if (level > sustain)
        return std::max(level - step, sustain);
    if (level < sustain)
        return std::min(level + step, sustain);
    return level;
}

// Attack and hold run alike in both envelopes: a linear rise from the current level to 1,
// then a hold unless the hold time is at its minimum.
inline void attackOrHold(const SampleInputs::Envelope& in, int32_t& state, float& level, float& holdCounter) noexcept
{
    if (state == Attack)
    {
        level += in.attackStep;
        if (level >= 1.0f)
        {
            level = 1.0f;
            state = in.skipHold ? Decay : Hold;
        }
        return;
    }
    holdCounter += in.holdStep;
    if (holdCounter >= 1.0f)
    {
        holdCounter = 0.0f;
        state = Decay;
    }
}

void prepareEnvelope(SampleInputs::Envelope& in, const SynthEngine& engine, int attack, int hold, int decay,
                     int sustain, int release, int loop) noexcept
{
    const float* stored = engine.snapshot;
    const float sr = engine.sampleRate();
    const auto time = [stored](int index) { return std::max(stored[index], minimumEnvelopeTime); };
    in.sustain = stored[sustain] * 0.01f;
    in.attackStep = 1.0f / (time(attack) * sr);
    in.holdStep = 1.0f / (time(hold) * sr);
    in.skipHold = stored[hold] <= minimumEnvelopeTime;
    in.loop = stored[loop] == 1.0f;
    in.sustainStep = (1.0f - in.sustain) / (time(decay) * sr);
    in.releaseLength = time(release) * sr;
}

// The envelope inputs for an envelope stepped on its own, from the stored values as they are now.
SampleInputs currentEnvelopeInputs(SynthEngine& engine) noexcept
{
    engine.refreshSnapshot();
    SampleInputs in;
    prepareEnvelopeInputs(in, engine);
    return in;
}

// The amplitude envelope's end is the voice's end: it becomes free for the next note.
void endVoice(SynthVoice& voice) noexcept
{
    voice.ampState = Off;
    voice.ampLevel = 0.0f;
    voice.resetVoiceLfo();
}
} // namespace

float expCoefficient(float lengthInSamples, float targetRatio) noexcept
{
    if (!(lengthInSamples > 0.0f))
        return 0.0f;
    const float q = (targetRatio + 1.0f) / targetRatio;
    const float c = -fastLn(q) / lengthInSamples;
    return static_cast<float>(cubicExp(c));
}

void SynthVoice::setupEnvelopeCoefficients(float ratio) noexcept
{
    const SynthEngine& engine = *parentEngine;
    const float r = std::max(ratio, 1e-9f);
    decayCoefficient = expCoefficient(engine.sampleRate() * engine.stored(param::ENV1_2) * 1.25f, r);
    releaseCoefficient = expCoefficient(engine.sampleRate() * engine.stored(param::ENV1_4) * 1.25f, r);
    decayBase = (engine.stored(param::ENV1_3) * 0.01f - r) * (1.0f - decayCoefficient);
    releaseBase = (releaseCoefficient - 1.0f) * r;
}

void prepareEnvelopeInputs(SampleInputs& in, const SynthEngine& engine) noexcept
{
    prepareEnvelope(in.amp, engine, param::ENV1_1, param::ENV1_5, param::ENV1_2, param::ENV1_3, param::ENV1_4,
                    param::ENV1LOOP);
    prepareEnvelope(in.filterEnvelope, engine, param::ENV2_1, param::ENV2_5, param::ENV2_2, param::ENV2_3,
                    param::ENV2_4, param::ENV2LOOP);
    in.stealFadeStep = stealFadeRate / engine.sampleRate();
    in.fastFadeStep = fastFadeRate / engine.sampleRate();
    in.oneShotLfo = isOneShotLfoShape(engine.snapshot[param::LFO_1]);
}

float SynthVoice::ampEnvelope() noexcept
{
    return ampEnvelope(currentEnvelopeInputs(*parentEngine));
}

float SynthVoice::filterEnvelope() noexcept
{
    return filterEnvelope(currentEnvelopeInputs(*parentEngine));
}

float SynthVoice::ampEnvelope(const SampleInputs& inputs) noexcept
{
    const auto& in = inputs.amp;
    const float sustain = in.sustain;

    switch (ampState)
    {
        case Attack:
        case Hold:
            attackOrHold(in, ampState, ampLevel, ampHoldCounter);
            break;

        case Decay:
            ampLevel = decayCoefficient * ampLevel + decayBase;
            if (ampLevel <= sustain)
            {
                if (in.loop)
                {
                    ampLevel = sustain;
                    ampState = Attack;
                }
                else
                {
                    ampState = Sustain;
                }
                // Silence as the held level: the voice is done even when looping.
                if (sustain < 1e-6f)
                    endVoice(*this);
            }
            break;

        case Sustain:
            ampLevel = followSustain(ampLevel, sustain, in.sustainStep);
            break;

        case Release:
            // The one-shot LFO ramps end the note the moment they release it.
            if (inputs.oneShotLfo)
            {
                endVoice(*this);
                break;
            }
            ampLevel = releaseCoefficient * ampLevel + releaseBase;
            if (ampLevel <= 0.0f)
                endVoice(*this);
            break;

        case StealFade:
            ampLevel -= inputs.stealFadeStep * ampLevel;
            if (ampLevel <= 0.001f)
            {
                ampState = Attack;
                ampLevel = 0.0f;
            }
            break;

        case KillFade:
            ampLevel -= inputs.fastFadeStep * ampLevel;
            if (ampLevel <= 0.001f)
                endVoice(*this);
            break;

        default:
            ampLevel = 0.0f;
            break;
    }
    return ampLevel;
}

float SynthVoice::filterEnvelope(const SampleInputs& inputs) noexcept
{
    const auto& in = inputs.filterEnvelope;
    const float sustain = in.sustain;

    switch (filterState)
    {
        case Attack:
        case Hold:
            attackOrHold(in, filterState, filterLevel, filterHoldCounter);
            break;

        case Decay:
            filterLevel -= in.sustainStep;
            if (filterLevel <= sustain)
            {
                if (in.loop)
                {
                    filterLevel = sustain;
                    filterState = Attack;
                }
                else
                {
                    filterState = Sustain;
                }
            }
            break;

        case Sustain:
            filterLevel = followSustain(filterLevel, sustain, in.sustainStep);
            break;

        case Release:
            if (inputs.oneShotLfo)
            {
                filterState = Off;
                filterLevel = 0.0f;
                break;
            }
            filterLevel -= filterReleaseStart / in.releaseLength;
            if (filterLevel <= 0.01f)
            {
                filterLevel = 0.0f;
                filterState = Off;
            }
            break;

        case StealFade:
            filterLevel -= inputs.fastFadeStep * filterLevel;
            if (filterLevel <= 0.01f)
            {
                filterState = Attack;
                filterLevel = 0.0f;
            }
            break;

        case KillFade:
            filterLevel -= inputs.fastFadeStep * filterLevel;
            if (filterLevel <= 0.001f)
            {
                filterLevel = 0.0f;
                filterState = Off;
            }
            break;

        default:
            filterLevel = 0.0f;
            break;
    }
    return filterLevel;
}

} // namespace kestavon
