/*
 * Holds each fast approximation in FastMath to reference values and to the standard library, each
 * over the range and within the error the engine relies on. Several checks compare exact outputs
 * (fastSqrt, the resonance table, the coefficient points), so they fix the method bit for bit, not
 * just its accuracy.
 */
#include "FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestavon;

TEST(FastMath, FilterLog2FollowsTheDocumentedPoints)
{
    // The offset is removed before comparing. The two points err in opposite directions: 0.0055
    // above log2 1 and about 0.0054 below log2 10 = 3.3219.
    EXPECT_NEAR(filterLog2(1.0f) - filterLog2Offset, 0.0055f, 1e-4f);
    EXPECT_NEAR(filterLog2(10.0f) - filterLog2Offset, 3.3165f, 1e-4f);
    // Within a few hundredths of an octave of log2 over the filters' working range.
    for (float x = 0.01f; x < 2000.0f; x *= 1.37f)
        EXPECT_NEAR(filterLog2(x) - filterLog2Offset, std::log2(x), 0.02f) << x;
}

TEST(FastMath, FilterSineAndCosineStayCloseOnTheHalfTurn)
{
    constexpr double pi = 3.141592653589793;
    EXPECT_EQ(filterSine(0.0), 0.0);
    EXPECT_EQ(filterCosine(0.0), 1.0);
    // Accurate where cutoffs sit below about a quarter of the rate; looser toward pi.
    for (double x = 0.0; x < pi * 0.5; x += 0.01)
    {
        EXPECT_NEAR(filterSine(x), std::sin(x), 2e-4) << x;
        // The cosine is allowed more than seven times the sine's error.
        EXPECT_NEAR(filterCosine(x), std::cos(x), 1.5e-3) << x;
    }
}

TEST(FastMath, InverseQFromBitsGivesTheResonanceTable)
{
    struct Row
    {
        float resonance, lowPassQ, highPassQ;
    };
    const Row rows[] = {
        { 0, 2.017681f, 1.851711f },  { 25, 0.854194f, 0.795271f }, { 50, 0.351984f, 0.332343f },
        { 75, 0.138436f, 0.133525f }, { 100, 0.056470f, 0.056470f },
    };
    for (const auto& row : rows)
    {
        // Both arguments are linear in resonance and meet at 100: 1.25 x 3468673 = 4335841 and
        // 5289726.4 - 953885.1 = 4335841.3, which is why both columns read 0.056470 there.
        const float lowPassY = (row.resonance * 0.015725f - 0.3225f) * 3468673.0f;
        const double highPassY = row.resonance * 52897.26403823065 - 953885.0892139953;
        EXPECT_NEAR(inverseQFromBits(lowPassY), row.lowPassQ, 1e-6f) << row.resonance;
        EXPECT_NEAR(inverseQFromBits(highPassY), row.highPassQ, 1e-6f) << row.resonance;
    }
}

TEST(FastMath, FastLnFollowsTheNaturalLogarithmFromTheBitPattern)
{
    for (float x : { 0.01f, 0.5f, 1.0f, 2.0f, 51.0f, 1e6f })
        EXPECT_NEAR(fastLn(x), std::log(x), 0.045f) << x;
}

TEST(FastMath, CubicExpIsTheTaylorPolynomialOfTheExponential)
{
    // At 0 the result is one single-precision step below 1. Elsewhere the bound is c^4/24, the
    // first Taylor term the cubic leaves out.
    EXPECT_NEAR(cubicExp(0.0), 0.99999994, 1e-9);
    for (double c : { -0.5, -0.07, -1e-5, 0.04 })
        EXPECT_NEAR(cubicExp(c), std::exp(c), std::pow(std::abs(c), 4) / 24 + 1e-7) << c;
}

TEST(FastMath, FastPowIsACoarsePowerThatRisesWithItsBase)
{
    double previous = 0.0;
    for (double x = 0.01; x <= 1.0; x += 0.01)
    {
        const double p = fastPow(x, 0.8);
        // Each value may be off by 7%, but it must rise strictly with x; zero gives a tiny
        // positive value rather than 0.
        EXPECT_NEAR(p, std::pow(x, 0.8), 0.07 * std::pow(x, 0.8)) << x;
        EXPECT_GT(p, previous) << x;
        previous = p;
    }
    EXPECT_LT(fastPow(0.0, 0.8), 1e-200);
}

TEST(FastMath, FastSqrtHalvesTheExponent)
{
    EXPECT_EQ(fastSqrt(1.0f), 1.0f);
    EXPECT_EQ(fastSqrt(0.25f), 0.5f);
    // The points 0.5, 0.75 and 1 lie on the straight chord 0.5 + x/2, not on the square-root
    // curve.
    EXPECT_EQ(fastSqrt(0.5f), 0.75f);
    EXPECT_EQ(fastSqrt(0.75f), 0.875f);
    // Zero gives a tiny positive result, not 0.
    EXPECT_NEAR(fastSqrt(0.0f), 8.1e-20f, 0.1e-20f);
    for (float x = 0.05f; x < 1.0f; x += 0.05f)
        EXPECT_NEAR(fastSqrt(x), std::sqrt(x), 0.07f * std::sqrt(x)) << x;
}

TEST(FastMath, TaylorSineMatchesSineOverThreeQuartersOfACycleAndKeepsItsSignToTheEnd)
{
    for (float p = 0.0f; p < 4.7f; p += 0.01f)
        EXPECT_NEAR(taylorSine15(p), std::sin(p), 2e-3f) << p;
    // Beyond that the missing terms pull it further down: it stays negative up to 2 pi, so
    // the square LFO built on its sign keeps an even duty cycle.
    for (float p = 3.15f; p < 6.2831f; p += 0.01f)
        EXPECT_LT(taylorSine15(p), 0.0f) << p;
    EXPECT_NEAR(taylorSine15(6.27f), -0.1032f, 1e-3f);
}
