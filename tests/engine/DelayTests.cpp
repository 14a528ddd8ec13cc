/*
 * Checks the engine's stereo delay by calling delay.process one sample at a time with an impulse,
 * random input or constant input, then looking at the outputs and the contents of the ring
 * buffers. The last argument to process is true when the stored PAN value is at most 0, which
 * these tests call Scatter off. Time is given in seconds and feedback and mix on a 0 to 100 scale,
 * and the engine's sample rate sets how many samples an echo lies behind its input.
 */
#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using kestavon::SynthEngine;
namespace param = kestavon::param;

namespace
{
struct StereoRun
{
    std::vector<float> left, right;
};

// Feeds an impulse (1 at sample 0 on both channels) through the delay.
StereoRun impulseThroughDelay(SynthEngine& engine, int samples, float time, float feedback, float mix)
{
    StereoRun run { std::vector<float>(samples), std::vector<float>(samples) };
    for (int n = 0; n < samples; ++n)
    {
        // The left and right channels are processed in place, so each sample's output replaces the
        // input value.
        float left = n == 0 ? 1.0f : 0.0f, right = left;
        engine.delay.process(left, right, time, feedback, mix, engine.sampleRate(), engine.stored(param::PAN) <= 0.0f);
        run.left[n] = left;
        run.right[n] = right;
    }
    return run;
}

// First sample at or after `from` whose magnitude exceeds a small threshold.
int onsetAfter(const std::vector<float>& signal, int from)
{
    // Returns -1 when nothing in the signal exceeds the threshold from `from` on.
    for (int n = from; n < static_cast<int>(signal.size()); ++n)
        if (std::abs(signal[n]) > 1e-4f)
            return n;
    return -1;
}

float peakBetween(const std::vector<float>& signal, int from, int to)
{
    float peak = 0;
    for (int n = from; n < to; ++n)
        peak = std::max(peak, std::abs(signal[n]));
    return peak;
}
} // namespace

// 0.25 s at 44100 Hz is 11025 samples. With Scatter off the left echo comes 40 ms later, which is
// 1764 more samples, giving 12789.
TEST(Delay, EchoSpacingFollowsTimeAndScatter)
{
    // 0.25 s at 44100 Hz: right after 11025 samples; left 40 ms later with Scatter off,
    // together with the right one with Scatter on.
    struct Case
    {
        float scatter;
        int rightEcho, leftEcho;
    };
    for (const auto& c : { Case { 0, 11025, 12789 }, Case { 1, 11025, 11025 } })
    {
        auto engine = std::make_unique<SynthEngine>();
        engine->setParameter(param::PAN, c.scatter);
        const auto run = impulseThroughDelay(*engine, 30000, 0.25f, 50, 100);
        // Searching from sample 200 skips the direct impulse.
        EXPECT_EQ(onsetAfter(run.right, 200), c.rightEcho) << "scatter " << c.scatter;
        EXPECT_NEAR(onsetAfter(run.left, 200), c.leftEcho, 1) << "scatter " << c.scatter;
    }
}

// The echoes fall by the feedback gain, feedback / 100, on every pass; at the top of the knob
// (a gain of exactly 1 would never let an echo die) the gain stays just under 1.
TEST(Delay, FeedbackSetsFirstEchoAndDecay)
{
    const std::pair<float, float> cases[] = {
        { 25.0f, 0.25f }, { 50.0f, 0.5f }, { 90.0f, 0.9f }, { 99.9f, 0.999f }, { 100.0f, kestavon::delayMaximumFeedbackGain },
    };
    for (const auto& [feedback, g] : cases)
    {
        auto engine = std::make_unique<SynthEngine>();
        engine->setParameter(param::PAN, 1);
        // 0.1 s is 4410 samples, so the direct sound and each echo are measured in a 200-sample
        // window starting at a multiple of 4410.
        const auto run = impulseThroughDelay(*engine, 4 * 4410 + 200, 0.1f, feedback, 100);
        const float direct = peakBetween(run.right, 0, 200);
        const float first = peakBetween(run.right, 4410, 4410 + 200);
        const float second = peakBetween(run.right, 2 * 4410, 2 * 4410 + 200);
        const float third = peakBetween(run.right, 3 * 4410, 3 * 4410 + 200);
        EXPECT_NEAR(first / direct, g, 1e-5f) << feedback;
        EXPECT_NEAR(second / first, g, 1e-5f) << feedback;
        EXPECT_NEAR(third / second, g, 1e-5f) << feedback;
    }
    EXPECT_LT(kestavon::delayMaximumFeedbackGain, 1.0f);

    // No feedback: the input through the output filter only, and no echo.
    auto engine = std::make_unique<SynthEngine>();
    // With feedback 0 the first echo is scaled by zero as well, so the window at 4410 stays
    // silent.
    const auto run = impulseThroughDelay(*engine, 6000, 0.1f, 0, 100);
    EXPECT_GT(peakBetween(run.right, 0, 200), 0.01f);
    EXPECT_LT(peakBetween(run.right, 4410, 4610), 1e-9f);
}

TEST(Delay, ZeroMixIsTheDrySignalAndKeepsTheRings)
{
    auto engine = std::make_unique<SynthEngine>();
    // Running an impulse first leaves content in the ring; the zero-mix run below must neither
    // change the output nor write to the ring.
    impulseThroughDelay(*engine, 100, 0.5f, 80, 50);
    const float keptCell = engine->delay.lineRight[0];
    ASSERT_NE(keptCell, 0.0f);

    uint32_t seed = 12345;
    for (int n = 0; n < 50000; ++n)
    {
        // A linear congruential step gives reproducible input between about -0.8 and 0.88 on the
        // left, with the right at -0.3 times the left.
        seed = seed * 1664525u + 1013904223u;
        const float dryLeft = static_cast<float>(seed >> 8) * 1e-7f - 0.8f, dryRight = -dryLeft * 0.3f;
        float left = dryLeft, right = dryRight;
        engine->delay.process(left, right, 0.5f, 80, 0, engine->sampleRate(), true);
        ASSERT_EQ(left, dryLeft);
        ASSERT_EQ(right, dryRight);
    }
    EXPECT_EQ(engine->delay.lineRight[0], keptCell);
}

TEST(Delay, DegenerateLengthsAndRatesBypassTheDelay)
{
    struct Case
    {
        const char* what;
        float sampleRate, time;
    };
    const Case cases[] = {
        { "time 0", 44100, 0 },
        { "time under one cell", 44100, 1e-6f },
        { "non-finite time", 44100, std::numeric_limits<float>::quiet_NaN() },
        { "rate whose second does not fit the ring", 201999, 0.5f },
        { "rate far above", 384000, 0.5f },
        { "ring too short to sweep", 2, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto engine = std::make_unique<SynthEngine>();
        engine->setSampleRate(c.sampleRate);
        for (int n = 0; n < 1000; ++n)
        {
            float left = 0.5f, right = -0.25f;
            // In each of these cases the input has to come back unchanged, sample for sample.
            engine->delay.process(left, right, c.time, 90, 100, engine->sampleRate(), true);
            ASSERT_EQ(left, 0.5f) << c.what;
            ASSERT_EQ(right, -0.25f) << c.what;
        }
    }

    // The highest rate that still fits: the echo comes one second minus a sample later.
    auto engine = std::make_unique<SynthEngine>();
    // At 192000 Hz a 1 s echo still fits the ring and arrives at sample 191999.
    engine->setSampleRate(192000);
    engine->setParameter(param::PAN, 1);
    const auto run = impulseThroughDelay(*engine, 192100, 1.0f, 50, 100);
    EXPECT_EQ(onsetAfter(run.right, 1000), 191999);
}

TEST(Delay, ANonFiniteInputDoesNotStayInTheRing)
{
    auto engine = std::make_unique<SynthEngine>();
    float left = std::numeric_limits<float>::quiet_NaN(), right = std::numeric_limits<float>::infinity();
    // A single NaN and infinity pair goes in first; 20000 finite samples after it must all come
    // out finite.
    engine->delay.process(left, right, 0.1f, 90, 50, engine->sampleRate(), true);
    for (int n = 0; n < 20000; ++n)
    {
        left = right = 0.1f;
        engine->delay.process(left, right, 0.1f, 90, 50, engine->sampleRate(), true);
        ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << n;
    }
}

TEST(Delay, ResetAllVoicesClearsTheRings)
{
    auto engine = std::make_unique<SynthEngine>();
    impulseThroughDelay(*engine, 100, 0.5f, 80, 50);
    // After the reset, one impulse sample is processed, and the left ring may then hold only zeros
    // and that impulse's 1.
    engine->resetAllVoices();
    impulseThroughDelay(*engine, 1, 0.5f, 80, 100);
    EXPECT_EQ(engine->delay.indexRight, 2);
    for (float cell : engine->delay.lineLeft)
        if (cell != 0.0f && cell != 1.0f)
            FAIL() << "old content left in the ring";
}
