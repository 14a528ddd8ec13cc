#pragma once

#include <benchmark/benchmark.h>

namespace kestavon
{

constexpr int benchBlockSize = 512;
// Samples rendered before a benchmark's timed loop: enough for every smoothed value to reach its
// setting (channel pressure moves 0.01 a sample).
constexpr int benchSettleSamples = 16384;

// Reports how many seconds of audio each second of CPU time renders.
inline void reportRealTimeFactor(benchmark::State& state, double sampleRate)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * benchBlockSize / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace kestavon
