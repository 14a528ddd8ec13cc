// The engine alone: 16 voices of the worst-case patch rendered sample by sample in blocks.

#include "BenchSupport.h"
#include "SynthEngine.h"
#include "WorstCasePatch.h"

#include <memory>

using namespace kestavon;

static void engineWorstCase(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    auto engine = std::make_unique<SynthEngine>();
    engine->seedRandom(1);
    engine->setSampleRate(rate);
    engine->midiTableInit();
    for (const auto& [index, value] : worstCasePatch)
        engine->setParameter(index, value);
    engine->applyPendingRequests();
    engine->channelPressure = 50;
    engine->modWheel = 30;
    for (const int key : worstCaseKeys)
        engine->noteOnPoly(static_cast<float>(key), 100);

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

    int sounding = 0;
    for (const auto& voice : engine->voices)
        sounding += voice.isSounding() ? 1 : 0;
    if (sounding != 16)
        state.SkipWithError("not every voice kept sounding");
    reportRealTimeFactor(state, rate);
}
BENCHMARK(engineWorstCase)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
