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

// Ends a held-keys benchmark: fails it unless every key still sounds (a voice that ended early
// would have made the figures cheaper), then labels it with the patch and reports the rate.
template <typename Voices>
void finishHeldKeys(benchmark::State& state, const Voices& voices, int keys, const char* patchName, double sampleRate)
{
    int sounding = 0;
    for (const auto& voice : voices)
        sounding += voice.isSounding() ? 1 : 0;
    if (sounding != keys)
        state.SkipWithError("not every voice kept sounding");
    state.SetLabel(patchName);
    reportRealTimeFactor(state, sampleRate);
}

} // namespace kestavon
