#include "Envelope.h"

#include "FastMath.h"
#include "Lfo.h"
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

float storedTime(const SynthEngine& engine, int index) noexcept
{
    return std::max(engine.stored(index), minimumEnvelopeTime);
}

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
void attackOrHold(const SynthEngine& engine, int32_t& state, float& level, float& holdCounter, int attackIndex,
                  int holdIndex) noexcept
{
    if (state == Attack)
    {
        level += 1.0f / (storedTime(engine, attackIndex) * engine.sampleRate);
        if (level >= 1.0f)
        {
            level = 1.0f;
            state = engine.stored(holdIndex) <= minimumEnvelopeTime ? Decay : Hold;
        }
        return;
    }
    holdCounter += 1.0f / (storedTime(engine, holdIndex) * engine.sampleRate);
    if (holdCounter >= 1.0f)
    {
        holdCounter = 0.0f;
        state = Decay;
    }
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
    decayCoefficient = expCoefficient(engine.sampleRate * engine.stored(param::ENV1_2) * 1.25f, r);
    releaseCoefficient = expCoefficient(engine.sampleRate * engine.stored(param::ENV1_4) * 1.25f, r);
    decayBase = (engine.stored(param::ENV1_3) * 0.01f - r) * (1.0f - decayCoefficient);
    releaseBase = (releaseCoefficient - 1.0f) * r;
}

float SynthVoice::ampEnvelope() noexcept
{
    const SynthEngine& engine = *parentEngine;
    const float sr = engine.sampleRate;
    const float sustain = engine.stored(param::ENV1_3) * 0.01f;

    switch (ampState)
    {
        case Attack:
        case Hold:
            attackOrHold(engine, ampState, ampLevel, ampHoldCounter, param::ENV1_1, param::ENV1_5);
            break;

        case Decay:
            ampLevel = decayCoefficient * ampLevel + decayBase;
            if (ampLevel <= sustain)
            {
                if (engine.stored(param::ENV1LOOP) == 1.0f)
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
            ampLevel = followSustain(ampLevel, sustain, (1.0f - sustain) / (storedTime(engine, param::ENV1_2) * sr));
            break;

        case Release:
            // The one-shot LFO ramps end the note the moment they release it.
            if (isOneShotLfoShape(engine.stored(param::LFO_1)))
            {
                endVoice(*this);
                break;
            }
            ampLevel = releaseCoefficient * ampLevel + releaseBase;
            if (ampLevel <= 0.0f)
                endVoice(*this);
            break;

        case StealFade:
            ampLevel -= (stealFadeRate / sr) * ampLevel;
            if (ampLevel <= 0.001f)
            {
                ampState = Attack;
                ampLevel = 0.0f;
            }
            break;

        case KillFade:
            ampLevel -= (fastFadeRate / sr) * ampLevel;
            if (ampLevel <= 0.001f)
                endVoice(*this);
            break;

        default:
            ampLevel = 0.0f;
            break;
    }
    return ampLevel;
}

float SynthVoice::filterEnvelope() noexcept
{
    const SynthEngine& engine = *parentEngine;
    const float sr = engine.sampleRate;
    const float sustain = engine.stored(param::ENV2_3) * 0.01f;

    switch (filterState)
    {
        case Attack:
        case Hold:
            attackOrHold(engine, filterState, filterLevel, filterHoldCounter, param::ENV2_1, param::ENV2_5);
            break;

        case Decay:
            filterLevel -= (1.0f - sustain) / (storedTime(engine, param::ENV2_2) * sr);
            if (filterLevel <= sustain)
            {
                if (engine.stored(param::ENV2LOOP) == 1.0f)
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
            filterLevel = followSustain(filterLevel, sustain, (1.0f - sustain) / (storedTime(engine, param::ENV2_2) * sr));
            break;

        case Release:
            if (isOneShotLfoShape(engine.stored(param::LFO_1)))
            {
                filterState = Off;
                filterLevel = 0.0f;
                break;
            }
            filterLevel -= filterReleaseStart / (storedTime(engine, param::ENV2_4) * sr);
            if (filterLevel <= 0.01f)
            {
                filterLevel = 0.0f;
                filterState = Off;
            }
            break;

        case StealFade:
            filterLevel -= (fastFadeRate / sr) * filterLevel;
            if (filterLevel <= 0.01f)
            {
                filterState = Attack;
                filterLevel = 0.0f;
            }
            break;

        case KillFade:
            filterLevel -= (fastFadeRate / sr) * filterLevel;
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
