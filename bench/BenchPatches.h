#pragma once

// The patches the speed benchmarks play, and the keys they hold.

#include "SimplePatch.h"
#include "WorstCasePatch.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <iterator>
#include <utility>

namespace kestavon
{

struct BenchPatch
{
    const char* name;
    const std::pair<param::Index, float>* values;
    std::size_t count;

    const std::pair<param::Index, float>* begin() const { return values; }
    const std::pair<param::Index, float>* end() const { return values + count; }
};

// Chosen by a benchmark argument: 0 the simple patch, 1 the worst case.
inline BenchPatch benchPatch(int64_t which)
{
    if (which == 0)
        return { "simple", simplePatch, std::size(simplePatch) };
    return { "worst case", worstCasePatch, std::size(worstCasePatch) };
}

// Arguments (patch, sounding voices) for both patches with 1, 2, 4, 8 and 16 keys held, the
// first of worstCaseKeys; poly note starts take the lowest free voices, so voices 0 .. n - 1
// sound.
inline void voiceCountArguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({ "patch", "voices" })->ArgsProduct({ { 0, 1 }, { 1, 2, 4, 8, 16 } });
}

} // namespace kestavon
