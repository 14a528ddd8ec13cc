// The whole audio path through processBlock, as a host drives it, with the worst-case patch.

#include "BenchSupport.h"
#include "OfflineRender.h"
#include "WorstCasePatch.h"

#include <memory>

using namespace kestavon;

static void processBlockWorstCase(benchmark::State& state)
{
    const auto rate = static_cast<double>(state.range(0));
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->engine.seedRandom(1);
    render::resetToDefaults(*processor);
    for (const auto& [index, value] : worstCasePatch)
    {
        juce::String error;
        if (!render::setParameterValue(*processor, parameterTable[findParameterByEngineIndex(index)].id, value, error))
            state.SkipWithError(error.toRawUTF8());
    }
    processor->setRateAndBufferSizeDetails(rate, benchBlockSize);
    processor->prepareToPlay(rate, benchBlockSize);

    juce::AudioBuffer<float> buffer(2, benchBlockSize);
    juce::MidiBuffer midi;
    for (const int key : worstCaseKeys)
        midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 64), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 40), 0);
    processor->processBlock(buffer, midi);

    for (auto _ : state)
    {
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportRealTimeFactor(state, rate);
}
BENCHMARK(processBlockWorstCase)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
