#include "Filter.h"

#include "FastMath.h"
#include "SampleInputs.h"
#include "SynthEngine.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace kestavon
{

namespace
{
// The four coefficients of a stage (a2 equals a0).
struct Coefficients
{
    float a0, a1, b1, b2;
};

struct CookbookTerms
{
    double beta, gamma;
};

inline CookbookTerms cookbookTerms(double angle, double alpha) noexcept
{
    const double beta = 0.5 * (1.0 - alpha) / (1.0 + alpha);
    return { beta, (beta + 0.5) * filterCosine(angle) };
}

inline Coefficients lowPassCoefficients(double angle, double alpha) noexcept
{
    const auto [beta, gamma] = cookbookTerms(angle, alpha);
    const double gain = beta + 0.5 - gamma;
    return { static_cast<float>(gain * 0.5), static_cast<float>(gain), static_cast<float>(-2.0 * gamma),
             static_cast<float>(2.0 * beta) };
}

inline Coefficients highPassCoefficients(double angle, double alpha) noexcept
{
    const auto [beta, gamma] = cookbookTerms(angle, alpha);
    const double half = (gamma + beta) * 0.25 + 0.125;
    return { static_cast<float>(half * 2.0), static_cast<float>(-4.0 * half), static_cast<float>(-2.0 * gamma),
             static_cast<float>(2.0 * beta) };
}

// The octave terms that two selector values route to the low-pass (1), high-pass (2) or both (3).
bool routesTo(float selector, bool lowPass) noexcept
{
    return selector == 3.0f || selector == (lowPass ? 1.0f : 2.0f);
}
} // namespace

void Biquad::setLowPass(double angle, double alpha) noexcept
{
    const auto c = lowPassCoefficients(angle, alpha);
    a0 = a2 = c.a0;
    a1 = c.a1;
    b1 = c.b1;
    b2 = c.b2;
}

void Biquad::setHighPass(double angle, double alpha) noexcept
{
    const auto c = highPassCoefficients(angle, alpha);
    a0 = a2 = c.a0;
    a1 = c.a1;
    b1 = c.b1;
    b2 = c.b2;
}

namespace
{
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
    in.sampleRate = engine.sampleRate();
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

    // What sets the two filters apart: knob, envelope amount, routing, ceiling and resonance.
    const auto prepare = [stored](SampleInputs::Filter& f, bool lowPass, float knob, float envelopeAmount,
                                  float maximum, float inverseQ) {
        f.knobOctaves = knobOctaves(knob);
        f.envelopeAmount = envelopeAmount;
        f.lfoRouted = stored[param::LFO_FILTER] != (lowPass ? 2.0f : 1.0f);
        f.velocityRouted = routesTo(stored[param::VELOCITY_1], lowPass);
        f.aftertouchRouted = routesTo(stored[param::AFTERTOUCH_1], lowPass);
        f.maximum = maximum;
        f.inverseQ = inverseQ;
    };
    const float rateCeiling = engine.sampleRate() * cutoffRateShare;
    prepare(in.lowPass, true, engine.smoothedLowPassCutoff, stored[param::FILTER_4],
            std::min(lowPassCeiling, rateCeiling),
            inverseQFromBits((stored[param::FILTER_3] * 0.015725f - 0.3225f) * 3468673.0f));
    prepare(in.highPass, false, engine.smoothedHighPassCutoff, stored[param::FILTER_6],
            std::min(highPassCeiling, rateCeiling),
            inverseQFromBits(stored[param::FILTER_5] * 52897.26403823065 - 953885.0892139953));
}

namespace
{
using LaneFloats = float[maxVoiceLanes];

// The cutoff of one filter in every lane: the octave terms on top of the knob and the
// tracking, through powf, limited to 20 Hz .. the filter's maximum. A lane whose working LFO
// rate has stopped sees neither LFO nor depth, and its voice's LFO output reads 0 from here on.
// Like the oscillators, the loops run over whole vectors of lanes (VoiceLanes.h); powf runs for
// the sounding lanes only.
template <int lanes>
void cutoffLanes(FilterLanes& F, const SampleInputs& in, const SampleInputs::Filter& f, float knob, int count) noexcept
{
    alignas(32) LaneFloats exponent;
    const float filterDepth = in.filterDepth, lfoAmount = in.filterLfoAmount;
    const float velocityOctaves = in.velocityOctaves, aftertouchOctaves = in.aftertouchOctaves;
    const float envelopeAmount = f.envelopeAmount;
    const bool lfoRouted = f.lfoRouted, velocityRouted = f.velocityRouted, aftertouchRouted = f.aftertouchRouted;
    for (int l = 0; l < lanes; ++l)
    {
        const bool stopped = F.lfoRate[l] <= 0.0f;
        const float depth = stopped ? 0.0f : filterDepth;
        const float lfo = stopped ? 0.0f : F.lfo[l];
        F.lfo[l] = lfo;

        float octaves = envelopeAmount * F.envelopeValue[l];
        if (lfoRouted)
            octaves += depth * lfo * lfoAmount * 0.1f;
        if (velocityRouted)
            octaves += velocityOctaves;
        if (aftertouchRouted)
            octaves += aftertouchOctaves;
        exponent[l] = knob + F.tracking[l] + octaves - filterLog2Offset;
    }
    for (int l = 0; l < count; ++l)
        F.cutoff[l] = std::pow(2.0f, exponent[l]);
    const float maximum = f.maximum;
    for (int l = 0; l < lanes; ++l)
        F.cutoff[l] = std::max(std::min(F.cutoff[l], maximum), 20.0f);
}

// One stage of y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2 (a2 = a0) in lane l. A stage whose
// output leaves filterStageLimit (or is not a number) has run away: it is cleared and gives
// silence for this one sample, and starts afresh from the next.
inline float runLane(float a0, float a1, float b1, float b2, float x, BiquadLanes& h, int l) noexcept
{
    const float y = a0 * x + a1 * h.x1[l] + a0 * h.x2[l] - b1 * h.y1[l] - b2 * h.y2[l];
    const bool held = std::fabs(y) <= filterStageLimit;
    h.x2[l] = held ? h.x1[l] : 0.0f;
    h.x1[l] = held ? x : 0.0f;
    h.y2[l] = held ? h.y1[l] : 0.0f;
    h.y1[l] = held ? y : 0.0f;
    return held ? y : 0.0f;
}

// The key tracking term of both filters in every lane; F.tracking holds oscillator 1's
// frequency going in.
template <int lanes>
void trackingLanes(FilterLanes& F, int tracking) noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        const float tracked = filterLog2(F.tracking[l] * 0.33333334f) - filterLog2Offset;
        F.tracking[l] = tracking == 0 ? tracked : (tracking == 1 ? tracked * 0.5f : 4.3333335f);
    }
}

} // namespace

namespace
{
// One filter in every lane: the cutoff, the coefficients (stored in k) from the angle and the
// filter's inverse Q, and the first stage run on F.signal in place.
template <int lanes, typename CoefficientRule>
KESTAVON_ALWAYS_INLINE void filterLanes(FilterLanes& F, const SampleInputs& in, const SampleInputs::Filter& f,
                                        BiquadCoefficientLanes& k, BiquadLanes& state, CoefficientRule rule,
                                        int count) noexcept
{
    cutoffLanes<lanes>(F, in, f, f.knobOctaves, count);
    const float sampleRate = in.sampleRate;
    const double q = f.inverseQ;
    for (int l = 0; l < lanes; ++l)
    {
        const double angle = filterAngle(F.cutoff[l], sampleRate);
        const auto c = rule(angle, filterSine(angle) * q * 0.5);
        k.a0[l] = c.a0;
        k.a1[l] = c.a1;
        k.b1[l] = c.b1;
        k.b2[l] = c.b2;
    }
    for (int l = 0; l < lanes; ++l)
        F.signal[l] = runLane(k.a0[l], k.a1[l], k.b1[l], k.b2[l], F.signal[l], state, l);
}

template <int lanes>
void lowPassLanes(FilterLanes& F, const SampleInputs& in, int count) noexcept
{
    auto& k = F.lowPass;
    filterLanes<lanes>(F, in, in.lowPass, k, F.lowPassState, lowPassCoefficients, count);
    if (in.twoStageLowPass)
        for (int l = 0; l < lanes; ++l)
            F.signal[l] = runLane(k.a0[l], k.a1[l], k.b1[l], k.b2[l], F.signal[l], F.lowPassStage2, l);
}
} // namespace

void lowPassLanes(FilterLanes& F, const SampleInputs& in, int count) noexcept
{
    if (count <= vectorLanes)
        lowPassLanes<vectorLanes>(F, in, count);
    else
        lowPassLanes<maxVoiceLanes>(F, in, count);
}

void highPassLanes(FilterLanes& F, const SampleInputs& in, int count) noexcept
{
    if (count <= vectorLanes)
        filterLanes<vectorLanes>(F, in, in.highPass, F.highPass, F.highPassState, highPassCoefficients, count);
    else
        filterLanes<maxVoiceLanes>(F, in, in.highPass, F.highPass, F.highPassState, highPassCoefficients, count);
}

void SynthVoice::prepareFilters(const SampleInputs& in, VoiceLanes& lanes, int lane) noexcept
{
    auto& F = lanes.filters;
    F.envelopeValue[lane] = filterEnvelopeValue;
    F.lfo[lane] = lfoOutput;
    F.lfoRate[lane] = parentEngine->lfoRate;
    F.tracking[lane] = osc1Frequency;
    const auto load = [lane](BiquadLanes& h, float x1, float x2, float y1, float y2) {
        h.x1[lane] = x1;
        h.x2[lane] = x2;
        h.y1[lane] = y1;
        h.y2[lane] = y2;
    };
    load(F.lowPassState, lowPass.x1, lowPass.x2, lowPass.y1, lowPass.y2);
    if (in.twoStageLowPass)
        load(F.lowPassStage2, lowPassStage2.x1, lowPassStage2.x2, lowPassStage2.y1, lowPassStage2.y2);
    if (in.highPassOn)
        load(F.highPassState, highPass.x1, highPass.x2, highPass.y1, highPass.y2);
}

void SynthVoice::finishFilters(const SampleInputs& in, const VoiceLanes& lanes, int lane, bool lowPassRan,
                               bool highPassRan) noexcept
{
    const auto& F = lanes.filters;
    lfoOutput = F.lfo[lane];
    const auto store = [lane](const BiquadLanes& h, float& x1, float& x2, float& y1, float& y2) {
        x1 = h.x1[lane];
        x2 = h.x2[lane];
        y1 = h.y1[lane];
        y2 = h.y2[lane];
    };
    const auto storeCoefficients = [lane](const BiquadCoefficientLanes& k, Biquad& b) {
        b.a0 = b.a2 = k.a0[lane];
        b.a1 = k.a1[lane];
        b.b1 = k.b1[lane];
        b.b2 = k.b2[lane];
    };
    if (lowPassRan)
    {
        storeCoefficients(F.lowPass, lowPass);
        store(F.lowPassState, lowPass.x1, lowPass.x2, lowPass.y1, lowPass.y2);
        if (in.twoStageLowPass)
            store(F.lowPassStage2, lowPassStage2.x1, lowPassStage2.x2, lowPassStage2.y1, lowPassStage2.y2);
    }
    if (highPassRan)
    {
        storeCoefficients(F.highPass, highPass);
        store(F.highPassState, highPass.x1, highPass.x2, highPass.y1, highPass.y2);
    }
}

void trackingLanes(VoiceLanes& lanes, const SampleInputs& in, int count) noexcept
{
    if (count <= vectorLanes)
        trackingLanes<vectorLanes>(lanes.filters, in.tracking);
    else
        trackingLanes<maxVoiceLanes>(lanes.filters, in.tracking);
}

float SynthVoice::filterCutoff(float knob, bool lowPassFilter) noexcept
{
    auto& engine = *parentEngine;
    const auto in = currentFilterInputs(engine);
    auto& lanes = engine.voiceLanes;
    prepareFilters(in, lanes, 0);
    trackingLanes<vectorLanes>(lanes.filters, in.tracking);
    cutoffLanes<vectorLanes>(lanes.filters, in, lowPassFilter ? in.lowPass : in.highPass, knobOctaves(knob), 1);
    lfoOutput = lanes.filters.lfo[0];
    return lanes.filters.cutoff[0];
}

namespace
{
// One of a voice's filters on its own (the single-filter operations).
float runOneFilter(SynthVoice& voice, float x, bool lowPass) noexcept
{
    auto& engine = *voice.parentEngine;
    auto in = currentFilterInputs(engine);
    in.highPassOn = !lowPass;
    auto& lanes = engine.voiceLanes;
    voice.prepareFilters(in, lanes, 0);
    trackingLanes<vectorLanes>(lanes.filters, in.tracking);
    lanes.filters.signal[0] = x;
    if (lowPass)
        lowPassLanes(lanes.filters, in, 1);
    else
        highPassLanes(lanes.filters, in, 1);
    voice.finishFilters(in, lanes, 0, lowPass, !lowPass);
    return lanes.filters.signal[0];
}
} // namespace

float SynthVoice::lowPassFilter(float x) noexcept
{
    return runOneFilter(*this, x, true);
}

float SynthVoice::highPassFilter(float x) noexcept
{
    return runOneFilter(*this, x, false);
}

} // namespace kestavon
