/*
 * Steps each voice's LFO by one sample. prepareLfoInputs reads the engine's snapshot once per
 * sample for the cycle step, shape, drift amount and any tempo-locked rate, and renderLfo advances
 * the voice's phase and value by the engine's lfoRate plus the wander from stepLfoDrift. Used
 * alone, renderLfo and lfoDriftStep refresh the snapshot first through currentLfoInputs. Every
 * voice reads and writes the engine-wide lfoRate and lfoRateSetting. A setting below 0.01 keeps
 * the LFO running until its output stops being strictly on the same side of zero, then stops it.
 */
#include "Lfo.h"

#include "FastMath.h"
#include "SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace kestavon
{

float tempoLockedLfoRate(float beatsPerSecond, float storedDivision, float storedLockMode) noexcept
{
    // The division is 2^(index - 7): index 7 gives one cycle per beat, 0 gives 1/128 and 13 gives
    // 64. At 120 BPM (2 beats per second), index 8 and mode 2, the rate is 2 x 2 x 1.5 = 6 Hz
    // before clamping.
    const int index = std::clamp(static_cast<int>(storedDivision), 0, 13);
    const float division = std::ldexp(1.0f, index - 7);
    const int mode = static_cast<int>(storedLockMode);
    const float factor = mode == 2 ? 1.5f : (mode == 3 ? 0.6666667f : 1.0f);
    // Whatever tempo the host reports, the rate stays within the free rate's range; a tempo that
    // is not a number gives no rate (the rate in use stays).
    const float rate = beatsPerSecond * division * factor;
    const auto range = engineRanges[param::LFO_3];
    // Both comparisons are false for NaN, so a NaN rate passes through unchanged for
    // prepareLfoInputs to reject.
    return rate > range.maximum ? range.maximum : (rate < range.minimum ? range.minimum : rate);
}

void prepareLfoInputs(LfoInputs& in, const SynthEngine& engine) noexcept
{
    const float* stored = engine.snapshot;
    in.cycleStep = lfoFullCycle / static_cast<double>(engine.sampleRate());
    in.shape = static_cast<int>(stored[param::LFO_1]);
    in.driftAmount = stored[param::LFO_4];
    in.tempoLocked = false;
    const float lockMode = stored[param::LFO_BPM];
    // tempoLocked is cleared every sample, so only a lock mode in (0, 3] with a finite rate
    // overrides the free rate.
    if (lockMode > 0.0f && lockMode <= 3.0f)
    {
        const float locked = tempoLockedLfoRate(engine.beatsPerSecond, stored[param::LFO_3b], lockMode);
        in.tempoLocked = std::isfinite(locked);
        in.lockedRate = locked;
    }
}

namespace
{
// The LFO inputs for an LFO stepped on its own, from the stored values as they are now.
LfoInputs currentLfoInputs(SynthEngine& engine) noexcept
{
    // The snapshot is refreshed first, so the inputs match the stored values as they are now.
    engine.refreshSnapshot();
    LfoInputs in;
    prepareLfoInputs(in, engine);
    return in;
}
} // namespace

void renderLfo(SynthVoice& voice) noexcept
{
    renderLfo(voice, currentLfoInputs(*voice.parentEngine));
}

namespace
{
// The random wander of the LFO rate (lfoDriftStep), kept inline for the LFO's own step.
inline float stepLfoDrift(SynthVoice& v, const LfoInputs& in) noexcept
{
    SynthEngine& engine = *v.parentEngine;
    float& lfoDriftSpeed = v.lfo.driftSpeed;
    float& lfoDriftOffset = v.lfo.driftOffset;
    int32_t& lfoDriftRising = v.lfo.driftRising;
    // A speed of 0 means none has been drawn yet, so the first step draws one.
    if (lfoDriftSpeed == 0.0f)
        lfoDriftSpeed = engine.nextDriftRate();

    // LFO_4 (0..10) picks the share of a semitone's worth of rate change to wander over.
    const float amount = in.driftAmount;
    const float rate = engine.lfoRate;
    // The wander reaches 0.059463 x rate x 0.1 x amount either way. At 5 Hz and amount 10, that is
    // about 0.297 Hz.
    const float depth = (rate * 1.059463f - rate) * 0.01f * amount * 10.0f;
    const float step = lfoDriftSpeed / engine.sampleRate();

    // The offset moves like a triangle between -depth and +depth, and a fresh speed is drawn at
    // each turn.
    if (lfoDriftRising == 1)
    {
        lfoDriftOffset += step;
        if (lfoDriftOffset >= depth)
        {
            lfoDriftOffset = depth;
            lfoDriftRising = 0;
            lfoDriftSpeed = engine.nextDriftRate();
        }
    }
    else
    {
        lfoDriftOffset -= step;
        if (lfoDriftOffset <= -depth)
        {
            lfoDriftOffset = -depth;
            lfoDriftRising = 1;
            lfoDriftSpeed = engine.nextDriftRate();
        }
    }

    // With no amount or no rate the offset is held at 0, but the direction and speed still change
    // as the ramp runs.
    if (amount == 0.0f || rate == 0.0f)
        lfoDriftOffset = 0.0f;
    return lfoDriftOffset;
}
} // namespace

float lfoDriftStep(SynthVoice& voice) noexcept
{
    return stepLfoDrift(voice, currentLfoInputs(*voice.parentEngine));
}

void renderLfo(SynthVoice& voice, const LfoInputs& in) noexcept
{
    SynthEngine& engine = *voice.parentEngine;
    LfoVoice& lfo = voice.lfo;

    const float drift = stepLfoDrift(voice, in);
    // The step is worked out in double from the rate plus its wander, then rounded to float as d.
    const double phaseStep = in.cycleStep * (static_cast<double>(drift) + static_cast<double>(engine.lfoRate));
    const float d = static_cast<float>(phaseStep);
    const float e = static_cast<float>(static_cast<double>(d) * 0.3183098861837697); // 2 x rate / sampleRate

    // The locked rate goes into lfoRateSetting, which reaches lfoRate only at the end of this
    // step.
    if (in.tempoLocked)
        engine.lfoRateSetting = in.lockedRate;

    // While the delay counts down, every shape reads phase 0.
    if (lfo.delayCounter > 0.0f)
        lfo.phase = 0.0f;
    const float p = lfo.phase;

    switch (in.shape)
    {
        case lfoTriangle:
            // The triangle moves 2e per sample and turns round when it passes 1 or -1, clamped to
            // the bound.
            if (lfo.triangleRising == 1)
            {
                lfo.value += 2.0f * e;
                if (lfo.value > 1.0f)
                {
                    lfo.value = 1.0f;
                    lfo.triangleRising = 0;
                }
            }
            else
            {
                lfo.value -= 2.0f * e;
                if (lfo.value < -1.0f)
                {
                    lfo.value = -1.0f;
                    lfo.triangleRising = 1;
                }
            }
            break;

        case lfoRampUp:
        {
            const float next = lfo.value + e / 2.0f;
            // Passing 1 restarts the ramp at 0, not at -1.
            lfo.value = next > 1.0f ? 0.0f : next;
            break;
        }

        case lfoRampUpOnce:
            lfo.value += e / 2.0f;
            if (lfo.value > 1.0f)
            {
                lfo.value = 1.0f;
                lfo.oneShotDone = 1;
                // A finished one-shot sends both envelopes to release, and oneShotDone zeroes the
                // output from then on.
                voice.amp.state = voice.filterEnvelope.state = Release;
            }
            break;

        case lfoRampDown:
        {
            const float next = lfo.value - e / 2.0f;
            lfo.value = next < -1.0f ? 0.0f : next;
            break;
        }

        case lfoRampDownOnce:
            lfo.value -= e / 2.0f;
            if (lfo.value < -1.0f)
            {
                lfo.value = -1.0f;
                lfo.oneShotDone = 1;
                voice.amp.state = voice.filterEnvelope.state = Release;
            }
            break;

        case lfoSquare:
            // The square is unipolar: 1 where the sine of the phase is at least 0, else 0.
            lfo.value = taylorSine15(p) >= 0.0f ? 1.0f : 0.0f;
            break;

        case lfoSine:
            lfo.value = std::sin(p);
            break;

        case lfoRandom:
            // A new random value, and a new scatter pan, are taken only on samples where the phase
            // wraps.
            if (static_cast<double>(p) + static_cast<double>(d) > lfoFullCycle)
            {
                lfo.value = engine.whiteNoiseSample();
                randomizeScatterPan(voice);
            }
            break;

        default:
            break;
    }

    // The counter drops by one each sample. Once it is no longer positive it is clamped at 0 and
    // the phase advances.
    lfo.delayCounter -= 1.0f;
    if (lfo.delayCounter > 0.0f)
    {
        lfo.value = 0.0f;
        lfo.phase = 0.0f;
    }
    else
    {
        lfo.delayCounter = 0.0f;
        double next = static_cast<double>(p) + static_cast<double>(d);
        if (next >= lfoFullCycle)
            next -= lfoFullCycle;
        // Only a rate beyond the sample rate steps more than a cycle; keep the phase bounded.
        if (!(next < lfoFullCycle))
            next = std::fmod(next, lfoFullCycle);
        lfo.phase = static_cast<float>(next);
    }

    if (lfo.oneShotDone == 1 || engine.lfoRate <= 0.0f)
        lfo.value = 0.0f;

    // Rate 0 stops the LFO at its next zero crossing rather than mid-swing.
    if (engine.lfoRateSetting >= 0.01f)
    {
        engine.lfoRate = engine.lfoRateSetting;
    }
    else
    {
        // A zero on either sample counts as leaving the side, so a value already at 0 stops at
        // once.
        const bool sameSide = (lfo.value > 0.0f && lfo.previousOutput > 0.0f) || (lfo.value < 0.0f && lfo.previousOutput < 0.0f);
        if (!sameSide)
        {
            engine.lfoRate = 0.0f;
            engine.lfoRateSetting = 0.0f;
        }
    }

    // previousOutput holds this sample's value for the next sample's crossing test.
    lfo.previousOutput = lfo.output = lfo.value;
}

void resetVoiceLfo(SynthVoice& voice) noexcept
{
    voice.lfo.oneShotDone = 0;
    // Only one-shot shapes restart from zero. The other shapes keep their phase and value across
    // notes.
    if (voice.parentEngine != nullptr && isOneShotLfoShape(voice.parentEngine->stored(param::LFO_1)))
        voice.lfo.phase = voice.lfo.output = voice.lfo.value = 0.0f;
}

} // namespace kestavon
