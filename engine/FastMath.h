#pragma once

// Fast bit-level and polynomial approximations used by the engine. They are part of the
// synth's sound: the filters, envelopes and pan law are tuned to their exact errors, so
// none of them may be swapped for a library call.

#include <cstdint>
#include <cstring>

namespace kestavon
{

// Reinterpret the bits of a float / double without undefined behaviour.
inline uint32_t floatBits(float x) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline float floatFromBits(uint32_t bits) noexcept
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The double whose upper 32 bits are the given word and whose lower 32 bits are zero.
inline double doubleFromUpperWord(int32_t upper) noexcept
{
    const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(upper)) << 32;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Octave scale of the filters, from exponent and mantissa: for x > 0 the result minus
// 0.6587176 approximates log2(x) (0.0055 at 1, 3.3165 at 10).
inline float filterLog2(float x) noexcept
{
    const uint32_t bits = floatBits(x);
    const auto exponent = static_cast<int>((bits >> 23) & 0xFFu);
    const float mantissa = floatFromBits((bits & 0x807FFFFFu) | 0x3F800000u);
    return static_cast<float>(exponent - 128) + mantissa * (2.0f - 0.33582878f * mantissa);
}

// Offset between filterLog2 and a true base-2 logarithm.
constexpr float filterLog2Offset = 0.6587176f;

// Short polynomials for sine and cosine on [0, pi), as the filters use them.
inline double filterSine(double x) noexcept
{
    const double x2 = x * x;
    return x * (1.0 + x2 * (0.00761 * x2 - 0.16605));
}

inline double filterCosine(double x) noexcept
{
    const double x2 = x * x;
    return 1.0 + x2 * (0.03705 * x2 - 0.4967);
}

// The filters' inverse Q: roughly 2^(-y / 2^20) times a constant, built by writing
// trunc(1072632447 - y) into the upper word of a double. y must be finite and keep the
// word inside int32 (the resonance ranges do).
inline float inverseQFromBits(double y) noexcept
{
    return static_cast<float>(doubleFromUpperWord(static_cast<int32_t>(1072632447.0 - y)));
}

// The upper 32 bits of a double, as a signed word.
inline int32_t upperWord(double x) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
}

// Natural logarithm read off a float's bit pattern: the exponent field is a scaled log2, the
// mantissa bits fill in linearly. For x > 0; within 0.04 of ln x.
inline float fastLn(float x) noexcept
{
    return static_cast<float>(floatBits(x)) * 8.262958e-08f - 87.98997f;
}

// e^c by its cubic Taylor polynomial, in double precision. Close for |c| well below 1; the
// envelope coefficients and the mono velocity curve only feed it such values.
inline double cubicExp(double c) noexcept
{
    return ((c + 3.0) * c + 6.0) * c * 0.1666666567325592 + 0.9999999403953552;
}

// base^exponent for base > 0 by scaling the upper word of the double around the word of 1
// (less a bias). Coarse (a few percent) and monotonic in base.
inline double fastPow(double base, double exponent) noexcept
{
    const double word = (static_cast<double>(upperWord(base)) - 1072632447.0) * exponent + 1072632447.0;
    return doubleFromUpperWord(static_cast<int32_t>(static_cast<int64_t>(word)));
}

// Square root by halving the exponent in the bit pattern (signed arithmetic); exact at
// powers of four, a few percent high between them. fastSqrt(0) is 8.1e-20, not 0.
inline float fastSqrt(float x) noexcept
{
    const auto bits = static_cast<int32_t>(floatBits(x));
    return floatFromBits(static_cast<uint32_t>(((bits - 0x3F800000) >> 1) + 0x3F800000));
}

// Sine by its Taylor series through the 15th power, in single precision. Accurate over the
// first three quarters of a turn; toward 2 pi the missing terms pull it about 0.1 below the
// sine, which only the square LFO's sign test sees.
inline float taylorSine15(float p) noexcept
{
    const float p2 = p * p;
    const float p3 = p2 * p, p5 = p3 * p2, p7 = p5 * p2, p9 = p7 * p2;
    const float p11 = p9 * p2, p13 = p11 * p2, p15 = p13 * p2;
    return p - p3 / 6.0f + p5 * 0.008333334f - p7 * 0.0001984127f + p9 * 2.7557319e-6f
         - p11 * 2.5052108e-8f + p13 * 1.6059044e-10f - p15 * 7.647164e-13f;
}

} // namespace kestavon
