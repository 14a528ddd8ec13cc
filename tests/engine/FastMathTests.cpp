#include "FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestavon;

TEST(FastMath, FilterLog2FollowsTheDocumentedPoints)
{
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
        const float lowPassY = (row.resonance * 0.015725f - 0.3225f) * 3468673.0f;
        const double highPassY = row.resonance * 52897.26403823065 - 953885.0892139953;
        EXPECT_NEAR(inverseQFromBits(lowPassY), row.lowPassQ, 1e-6f) << row.resonance;
        EXPECT_NEAR(inverseQFromBits(highPassY), row.highPassQ, 1e-6f) << row.resonance;
    }
}
