#include "SynthEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using kestavon::SynthEngine;
namespace param = kestavon::param;

namespace
{
struct NoiseFixture : ::testing::Test
{
    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    kestavon::SynthVoice& voice = engine->voices[0];

    // A fixed generator state keeps the spectral estimates reproducible from run to run.
    NoiseFixture()
    {
        const uint32_t seed[4] = { 123456789u, 362436069u, 521288629u, 88675123u };
        std::copy(std::begin(seed), std::end(seed), engine->rngState);
    }

    // Level 10 passes the held value through unscaled.
    void configure(float sampleRate, float holdSetting, int type)
    {
        engine->setSampleRate(sampleRate);
        engine->workingNoise = 10.0f;
        engine->workingNoiseFreq = holdSetting;
        engine->setParameter(param::NOISE_TYPE, static_cast<float>(type));
    }

    // Counts the new values drawn over a number of samples; every sample must stay in [-1, 1].
    int countDraws(int samples)
    {
        int draws = 0;
        float previous = voice.noise.held;
        for (int i = 0; i < samples; ++i)
        {
            const float n = renderNoise(voice);
            EXPECT_LE(std::abs(n), 1.0f);
            if (n != previous)
                ++draws;
            previous = n;
        }
        return draws;
    }

    // Mean power per DFT bin in each octave of bins [4, 8), [8, 16) .. [256, 512) of
    // Hann-windowed 1024-sample blocks, in dB.
    std::vector<double> octaveDensities(int blocks)
    {
        constexpr int size = 1024;
        constexpr double twoPi = 6.283185307179586;
        std::vector<double> cosines(size), sines(size), window(size), power(size / 2, 0.0);
        for (int i = 0; i < size; ++i)
        {
            cosines[i] = std::cos(twoPi * i / size);
            sines[i] = std::sin(twoPi * i / size);
            window[i] = 0.5 - 0.5 * cosines[i];
        }
        std::vector<double> block(size);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < size; ++i)
                block[i] = renderNoise(voice) * window[i];
            for (int k = 4; k < size / 2; ++k)
            {
                double re = 0, im = 0;
                for (int i = 0; i < size; ++i)
                {
                    const int t = (k * i) & (size - 1);
                    re += block[i] * cosines[t];
                    im -= block[i] * sines[t];
                }
                power[k] += re * re + im * im;
            }
        }
        std::vector<double> densities;
        for (int low = 4; low < size / 2; low *= 2)
        {
            double sum = 0;
            for (int k = low; k < 2 * low; ++k)
                sum += power[k];
            densities.push_back(10.0 * std::log10(sum / low));
        }
        return densities;
    }
};

struct HoldRateCase
{
    float holdSetting;
    double drawsPerSecond;
};

class NoiseHoldRate : public NoiseFixture, public ::testing::WithParamInterface<HoldRateCase>
{
};
} // namespace

TEST_P(NoiseHoldRate, WhiteNoiseDrawsAtTheHoldRateAndStaysInRange)
{
    const auto c = GetParam();
    configure(44100.0f, c.holdSetting, 0);
    const int draws = countDraws(44100);
    // Two draws in a row can repeat a value (1 in 32768), so allow a little below.
    EXPECT_NEAR(draws, c.drawsPerSecond, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, NoiseHoldRate,
                         ::testing::Values(HoldRateCase { 0.0f, 20.0 }, HoldRateCase { 89.0f, 14021.73 },
                                           HoldRateCase { 127.0f, 20000.0 }));

TEST_F(NoiseFixture, WhiteNoiseSpansTheFullRange)
{
    configure(44100.0f, 127.0f, 0);
    float lowest = 0, highest = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const float n = renderNoise(voice);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    EXPECT_LT(lowest, -0.999f);
    EXPECT_GT(highest, 0.999f);
}

TEST_F(NoiseFixture, LevelScalesTheHeldValue)
{
    configure(44100.0f, 127.0f, 0);
    engine->workingNoise = 5.0f;
    for (int i = 0; i < 100; ++i)
    {
        const float n = renderNoise(voice);
        EXPECT_FLOAT_EQ(n, 0.5f * voice.noise.held);
    }
    engine->workingNoise = 0.0f;
    EXPECT_EQ(renderNoise(voice), 0.0f);
}

// Below the hold rate the noise draws once per sample; coming back to a normal rate must
// give the set hold rate at once, not a long run of per-sample draws.
TEST_F(NoiseFixture, HoldRateAboveTheSampleRateDrawsEverySampleAndRecovers)
{
    configure(8000.0f, 127.0f, 0);
    EXPECT_NEAR(countDraws(8000), 8000, 3);

    configure(44100.0f, 0.0f, 0);
    EXPECT_NEAR(countDraws(44100), 20, 1);
}

// With one draw per sample, white noise has a flat spectrum and pink noise falls by 3 dB per
// octave in power per hertz (equal power in every octave).
TEST_F(NoiseFixture, PinkFallsThreeDecibelsPerOctaveWhereWhiteIsFlat)
{
    const float holdRate = 127.0f * 157.32283f + 20.0f;
    struct Expectation
    {
        int type;
        double slope;
    };
    for (const auto e : { Expectation { 0, 0.0 }, Expectation { 1, -3.0 } })
    {
        configure(holdRate, 127.0f, e.type);
        for (int i = 0; i < 8192; ++i) // let the slowest pink pole settle before measuring
            renderNoise(voice);
        const auto densities = octaveDensities(100);
        for (size_t i = 1; i < densities.size(); ++i)
            EXPECT_NEAR(densities[i] - densities[i - 1], e.slope, 1.0) << "type " << e.type << ", octave " << i;
    }
}
