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

} // namespace kestavon
