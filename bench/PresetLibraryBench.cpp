// The preset library with a large collection: what a host pays to create an instance and read
// every program name, the program names alone once the list exists, and one build of the list.
//
// Each size gets a preset root of its own in a temporary folder, written once per run: a root
// with that many presets (half factory, half user), and two folders of that many presets each,
// between which the list build alternates so that every build reads a folder anew.

#include "PluginProcessor.h"
#include "TemporaryPresetRoot.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
juce::String presetText()
{
    juce::XmlElement document("Kestavon");
    document.createNewChildElement("VERSION")->setAttribute("version", "1.1");
    auto* param = document.createNewChildElement("PARAM");
    param->setAttribute("id", "OSC1_1");
    param->setAttribute("value", "50");
    return document.toString();
}

void writePresets(const juce::File& folder, int count)
{
    folder.createDirectory();
    const auto text = presetText();
    for (int i = 0; i < count; ++i)
    {
        const auto extension = i % 2 == 0 ? ".kvfpreset" : ".kvpreset";
        folder.getChildFile("Preset " + juce::String(i).paddedLeft('0', 5) + extension).replaceWithText(text);
    }
}

// The root for `count` presets, written on first use; the environment then points at it.
juce::File useRootWith(int count)
{
    static TemporaryPresetRoot temporary;
    static std::map<int, juce::File> roots;
    auto& root = roots[count];
    if (root == juce::File())
    {
        root = temporary.base.getChildFile("presets-" + juce::String(count));
        writePresets(root, count);
        writePresets(root.getChildFile("A"), count);
        writePresets(root.getChildFile("B"), count);
        // A host opens a library written long before: past the moment just after a change, when
        // the folders' times cannot yet be trusted to show the next one.
        juce::Thread::sleep(2500);
    }
    TemporaryPresetRoot::setRoot(root.getFullPathName());
    return root;
}
} // namespace

// A host loading the plug-in: a new instance (which loads its first preset), then the program
// list as the VST3 wrapper reads it, the count before every name.
static void createInstanceAndReadProgramNames(benchmark::State& state)
{
    useRootWith(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto processor = std::make_unique<KestavonAudioProcessor>();
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            benchmark::DoNotOptimize(processor->getProgramName(i));
    }
}
BENCHMARK(createInstanceAndReadProgramNames)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every program name once, after the list has been read once.
static void programNamesAfterFirstBuild(benchmark::State& state)
{
    useRootWith(static_cast<int>(state.range(0)));
    auto processor = std::make_unique<KestavonAudioProcessor>();
    const int count = processor->getNumPrograms();
    for (auto _ : state)
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(processor->getProgramName(i));
}
BENCHMARK(programNamesAfterFirstBuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One list of a folder that was not the one listed before.
static void oneListBuild(benchmark::State& state)
{
    useRootWith(static_cast<int>(state.range(0)));
    auto processor = std::make_unique<KestavonAudioProcessor>();
    bool inA = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!processor->isAtPresetRoot())
            processor->leavePresetFolder();
        processor->enterPresetFolder((inA = !inA) ? "A" : "B");
        state.ResumeTiming();
        benchmark::DoNotOptimize(processor->buildPresetList());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(oneListBuild)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
