// The engine alone, rendered sample by sample in blocks: 16 voices of the worst-case patch at
// three rates, and both patches with 1 to 16 voices sounding at 48 kHz.

#include "BenchPatches.h"
#include "BenchSupport.h"
#include "SynthEngine.h"

#include <memory>

using namespace kestavon;

namespace
{
void renderHeldKeys(benchmark::State& state, const BenchPatch& patch, float rate, int keys)
{
    auto engine = std::make_unique<SynthEngine>();
    engine->seedRandom(1);
    engine->setSampleRate(rate);
    engine->midiTableInit();
    for (const auto& [index, value] : patch)
        engine->setParameter(index, value);
    engine->applyPendingRequests();
    engine->channelPressure = 50;
    engine->modWheel = 30;
    for (int k = 0; k < keys; ++k)
        engine->noteOnPoly(static_cast<float>(worstCaseKeys[k]), 100);

    // Settle the smoothed values first, as while a note is held.
    for (int i = 0; i < benchSettleSamples; ++i)
        engine->renderSample();

    float left[benchBlockSize], right[benchBlockSize];
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
        {
            engine->renderSample();
            left[i] = engine->outputLeft;
            right[i] = engine->outputRight;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }

    finishHeldKeys(state, engine->voices, keys, patch.name, rate);
}
} // namespace

static void engineWorstCase(benchmark::State& state)
{
    renderHeldKeys(state, benchPatch(1), static_cast<float>(state.range(0)), 16);
}
BENCHMARK(engineWorstCase)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

static void engineVoices(benchmark::State& state)
{
    renderHeldKeys(state, benchPatch(state.range(0)), 48000.0f, static_cast<int>(state.range(1)));
}
BENCHMARK(engineVoices)->Apply(voiceCountArguments)->Unit(benchmark::kMicrosecond);
