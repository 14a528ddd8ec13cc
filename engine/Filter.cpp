#include "Filter.h"

#include "FastMath.h"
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

float SynthVoice::filterCutoff(float knob, bool lowPass) noexcept
{
    auto& engine = *parentEngine;

    float depth = engine.effectiveModAmount * 0.01f;
    if (engine.stored(param::AFTERTOUCH_1) == 4.0f)
        depth += engine.smoothedChannelPressure * 0.0001f * engine.stored(param::AFTERTOUCH_2);
    if (engine.lfoRate <= 0.0f)
    {
        depth = 0.0f;
        lfoOutput = 0.0f;
    }

    float octaves = engine.stored(lowPass ? param::FILTER_4 : param::FILTER_6) * filterEnvelopeValue;

    const float lfoRouting = engine.stored(param::LFO_FILTER);
    if (lfoRouting != (lowPass ? 2.0f : 1.0f))
        octaves += depth * lfoOutput * engine.stored(param::LFODEST_2) * 0.1f;
    if (routesTo(engine.stored(param::VELOCITY_1), lowPass))
        octaves += engine.stored(param::VELOCITY_2) * engine.lastVelocity * 0.001f;
    if (routesTo(engine.stored(param::AFTERTOUCH_1), lowPass))
        octaves += engine.smoothedChannelPressure * engine.stored(param::AFTERTOUCH_2) * 0.001f;

    float tracking;
    const float tracked = filterLog2(osc1Frequency * 0.33333334f) - filterLog2Offset;
    switch (static_cast<int>(engine.stored(param::TRACKING)))
    {
        case 0: tracking = tracked; break;
        case 1: tracking = tracked * 0.5f; break;
        default: tracking = 4.3333335f; break;
    }

    const float exponent = filterLog2(std::max(knob, 20.0f) * 0.05f) + tracking + octaves - filterLog2Offset;
    const float cutoff = std::pow(2.0f, exponent);
    return std::max(std::min(cutoff, lowPass ? 20000.0f : 12000.0f), 20.0f);
}

float SynthVoice::lowPassFilter(float x) noexcept
{
    auto& engine = *parentEngine;
    const double angle = filterAngle(filterCutoff(engine.smoothedLowPassCutoff, true), engine.sampleRate);
    const float resonance = (engine.stored(param::FILTER_3) * 0.015725f - 0.3225f) * 3468673.0f;
    const float q = inverseQFromBits(resonance);
    lowPass.setLowPass(angle, filterSine(angle) * q * 0.5);

    const float y = lowPass.process(x);
    if (engine.stored(param::FILTER_TYPE) == 1.0f)
        return lowPass.process(y, lowPassStage2);
    return y;
}

float SynthVoice::highPassFilter(float x) noexcept
{
    auto& engine = *parentEngine;
    const double angle = filterAngle(filterCutoff(engine.smoothedHighPassCutoff, false), engine.sampleRate);
    const double resonance = engine.stored(param::FILTER_5) * 52897.26403823065 - 953885.0892139953;
    const float q = inverseQFromBits(resonance);
    highPass.setHighPass(angle, filterSine(angle) * q * 0.5);
    return highPass.process(x);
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
