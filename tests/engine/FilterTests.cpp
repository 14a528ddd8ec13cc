#include "FastMath.h"
#include "SynthEngine.h"
#include "VoiceReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using kestavon::SynthEngine;
using kestavon::SynthVoice;
namespace param = kestavon::param;

namespace
{
constexpr double twoPi = 6.283185307179586;

// An engine at 44100 Hz with one voice at A-ish pitch, no modulation and the given filter knobs.
struct FilterFixture
{
    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    SynthVoice& voice = engine->voices[0];
    kestavon::FilterLanes& lanes = engine->voiceLanes.filters; // voice 0's state is in lane 0

    FilterFixture(float cutoff, float tracking, float resonance, float type = 0)
    {
        engine->setParameter(param::TRACKING, tracking);
        engine->setParameter(param::FILTER_3, resonance);
        engine->setParameter(param::FILTER_5, resonance);
        engine->setParameter(param::FILTER_TYPE, type);
        engine->smoothedLowPassCutoff = cutoff;
        engine->smoothedHighPassCutoff = cutoff;
        voice.oscillators[0].frequency = 60.0f;
    }

    // Steady-state peak gain of the filter for a sine at the given frequency.
    template <typename Filter>
    double gainAt(double frequency, Filter filter)
    {
        const int settle = 44100, measure = 4410;
        double peak = 0;
        for (int n = 0; n < settle + measure; ++n)
        {
            const float y = filter(static_cast<float>(std::sin(twoPi * frequency * n / 44100.0)));
            if (n >= settle)
                peak = std::max(peak, std::abs(static_cast<double>(y)));
        }
        return peak;
    }

    double lowPassGain(double frequency)
    {
        return gainAt(frequency, [this](float x) { return lowPassFilter(voice, x); });
    }
    double highPassGain(double frequency)
    {
        return gainAt(frequency, [this](float x) { return highPassFilter(voice, x); });
    }
};

double decibels(double gain) { return 20.0 * std::log10(gain); }
} // namespace

TEST(Filter, CutoffFollowsKnobAndKeyTracking)
{
    struct Case
    {
        const char* what;
        float knob, tracking, osc1Frequency, expected, tolerance;
    };
    const Case cases[] = {
        { "full tracking at 60 Hz", 1000, 0, 60, 998.0f, 1.0f },
        { "no tracking", 1000, 2, 60, 1009.7f, 0.1f },
        { "half tracking: knob / 20 x sqrt(f1 / 3)", 1000, 1, 60, 223.6f, 3.0f },
        { "full tracking an octave up doubles", 1000, 0, 120, 1996.0f, 3.0f },
        { "lowest knob", 20, 2, 60, 20.2f, 0.05f },
    };
    for (const auto& c : cases)
    {
        FilterFixture f(c.knob, c.tracking, 0);
        f.voice.oscillators[0].frequency = c.osc1Frequency;
        EXPECT_NEAR(filterCutoff(f.voice, c.knob, true), c.expected, c.tolerance) << c.what;
        EXPECT_NEAR(filterCutoff(f.voice, c.knob, false), c.expected, c.tolerance) << c.what;
    }
}

TEST(Filter, ModulationIsRoutedAndTheCutoffStaysInItsRange)
{
    FilterFixture f(1000, 2, 0);
    auto& engine = *f.engine;

    // Full envelope amount runs into the ceilings, a negative one into the floor.
    engine.setParameter(param::FILTER_4, 10);
    engine.setParameter(param::FILTER_6, 10);
    f.voice.filterEnvelope.value = 1.0f;
    EXPECT_EQ(filterCutoff(f.voice, 1000, true), 20000.0f);
    EXPECT_EQ(filterCutoff(f.voice, 1000, false), 12000.0f);
    engine.setParameter(param::FILTER_4, -10);
    EXPECT_EQ(filterCutoff(f.voice, 1000, true), 20.0f);
    engine.setParameter(param::FILTER_4, 0);
    engine.setParameter(param::FILTER_6, 0);

    // LFO routed to the high-pass only (LFO_FILTER 2): one octave up there, nothing on the low-pass.
    engine.setParameter(param::LFO_FILTER, 2);
    engine.setParameter(param::LFODEST_2, 10);
    engine.effectiveModAmount = 100;
    engine.lfoRate = 5;
    f.voice.lfo.output = 1.0f;
    EXPECT_NEAR(filterCutoff(f.voice, 1000, true), 1009.7f, 0.1f);
    EXPECT_NEAR(filterCutoff(f.voice, 1000, false), 2019.4f, 0.3f);

    // A stopped LFO gives no depth at all; the LFO's output stays the LFO's.
    engine.lfoRate = 0;
    EXPECT_NEAR(filterCutoff(f.voice, 1000, false), 1009.7f, 0.1f);
    EXPECT_EQ(f.voice.lfo.output, 1.0f);

    // Velocity to both filters (VELOCITY_1 3): 100 x 100 x 0.001 = 10 octaves.
    engine.setParameter(param::VELOCITY_1, 3);
    engine.setParameter(param::VELOCITY_2, 100);
    engine.lastVelocity = 100;
    EXPECT_EQ(filterCutoff(f.voice, 1000, true), 20000.0f);
    EXPECT_EQ(filterCutoff(f.voice, 1000, false), 12000.0f);
}

TEST(Filter, LowPassResponseAtItsCutoff)
{
    // The cookbook low-pass has gain Q at its cutoff: Q = 1 / 2.017681 at resonance 0 and
    // 1 / 0.05647 at 100. The 24 dB mode runs the stage twice, doubling the decibels.
    struct Case
    {
        float resonance, q;
    };
    for (const auto& c : { Case { 0, 2.017681f }, Case { 100, 0.056470f } })
    {
        FilterFixture one(1000, 2, c.resonance, 0);
        const double cutoff = filterCutoff(one.voice, 1000, true);
        const double expected = decibels(1.0 / c.q);
        EXPECT_NEAR(decibels(one.lowPassGain(cutoff)), expected, 0.3) << "12 dB, resonance " << c.resonance;
        EXPECT_NEAR(decibels(one.lowPassGain(100)), 0.0, 0.3) << "pass band";

        FilterFixture two(1000, 2, c.resonance, 1);
        EXPECT_NEAR(decibels(two.lowPassGain(cutoff)), 2 * expected, 0.6) << "24 dB, resonance " << c.resonance;
    }

    // Two octaves above the cutoff: about -24 dB for one stage, -48 dB for two.
    FilterFixture one(1000, 2, 0, 0), two(1000, 2, 0, 1);
    const double above = 4 * filterCutoff(one.voice, 1000, true);
    const double oneStage = decibels(one.lowPassGain(above));
    EXPECT_NEAR(oneStage, -24.6, 1.0);
    EXPECT_NEAR(decibels(two.lowPassGain(above)), 2 * oneStage, 0.5);
}

TEST(Filter, HighPassResponse)
{
    FilterFixture f(1000, 2, 100);
    const double cutoff = filterCutoff(f.voice, 1000, false);
    EXPECT_NEAR(decibels(f.highPassGain(cutoff)), decibels(1.0 / 0.056470), 0.3);
    EXPECT_NEAR(decibels(f.highPassGain(8000)), 0.0, 0.5);

    FilterFixture flat(1000, 2, 0);
    EXPECT_NEAR(decibels(flat.highPassGain(cutoff / 4)), -24.6, 1.0);
}

TEST(Filter, TwelveDecibelModeLeavesTheSecondStageAlone)
{
    FilterFixture f(1000, 2, 50, 1);
    f.lowPassGain(500);
    const float keptBand = f.lanes.lowPassStage2.band[0], keptLow = f.lanes.lowPassStage2.low[0];
    f.engine->setParameter(param::FILTER_TYPE, 0);
    f.lowPassGain(500);
    EXPECT_EQ(f.lanes.lowPassStage2.band[0], keptBand);
    EXPECT_EQ(f.lanes.lowPassStage2.low[0], keptLow);
}

TEST(Filter, ANonFiniteSampleDoesNotPoisonTheVoice)
{
    FilterFixture f(1000, 2, 100, 1);
    f.engine->setParameter(param::HP_SWITCH, 1);
    f.lowPassGain(500);
    EXPECT_TRUE(std::isfinite(lowPassFilter(f.voice, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(highPassFilter(f.voice, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(f.lanes.lowPassState.band[0], 0.0f);
    EXPECT_EQ(f.lanes.lowPassState.low[0], 0.0f);
    EXPECT_NEAR(decibels(f.lowPassGain(100)), 0.0, 0.5);
    EXPECT_NEAR(decibels(f.highPassGain(8000)), 0.0, 0.5);
}

TEST(Filter, ACutoffAtHalfTheRateStaysStable)
{
    // 16000 Hz is half of 32000 Hz: the folded angle would be 0, which puts both poles on the
    // unit circle, and the history left by earlier cutoffs would ramp up without end.
    const double angle = kestavon::filterAngle(16000.0f, 32000.0f);
    EXPECT_GE(angle, kestavon::filterMinimumAngle);

    kestavon::Biquad stage;
    stage.setLowPass(angle, kestavon::filterSine(angle) * 2.017681 * 0.5);
    stage.y1 = 0.5f;
    stage.y2 = 0.4f;
    float peak = 0, last = 0;
    for (int n = 0; n < 200000; ++n)
    {
        last = stage.process(0.0f);
        peak = std::max(peak, std::abs(last));
    }
    EXPECT_LT(peak, 1000.0f);
    EXPECT_LT(std::abs(last), 1e-3f);
}

// With coefficients that do not move, a stage is the biquad its cookbook coefficients
// describe: a saw through each filter at a strong resonance comes out as through the literal
// direct-form biquads on the same coefficients, but for the rounding of single precision. (Far
// below 1 kHz the direct form's own rounding grows beyond this bound.)
TEST(Filter, WithFixedCoefficientsAStageIsTheCookbookBiquad)
{
    enum Kind
    {
        lowPass12,
        lowPass24,
        highPass
    };
    struct Case
    {
        const char* what;
        Kind kind;
        float knob;
    };
    const Case cases[] = {
        { "12 dB low-pass at 1 kHz", lowPass12, 1000 }, { "12 dB low-pass at 5 kHz", lowPass12, 5000 },
        { "24 dB low-pass at 1 kHz", lowPass24, 1000 }, { "24 dB low-pass at 12 kHz", lowPass24, 12000 },
        { "high-pass at 1 kHz", highPass, 1000 },       { "high-pass at 12 kHz", highPass, 12000 },
    };
    for (const auto& c : cases)
    {
        FilterFixture f(c.knob, 2, 90, c.kind == lowPass24 ? 1.0f : 0.0f);
        const bool isLowPass = c.kind != highPass;
        f.engine->refreshSnapshot();
        kestavon::FilterInputs in;
        kestavon::prepareFilterInputs(in, *f.engine, 0);
        const double angle = kestavon::filterAngle(filterCutoff(f.voice, c.knob, isLowPass), 44100.0f);
        const double alpha = kestavon::filterSine(angle) * (isLowPass ? in.lowPass : in.highPass).inverseQ * 0.5;
        kestavon::Biquad first, second;
        for (auto* stage : { &first, &second })
            isLowPass ? stage->setLowPass(angle, alpha) : stage->setHighPass(angle, alpha);

        double signal = 0, difference = 0;
        for (int n = 0; n < 44100; ++n)
        {
            const double phase = 110.0 * n / 44100.0;
            const auto x = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
            float direct = first.process(x);
            if (c.kind == lowPass24)
                direct = second.process(direct);
            const float stage = isLowPass ? lowPassFilter(f.voice, x) : highPassFilter(f.voice, x);
            signal += static_cast<double>(direct) * direct;
            difference += (static_cast<double>(stage) - direct) * (static_cast<double>(stage) - direct);
        }
        EXPECT_LT(10.0 * std::log10(difference / signal), -100.0) << c.what;
    }
}

TEST(Filter, DelayOutputFiltersPassLowFrequenciesAndKeepTheirCoefficients)
{
    auto engine = std::make_unique<SynthEngine>();
    const auto coefficients = engine->delay.filterLeft;
    EXPECT_EQ(engine->delay.filterRight.a0, coefficients.a0);
    EXPECT_EQ(engine->delay.filterRight.b2, coefficients.b2);
    // Unity gain at DC: (a0 + a1 + a2) / (1 + b1 + b2).
    EXPECT_NEAR((coefficients.a0 + coefficients.a1 + coefficients.a2) / (1 + coefficients.b1 + coefficients.b2), 1.0f, 1e-4f);
}
