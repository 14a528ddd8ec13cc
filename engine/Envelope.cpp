/*
 * Steps each voice's amplitude and filter envelopes by one sample through attack, hold, decay,
 * sustain, release and the two fades. prepareEnvelopeInputs turns the engine's snapshot of stored
 * values into per-sample steps once per sample, shared by all voices, while
 * setupEnvelopeCoefficients gives each voice the multipliers of its exponential amplitude decay
 * and release. The amplitude envelope decays and releases exponentially toward goals just past
 * sustain and zero; the filter envelope moves linearly. When the amplitude envelope finishes,
 * endVoice frees the voice and resets its LFO. The single-voice overloads refresh the snapshot and
 * rebuild all inputs on every call.
 */
#include "Envelope.h"

#include "FastMath.h"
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
inline void attackOrHold(const EnvelopeInputs::Stages& in, int32_t& state, float& level, float& holdCounter) noexcept
{
    if (state == Attack)
    {
        level += in.attackStep;
        if (level >= 1.0f)
        {
            level = 1.0f;
            // With a minimal hold the envelope goes straight from the attack peak into decay.
            state = in.skipHold ? Decay : Hold;
        }
        return;
    }
    // The counter reaches 1 after time x rate samples: a 0.5 s hold at 44100 Hz adds 1/22050 per
    // sample and lasts 22050 samples.
    holdCounter += in.holdStep;
    if (holdCounter >= 1.0f)
    {
        holdCounter = 0.0f;
        state = Decay;
    }
}

// The decay has reached the sustain level: a looping envelope attacks again from there, the
// others sustain.
inline void endDecay(const EnvelopeInputs::Stages& in, int32_t& state, float& level) noexcept
{
    if (in.loop)
    {
        // The loop restarts from the sustain level, not from 0, so it cycles between sustain and
        // 1.
        level = in.sustain;
        state = Attack;
    }
    else
    {
        state = Sustain;
    }
}

void prepareStages(EnvelopeInputs::Stages& in, const SynthEngine& engine, int attack, int hold, int decay,
                     int sustain, int release, int loop) noexcept
{
    const float* stored = engine.snapshot;
    const float sr = engine.sampleRate();
    // A stored time of 0 becomes 0.001 s: at 44100 Hz the attack step is then about 0.0227, a rise
    // of about 44 samples.
    const auto time = [stored](int index) { return std::max(stored[index], minimumEnvelopeTime); };
    in.sustain = stored[sustain] * 0.01f;
    in.attackStep = 1.0f / (time(attack) * sr);
    in.holdStep = 1.0f / (time(hold) * sr);
    // This test reads the raw stored hold, not the floored time.
    in.skipHold = stored[hold] <= minimumEnvelopeTime;
    in.loop = stored[loop] == 1.0f;
    // The decay from 1 to sustain spread over the decay time: sustain 40 and a 1 s decay at 44100
    // Hz give 0.6 / 44100 per sample. Sustain following also moves at this rate.
    in.sustainStep = (1.0f - in.sustain) / (time(decay) * sr);
    // The filter release falls by its starting level over this many samples.
    in.releaseLength = time(release) * sr;
}

// The envelope inputs for an envelope stepped on its own, from the stored values as they are now.
EnvelopeInputs currentEnvelopeInputs(SynthEngine& engine) noexcept
{
    engine.refreshSnapshot();
    EnvelopeInputs in;
    prepareEnvelopeInputs(in, engine);
    return in;
}

// The amplitude envelope's end is the voice's end: it becomes free for the next note.
void endVoice(SynthVoice& voice) noexcept
{
    voice.amp.state = Off;
    voice.amp.level = 0.0f;
    resetVoiceLfo(voice);
}
} // namespace

float expCoefficient(float lengthInSamples, float targetRatio) noexcept
{
    // A zero, negative or NaN length gives 0, so the segment lands on its base in a single sample.
    if (!(lengthInSamples > 0.0f))
        return 0.0f;
    // q = 51 for the ratio 0.02. After lengthInSamples steps, the distance to the goal has shrunk
    // by the factor 1 / q. With 44100 samples, c is about -8.9e-5 and the coefficient about
    // 0.99991.
    const float q = (targetRatio + 1.0f) / targetRatio;
    const float c = -fastLn(q) / lengthInSamples;
    return static_cast<float>(cubicExp(c));
}

void setupEnvelopeCoefficients(SynthVoice& voice, float ratio) noexcept
{
    const SynthEngine& engine = *voice.parentEngine;
    AmpEnvelope& amp = voice.amp;
    // The floor keeps the ratio from reaching 0, where q would divide by zero.
    const float r = std::max(ratio, 1e-9f);
    // Both segments are stretched to 1.25 times the stored time.
    amp.decayCoefficient = expCoefficient(engine.sampleRate() * engine.stored(param::ENV1_2) * 1.25f, r);
    amp.releaseCoefficient = expCoefficient(engine.sampleRate() * engine.stored(param::ENV1_4) * 1.25f, r);
    // level = c x level + (sustain - r)(1 - c) settles toward sustain - r, so it passes sustain in
    // a finite number of samples. The release base does the same toward -r.
    amp.decayBase = (engine.stored(param::ENV1_3) * 0.01f - r) * (1.0f - amp.decayCoefficient);
    amp.releaseBase = (amp.releaseCoefficient - 1.0f) * r;
}

void prepareEnvelopeInputs(EnvelopeInputs& in, const SynthEngine& engine) noexcept
{
    prepareStages(in.amp, engine, param::ENV1_1, param::ENV1_5, param::ENV1_2, param::ENV1_3, param::ENV1_4,
                    param::ENV1LOOP);
    prepareStages(in.filter, engine, param::ENV2_1, param::ENV2_5, param::ENV2_2, param::ENV2_3,
                    param::ENV2_4, param::ENV2LOOP);
    // Each fade multiplies the level by (1 - step) every sample. At 44100 Hz the steal step is
    // about 0.0045 and the fast step about 0.0227.
    in.stealFadeStep = stealFadeRate / engine.sampleRate();
    in.fastFadeStep = fastFadeRate / engine.sampleRate();
    in.oneShotLfo = isOneShotLfoShape(engine.snapshot[param::LFO_1]);
}

float ampEnvelope(SynthVoice& voice) noexcept
{
    return ampEnvelope(voice, currentEnvelopeInputs(*voice.parentEngine));
}

float filterEnvelope(SynthVoice& voice) noexcept
{
    return filterEnvelope(voice, currentEnvelopeInputs(*voice.parentEngine));
}

float ampEnvelope(SynthVoice& voice, const EnvelopeInputs& inputs) noexcept
{
    const auto& in = inputs.amp;
    const float sustain = in.sustain;
    AmpEnvelope& amp = voice.amp;

    switch (amp.state)
    {
        case Attack:
        case Hold:
            attackOrHold(in, amp.state, amp.level, amp.holdCounter);
            break;

        case Decay:
            amp.level = amp.decayCoefficient * amp.level + amp.decayBase;
            // The level may end a little under sustain. Unless it loops, the Sustain stage then
            // pulls it back up at sustainStep.
            if (amp.level <= sustain)
            {
                endDecay(in, amp.state, amp.level);
                // Silence as the held level: the voice is done even when looping.
                if (sustain < 1e-6f)
                    endVoice(voice);
            }
            break;

        case Sustain:
            amp.level = followSustain(amp.level, sustain, in.sustainStep);
            break;

        case Release:
            // The one-shot LFO ramps end the note the moment they release it.
            if (inputs.oneShotLfo)
            {
                endVoice(voice);
                break;
            }
            amp.level = amp.releaseCoefficient * amp.level + amp.releaseBase;
            if (amp.level <= 0.0f)
                endVoice(voice);
            break;

        case StealFade:
            // A stolen voice fades to 0.001 and then attacks again from 0, without passing through
            // Off.
            amp.level -= inputs.stealFadeStep * amp.level;
            if (amp.level <= 0.001f)
            {
                amp.state = Attack;
                amp.level = 0.0f;
            }
            break;

        case KillFade:
            amp.level -= inputs.fastFadeStep * amp.level;
            if (amp.level <= 0.001f)
                endVoice(voice);
            break;

        // Off, and any value outside the stages, sounds as silence.
        default:
            amp.level = 0.0f;
            break;
    }
    return amp.level;
}

float filterEnvelope(SynthVoice& voice, const EnvelopeInputs& inputs) noexcept
{
    const auto& in = inputs.filter;
    const float sustain = in.sustain;
    FilterEnvelope& env = voice.filterEnvelope;

    switch (env.state)
    {
        case Attack:
        case Hold:
            attackOrHold(in, env.state, env.level, env.holdCounter);
            break;

        case Decay:
            // Unlike the amplitude decay, the filter decay is a straight line.
            env.level -= in.sustainStep;
            if (env.level <= sustain)
                endDecay(in, env.state, env.level);
            break;

        case Sustain:
            env.level = followSustain(env.level, sustain, in.sustainStep);
            break;

        case Release:
            if (inputs.oneShotLfo)
            {
                env.state = Off;
                env.level = 0.0f;
                break;
            }
            // It falls by a fixed amount each sample, reaching 0 from releaseStart in
            // releaseLength samples. It stops at 0.01.
            env.level -= env.releaseStart / in.releaseLength;
            if (env.level <= 0.01f)
            {
                env.level = 0.0f;
                env.state = Off;
            }
            break;

        case StealFade:
            // Unlike the amplitude envelope, a stolen filter envelope fades at the fast rate and
            // restarts once it is under 0.01.
            env.level -= inputs.fastFadeStep * env.level;
            if (env.level <= 0.01f)
            {
                env.state = Attack;
                env.level = 0.0f;
            }
            break;

        case KillFade:
            env.level -= inputs.fastFadeStep * env.level;
            if (env.level <= 0.001f)
            {
                env.level = 0.0f;
                env.state = Off;
            }
            break;

        default:
            env.level = 0.0f;
            break;
    }
    return env.level;
}

} // namespace kestavon
