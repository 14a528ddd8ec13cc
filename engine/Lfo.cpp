#include "Lfo.h"

#include "FastMath.h"
#include "SampleInputs.h"
#include "SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace kestavon
{

float tempoLockedLfoRate(float beatsPerSecond, float storedDivision, float storedLockMode) noexcept
{
    const int index = std::clamp(static_cast<int>(storedDivision), 0, 13);
    const float division = std::ldexp(1.0f, index - 7);
    const int mode = static_cast<int>(storedLockMode);
    const float factor = mode == 2 ? 1.5f : (mode == 3 ? 0.6666667f : 1.0f);
    return beatsPerSecond * division * factor;
}

void prepareLfoInputs(SampleInputs::Lfo& in, const SynthEngine& engine) noexcept
{
    const float* stored = engine.snapshot;
    in.cycleStep = lfoFullCycle / static_cast<double>(engine.sampleRate());
    in.shape = static_cast<int>(stored[param::LFO_1]);
    in.driftAmount = stored[param::LFO_4];
    in.tempoLocked = false;
    const float lockMode = stored[param::LFO_BPM];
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
SampleInputs currentLfoInputs(SynthEngine& engine) noexcept
{
    engine.refreshSnapshot();
    SampleInputs in;
    prepareLfoInputs(in.lfo, engine);
    return in;
}
} // namespace

void SynthVoice::renderLfo() noexcept
{
    renderLfo(currentLfoInputs(*parentEngine));
}

namespace
{
// The random wander of the LFO rate (lfoDriftStep), kept inline for the LFO's own step.
inline float stepLfoDrift(SynthVoice& v, const SampleInputs& in) noexcept
{
    SynthEngine& engine = *v.parentEngine;
    float& lfoDriftSpeed = v.lfoDriftSpeed;
    float& lfoDriftOffset = v.lfoDriftOffset;
    int32_t& lfoDriftRising = v.lfoDriftRising;
    if (lfoDriftSpeed == 0.0f)
        lfoDriftSpeed = engine.nextDriftRate();

    // LFO_4 (0..10) picks the share of a semitone's worth of rate change to wander over.
    const float amount = in.lfo.driftAmount;
    const float rate = engine.lfoRate;
    const float depth = (rate * 1.059463f - rate) * 0.01f * amount * 10.0f;
    const float step = lfoDriftSpeed / engine.sampleRate();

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

    if (amount == 0.0f || rate == 0.0f)
        lfoDriftOffset = 0.0f;
    return lfoDriftOffset;
}
} // namespace

float SynthVoice::lfoDriftStep() noexcept
{
    return stepLfoDrift(*this, currentLfoInputs(*parentEngine));
}

void SynthVoice::renderLfo(const SampleInputs& in) noexcept
{
    SynthEngine& engine = *parentEngine;

    const float drift = stepLfoDrift(*this, in);
    const double phaseStep = in.lfo.cycleStep * (static_cast<double>(drift) + static_cast<double>(engine.lfoRate));
    const float d = static_cast<float>(phaseStep);
    const float e = static_cast<float>(static_cast<double>(d) * 0.3183098861837697); // 2 x rate / sampleRate

    if (in.lfo.tempoLocked)
        engine.lfoRateSetting = in.lfo.lockedRate;

    if (lfoDelayCounter > 0.0f)
        lfoPhase = 0.0f;
    const float p = lfoPhase;

    switch (in.lfo.shape)
    {
        case lfoTriangle:
            if (lfoTriangleRising == 1)
            {
                lfoValue += 2.0f * e;
                if (lfoValue > 1.0f)
                {
                    lfoValue = 1.0f;
                    lfoTriangleRising = 0;
                }
            }
            else
            {
                lfoValue -= 2.0f * e;
                if (lfoValue < -1.0f)
                {
                    lfoValue = -1.0f;
                    lfoTriangleRising = 1;
                }
            }
            break;

        case lfoRampUp:
        {
            const float next = lfoValue + e / 2.0f;
            lfoValue = next > 1.0f ? 0.0f : next;
            break;
        }

        case lfoRampUpOnce:
            lfoValue += e / 2.0f;
            if (lfoValue > 1.0f)
            {
                lfoValue = 1.0f;
                lfoOneShotDone = 1;
                ampState = filterState = Release;
            }
            break;

        case lfoRampDown:
        {
            const float next = lfoValue - e / 2.0f;
            lfoValue = next < -1.0f ? 0.0f : next;
            break;
        }

        case lfoRampDownOnce:
            lfoValue -= e / 2.0f;
            if (lfoValue < -1.0f)
            {
                lfoValue = -1.0f;
                lfoOneShotDone = 1;
                ampState = filterState = Release;
            }
            break;

        case lfoSquare:
            lfoValue = taylorSine15(p) >= 0.0f ? 1.0f : 0.0f;
            break;

        case lfoSine:
            lfoValue = std::sin(p);
            break;

        case lfoRandom:
            if (static_cast<double>(p) + static_cast<double>(d) > lfoFullCycle)
            {
                lfoValue = engine.whiteNoiseSample();
                randomizeScatterPan();
            }
            break;

        default:
            break;
    }

    lfoDelayCounter -= 1.0f;
    if (lfoDelayCounter > 0.0f)
    {
        lfoValue = 0.0f;
        lfoPhase = 0.0f;
    }
    else
    {
        lfoDelayCounter = 0.0f;
        double next = static_cast<double>(p) + static_cast<double>(d);
        if (next >= lfoFullCycle)
            next -= lfoFullCycle;
        // Only a rate beyond the sample rate steps more than a cycle; keep the phase bounded.
        if (!(next < lfoFullCycle))
            next = std::fmod(next, lfoFullCycle);
        lfoPhase = static_cast<float>(next);
    }

    if (lfoOneShotDone == 1 || engine.lfoRate <= 0.0f)
        lfoValue = 0.0f;

    // Rate 0 stops the LFO at its next zero crossing rather than mid-swing.
    if (engine.lfoRateSetting >= 0.01f)
    {
        engine.lfoRate = engine.lfoRateSetting;
    }
    else
    {
        const bool sameSide = (lfoValue > 0.0f && lfoPreviousOutput > 0.0f) || (lfoValue < 0.0f && lfoPreviousOutput < 0.0f);
        if (!sameSide)
        {
            engine.lfoRate = 0.0f;
            engine.lfoRateSetting = 0.0f;
        }
    }

    lfoPreviousOutput = lfoOutput = lfoValue;
}

} // namespace kestavon
