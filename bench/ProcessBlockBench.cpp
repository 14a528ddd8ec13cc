// The whole audio path through processBlock, as a host drives it: 16 voices of the worst-case
// patch at three rates, both patches with 1 to 16 voices sounding at 48 kHz, and one note of the
// simple patch left sounding on its own in the first or in a later voice.

#include "BenchPatches.h"
#include "BenchSupport.h"
#include "OfflineRender.h"

#include <memory>

using namespace kestavon;

namespace
{
// Holds the first `keys` of worstCaseKeys; the first `released` of them are let go again in the
// second block.
void processHeldKeys(benchmark::State& state, const BenchPatch& patch, double rate, int keys, int released = 0)
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->engine.seedRandom(1);
    render::resetToDefaults(*processor);
    for (const auto& [index, value] : patch)
    {
        juce::String error;
        if (!render::setParameterValue(*processor, parameterTable[findParameterByEngineIndex(index)].id, value, error))
            state.SkipWithError(error.toRawUTF8());
    }
    processor->setRateAndBufferSizeDetails(rate, benchBlockSize);
    processor->prepareToPlay(rate, benchBlockSize);

    juce::AudioBuffer<float> buffer(2, benchBlockSize);
    juce::MidiBuffer midi;
    for (int k = 0; k < keys; ++k)
        midi.addEvent(juce::MidiMessage::noteOn(1, worstCaseKeys[k], static_cast<juce::uint8>(100)), 0);
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 64), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 40), 0);
    // The first block takes the note starts and controllers (processBlock empties the buffer),
    // the second the releases; the smoothed values settle and the released notes end before
    // timing, as while notes are held.
    processor->processBlock(buffer, midi);
    for (int k = 0; k < released; ++k)
        midi.addEvent(juce::MidiMessage::noteOff(1, worstCaseKeys[k]), 0);
    for (int i = 0; i < (released > 0 ? 4 : 1) * benchSettleSamples; i += benchBlockSize)
        processor->processBlock(buffer, midi);

    for (auto _ : state)
    {
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    finishHeldKeys(state, processor->engine.voices, keys - released, patch.name, rate);
}
} // namespace

static void processBlockWorstCase(benchmark::State& state)
{
    processHeldKeys(state, benchPatch(1), static_cast<double>(state.range(0)), 16);
}
BENCHMARK(processBlockWorstCase)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);

static void processBlockVoices(benchmark::State& state)
{
    processHeldKeys(state, benchPatch(state.range(0)), 48000.0, static_cast<int>(state.range(1)));
}
BENCHMARK(processBlockVoices)->Apply(voiceCountArguments)->Unit(benchmark::kMicrosecond);

// One note of the simple patch in voice 0, or in voice 7 with the seven notes below it let go:
// the two cost the same, the voice's state is moved to the first lane once.
static void processBlockLoneVoice(benchmark::State& state)
{
    const int voice = static_cast<int>(state.range(0));
    processHeldKeys(state, benchPatch(0), 48000.0, voice + 1, voice);
}
BENCHMARK(processBlockLoneVoice)->ArgName("voice")->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond);
