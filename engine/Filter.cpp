#include "Filter.h"

#include "FastMath.h"
#include "SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace kestavon
{

namespace
{
// The four coefficients of a biquad (a2 equals a0).
struct Coefficients
{
    float a0, a1, b1, b2;
};

// The terms both cookbook filters share: beta = 0.5 (1 - alpha) / (1 + alpha) and gamma =
// (beta + 0.5) cos(angle), which give b1 = -2 gamma and b2 = 2 beta.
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

// The voice filters' stages for the same coefficients.
inline StageCoefficients lowPassStage(double angle, double alpha) noexcept
{
    const Coefficients c = lowPassCoefficients(angle, alpha);
    return stageCoefficients(c.a0, c.a1, c.b1, c.b2, false);
}

inline StageCoefficients highPassStage(double angle, double alpha) noexcept
{
    const Coefficients c = highPassCoefficients(angle, alpha);
    return stageCoefficients(c.a0, c.a1, c.b1, c.b2, true);
}

// The octave terms that two selector values route to the low-pass (1), high-pass (2) or both (3).
bool routesTo(float selector, bool lowPass) noexcept
{
    return selector == 3.0f || selector == (lowPass ? 1.0f : 2.0f);
}

void setCoefficients(Biquad& stage, const Coefficients& c) noexcept
{
    stage.a0 = stage.a2 = c.a0;
    stage.a1 = c.a1;
    stage.b1 = c.b1;
    stage.b2 = c.b2;
}
} // namespace

void Biquad::setLowPass(double angle, double alpha) noexcept
{
    setCoefficients(*this, lowPassCoefficients(angle, alpha));
}

void Biquad::setHighPass(double angle, double alpha) noexcept
{
    setCoefficients(*this, highPassCoefficients(angle, alpha));
}

namespace
{
float knobOctaves(float knob) noexcept
{
    return filterLog2(std::max(knob, 20.0f) * 0.05f);
}

// The filter inputs for a filter called on its own: the stored values as they are now and
// the engine's own modulation amount.
FilterInputs currentFilterInputs(SynthEngine& engine) noexcept
{
    engine.refreshSnapshot();
    FilterInputs in;
    prepareFilterInputs(in, engine, engine.effectiveModAmount);
    return in;
}
} // namespace

void prepareFilterInputs(FilterInputs& in, const SynthEngine& engine, float effectiveModAmount) noexcept
{
    const float* stored = engine.snapshot;
    in.sampleRate = engine.sampleRate();
    float depth = effectiveModAmount * 0.01f;
    if (stored[param::AFTERTOUCH_1] == 4.0f)
        depth += engine.smoothedChannelPressure * 0.0001f * stored[param::AFTERTOUCH_2];
    in.depth = depth;
    in.lfoAmount = stored[param::LFODEST_2];
    in.velocityOctaves = stored[param::VELOCITY_2] * engine.lastVelocity * 0.001f;
    in.aftertouchOctaves = engine.smoothedChannelPressure * stored[param::AFTERTOUCH_2] * 0.001f;
    in.tracking = static_cast<int>(stored[param::TRACKING]);
    in.twoStageLowPass = stored[param::FILTER_TYPE] == 1.0f;
    in.highPassOn = stored[param::HP_SWITCH] == 1.0f;

    // What sets the two filters apart: knob, envelope amount, routing, ceiling and resonance.
    const auto prepare = [stored](FilterInputs::Filter& f, bool lowPass, float knob, float envelopeAmount,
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
// The cutoff of one filter in every lane: the octave terms on top of the knob and the
// tracking, through powf, limited to 20 Hz .. the filter's maximum. A lane whose working LFO
// rate has stopped sees neither LFO nor depth. Like the oscillators, the loops run over whole
// vectors of lanes (Lanes.h); powf runs for the sounding lanes only.
template <int lanes>
KESTAVON_ALWAYS_INLINE void cutoffLanes(FilterLanes& F, const FilterInputs& in, const FilterInputs::Filter& f, float knob,
                 const SoundingVoices& sounding) noexcept
{
    alignas(32) LaneFloats exponent;
    const float filterDepth = in.depth, lfoAmount = in.lfoAmount;
    const float velocityOctaves = in.velocityOctaves, aftertouchOctaves = in.aftertouchOctaves;
    const float envelopeAmount = f.envelopeAmount;
    const bool lfoRouted = f.lfoRouted, velocityRouted = f.velocityRouted, aftertouchRouted = f.aftertouchRouted;
    for (int l = 0; l < lanes; ++l)
    {
        const float voiceLfo = F.lfo[l];
        const bool stopped = F.lfoRate[l] <= 0.0f;
        const float depth = stopped ? 0.0f : filterDepth;
        const float lfo = stopped ? 0.0f : voiceLfo;

        float octaves = envelopeAmount * F.envelopeValue[l];
        if (lfoRouted)
            octaves += depth * lfo * lfoAmount * 0.1f;
        if (velocityRouted)
            octaves += velocityOctaves;
        if (aftertouchRouted)
            octaves += aftertouchOctaves;
        exponent[l] = knob + F.tracking[l] + octaves - filterLog2Offset;
    }
    for (int k = 0; k < sounding.count; ++k)
    {
        const int l = sounding.voice[k];
        F.cutoff[l] = std::pow(2.0f, exponent[l]);
    }
    const float maximum = f.maximum;
    for (int l = 0; l < lanes; ++l)
        F.cutoff[l] = std::max(std::min(F.cutoff[l], maximum), 20.0f);
}

// One stage in every lane, in place on signal; the state moves on in the lanes of sounding
// voices only. A stage that leaves filterStageLimit (or is fed something that is not a number)
// is cleared and gives silence for this one sample, and starts afresh from the next.
template <typename Shape, bool highPass>
KESTAVON_ALWAYS_INLINE void runStageLanes(const StageCoefficientLanes& k, float* signal, StageLanes& state,
                                          const int32_t* live) noexcept
{
    for (int l = 0; l < Shape::lanes; ++l)
    {
        const StageCoefficients c { k.bandHold[l], k.step[l], k.lowStep[l], k.damping[l], k.gain[l] };
        const StageStep s = stepStage<highPass>(c, signal[l], state.band[l], state.low[l]);
        state.band[l] = laneState<Shape>(s.held ? s.band : 0.0f, state.band[l], live[l]);
        state.low[l] = laneState<Shape>(s.held ? s.low : 0.0f, state.low[l], live[l]);
        signal[l] = s.held ? s.out : 0.0f;
    }
}

// The key tracking term of both filters in every lane; F.tracking holds oscillator 1's
// frequency going in.
template <int lanes>
KESTAVON_ALWAYS_INLINE void trackingLanes(FilterLanes& F, int tracking) noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        const float tracked = filterLog2(F.tracking[l] * 0.33333334f) - filterLog2Offset;
        F.tracking[l] = tracking == 0 ? tracked : (tracking == 1 ? tracked * 0.5f : 4.3333335f);
    }
}

// One filter in every lane: the cutoff, the stage coefficients (stored in k) from the angle
// and the filter's inverse Q, and the first stage run on F.signal in place.
template <typename Shape, bool highPass>
KESTAVON_ALWAYS_INLINE void filterLanes(FilterLanes& F, const FilterInputs& in, const FilterInputs::Filter& f,
                                        StageCoefficientLanes& k, StageLanes& state, const SoundingVoices& sounding) noexcept
{
    constexpr int lanes = Shape::lanes;
    cutoffLanes<lanes>(F, in, f, f.knobOctaves, sounding);
    const float sampleRate = in.sampleRate;
    const double q = f.inverseQ;
    for (int l = 0; l < lanes; ++l)
    {
        const double angle = filterAngle(F.cutoff[l], sampleRate);
        const double alpha = filterSine(angle) * q * 0.5;
        const StageCoefficients c = highPass ? highPassStage(angle, alpha) : lowPassStage(angle, alpha);
        k.bandHold[l] = c.bandHold;
        k.step[l] = c.step;
        k.lowStep[l] = c.lowStep;
        k.damping[l] = c.damping;
        k.gain[l] = c.gain;
    }
    runStageLanes<Shape, highPass>(k, F.signal, state, sounding.live);
}
} // namespace

void lowPassLanes(FilterLanes& F, const FilterInputs& in, const SoundingVoices& sounding) noexcept
{
    withLaneShape(sounding, [&](auto shape) {
        using Shape = decltype(shape);
        auto& k = F.lowPass;
        filterLanes<Shape, false>(F, in, in.lowPass, k, F.lowPassState, sounding);
        if (in.twoStageLowPass)
            runStageLanes<Shape, false>(k, F.signal, F.lowPassStage2, sounding.live);
    });
}

void highPassLanes(FilterLanes& F, const FilterInputs& in, const SoundingVoices& sounding) noexcept
{
    withLaneShape(sounding, [&](auto shape) {
        filterLanes<decltype(shape), true>(F, in, in.highPass, F.highPass, F.highPassState, sounding);
    });
}

void prepareFilters(const SynthVoice& voice, int lane, FilterLanes& F) noexcept
{
    F.envelopeValue[lane] = voice.filterEnvelope.value;
    F.lfo[lane] = voice.lfo.output;
    F.lfoRate[lane] = voice.parentEngine->lfoRate;
    F.tracking[lane] = voice.oscillators[0].frequency;
}

void trackingLanes(FilterLanes& F, const FilterInputs& in, const SoundingVoices& sounding) noexcept
{
    withLaneShape(sounding, [&](auto shape) { trackingLanes<decltype(shape)::lanes>(F, in.tracking); });
}

namespace
{
// One voice on its own in its lane, for the single-filter operations.
SoundingVoices onlyVoice(const SynthVoice& voice) noexcept
{
    SoundingVoices one;
    one.add(voice.lane());
    return one;
}
} // namespace

float filterCutoff(SynthVoice& voice, float knob, bool lowPass) noexcept
{
    auto& engine = *voice.parentEngine;
    const auto in = currentFilterInputs(engine);
    auto& F = engine.voiceLanes.filters;
    const auto one = onlyVoice(voice);
    prepareFilters(voice, one.voice[0], F);
    trackingLanes(F, in, one);
    withLaneShape(one, [&](auto shape) {
        cutoffLanes<decltype(shape)::lanes>(F, in, lowPass ? in.lowPass : in.highPass, knobOctaves(knob), one);
    });
    return F.cutoff[one.voice[0]];
}

namespace
{
// One of a voice's filters on its own (the single-filter operations).
float runOneFilter(SynthVoice& voice, float x, bool lowPass) noexcept
{
    auto& engine = *voice.parentEngine;
    const auto in = currentFilterInputs(engine);
    auto& F = engine.voiceLanes.filters;
    const auto one = onlyVoice(voice);
    const int lane = one.voice[0];
    prepareFilters(voice, lane, F);
    trackingLanes(F, in, one);
    F.signal[lane] = x;
    if (lowPass)
        lowPassLanes(F, in, one);
    else
        highPassLanes(F, in, one);
    return F.signal[lane];
}
} // namespace

float lowPassFilter(SynthVoice& voice, float x) noexcept
{
    return runOneFilter(voice, x, true);
}

float highPassFilter(SynthVoice& voice, float x) noexcept
{
    return runOneFilter(voice, x, false);
}

} // namespace kestavon
