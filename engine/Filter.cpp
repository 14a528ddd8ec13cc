#include "Filter.h"

#include "FastMath.h"
#include "SampleInputs.h"
#include "SynthEngine.h"

#include <algorithm>

namespace kestavon
{

namespace
{
constexpr double pi = 3.141592653589793;

struct CookbookTerms
{
    double beta, gamma;
};

CookbookTerms cookbookTerms(double angle, double alpha) noexcept
{
    const double beta = 0.5 * (1.0 - alpha) / (1.0 + alpha);
    return { beta, (beta + 0.5) * filterCosine(angle) };
}

// The octave terms that two selector values route to the low-pass (1), high-pass (2) or both (3).
bool routesTo(float selector, bool lowPass) noexcept
{
    return selector == 3.0f || selector == (lowPass ? 1.0f : 2.0f);
}
} // namespace

void Biquad::setLowPass(double angle, double alpha) noexcept
{
    const auto [beta, gamma] = cookbookTerms(angle, alpha);
    const double gain = beta + 0.5 - gamma;
    a1 = static_cast<float>(gain);
    a0 = a2 = static_cast<float>(gain * 0.5);
    b1 = static_cast<float>(-2.0 * gamma);
    b2 = static_cast<float>(2.0 * beta);
}

void Biquad::setHighPass(double angle, double alpha) noexcept
{
    const auto [beta, gamma] = cookbookTerms(angle, alpha);
    const double half = (gamma + beta) * 0.25 + 0.125;
    a0 = a2 = static_cast<float>(half * 2.0);
    a1 = static_cast<float>(-4.0 * half);
    b1 = static_cast<float>(-2.0 * gamma);
    b2 = static_cast<float>(2.0 * beta);
}

double filterAngle(float frequency, float sampleRate) noexcept
{
    const float turns = 2.0f * frequency / sampleRate;
    const double angle = pi * static_cast<double>(turns - std::trunc(turns));
    return angle > filterMinimumAngle ? angle : filterMinimumAngle;
}

namespace
{
// The key tracking term of both filters, from oscillator 1's frequency.
float trackingOctaves(float osc1Frequency, int tracking) noexcept
{
    switch (tracking)
    {
        case 0: return filterLog2(osc1Frequency * 0.33333334f) - filterLog2Offset;
        case 1: return (filterLog2(osc1Frequency * 0.33333334f) - filterLog2Offset) * 0.5f;
        default: return 4.3333335f;
    }
}

float knobOctaves(float knob) noexcept
{
    return filterLog2(std::max(knob, 20.0f) * 0.05f);
}

// The filter inputs for a filter called on its own: the stored values as they are now and
// the engine's own modulation amount.
SampleInputs currentFilterInputs(SynthEngine& engine) noexcept
{
    engine.refreshSnapshot();
    SampleInputs in;
    in.sampleRate = engine.sampleRate;
    prepareFilterInputs(in, engine, engine.effectiveModAmount);
    return in;
}
} // namespace

void prepareFilterInputs(SampleInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept
{
    const float* stored = engine.snapshot;
    float depth = effectiveModAmount * 0.01f;
    if (stored[param::AFTERTOUCH_1] == 4.0f)
        depth += engine.smoothedChannelPressure * 0.0001f * stored[param::AFTERTOUCH_2];
    in.filterDepth = depth;
    in.filterLfoAmount = stored[param::LFODEST_2];
    in.velocityOctaves = stored[param::VELOCITY_2] * engine.lastVelocity * 0.001f;
    in.aftertouchOctaves = engine.smoothedChannelPressure * stored[param::AFTERTOUCH_2] * 0.001f;
    in.tracking = static_cast<int>(stored[param::TRACKING]);
    in.twoStageLowPass = stored[param::FILTER_TYPE] == 1.0f;

    auto& lp = in.lowPass;
    lp.knobOctaves = knobOctaves(engine.smoothedLowPassCutoff);
    lp.envelopeAmount = stored[param::FILTER_4];
    lp.lfoRouted = stored[param::LFO_FILTER] != 2.0f;
    lp.velocityRouted = routesTo(stored[param::VELOCITY_1], true);
    lp.aftertouchRouted = routesTo(stored[param::AFTERTOUCH_1], true);
    lp.maximum = 20000.0f;
    lp.inverseQ = inverseQFromBits((stored[param::FILTER_3] * 0.015725f - 0.3225f) * 3468673.0f);

    auto& hp = in.highPass;
    hp.knobOctaves = knobOctaves(engine.smoothedHighPassCutoff);
    hp.envelopeAmount = stored[param::FILTER_6];
    hp.lfoRouted = stored[param::LFO_FILTER] != 1.0f;
    hp.velocityRouted = routesTo(stored[param::VELOCITY_1], false);
    hp.aftertouchRouted = routesTo(stored[param::AFTERTOUCH_1], false);
    hp.maximum = 12000.0f;
    hp.inverseQ = inverseQFromBits(stored[param::FILTER_5] * 52897.26403823065 - 953885.0892139953);
}

float SynthVoice::filterTracking(const SampleInputs& in) const noexcept
{
    return trackingOctaves(osc1Frequency, in.tracking);
}

float SynthVoice::filterCutoff(const SampleInputs& in, bool lowPassFilter, float knob, float tracking) noexcept
{
    const auto& f = lowPassFilter ? in.lowPass : in.highPass;

    float depth = in.filterDepth;
    if (parentEngine->lfoRate <= 0.0f)
    {
        depth = 0.0f;
        lfoOutput = 0.0f;
    }

    float octaves = f.envelopeAmount * filterEnvelopeValue;
    if (f.lfoRouted)
        octaves += depth * lfoOutput * in.filterLfoAmount * 0.1f;
    if (f.velocityRouted)
        octaves += in.velocityOctaves;
    if (f.aftertouchRouted)
        octaves += in.aftertouchOctaves;

    const float exponent = knob + tracking + octaves - filterLog2Offset;
    const float cutoff = std::pow(2.0f, exponent);
    return std::max(std::min(cutoff, f.maximum), 20.0f);
}

float SynthVoice::lowPassFilter(float x, const SampleInputs& in, float tracking) noexcept
{
    const double angle = filterAngle(filterCutoff(in, true, in.lowPass.knobOctaves, tracking), in.sampleRate);
    lowPass.setLowPass(angle, filterSine(angle) * in.lowPass.inverseQ * 0.5);
    const float y = lowPass.process(x);
    return in.twoStageLowPass ? lowPass.process(y, lowPassStage2) : y;
}

float SynthVoice::highPassFilter(float x, const SampleInputs& in, float tracking) noexcept
{
    const double angle = filterAngle(filterCutoff(in, false, in.highPass.knobOctaves, tracking), in.sampleRate);
    highPass.setHighPass(angle, filterSine(angle) * in.highPass.inverseQ * 0.5);
    return highPass.process(x);
}

float SynthVoice::filterCutoff(float knob, bool lowPassFilter) noexcept
{
    const auto in = currentFilterInputs(*parentEngine);
    return filterCutoff(in, lowPassFilter, knobOctaves(knob), filterTracking(in));
}

float SynthVoice::lowPassFilter(float x) noexcept
{
    const auto in = currentFilterInputs(*parentEngine);
    return lowPassFilter(x, in, filterTracking(in));
}

float SynthVoice::highPassFilter(float x) noexcept
{
    const auto in = currentFilterInputs(*parentEngine);
    return highPassFilter(x, in, filterTracking(in));
}

void SynthEngine::computeOutputFilterCoefficients(float frequency) noexcept
{
    const double angle = filterAngle(frequency, sampleRate);
    Biquad coefficients;
    coefficients.setLowPass(angle, filterSine(angle) * 8.891397);
    for (auto* filter : { &delayFilterLeft, &delayFilterRight })
    {
        filter->a0 = coefficients.a0;
        filter->a1 = coefficients.a1;
        filter->a2 = coefficients.a2;
        filter->b1 = coefficients.b1;
        filter->b2 = coefficients.b2;
    }
}

} // namespace kestavon
