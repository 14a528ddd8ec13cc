// How long a state block or preset file built to hurt takes to be refused or cleaned, through
// setStateInformation and through loadPresetFile; a FIFO named like a preset through the latter.

#include "PluginProcessor.h"
#include "TemporaryPresetRoot.h"
#include "processor/HostileDocuments.h"

#include <benchmark/benchmark.h>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
TemporaryPresetRoot& presetRoot()
{
    // Made on first call and kept for the whole run, so every benchmark in this file shares one
    // temporary root.
    static TemporaryPresetRoot root;
    // Set on every call, not only when the root is made, so a root pointed elsewhere in between
    // does not stay in force.
    TemporaryPresetRoot::setRoot(root.root.getFullPathName());
    return root;
}

void throughState(benchmark::State& state, size_t index)
{
    presetRoot();
    // The block is built once, outside the timed loop: a four-byte marker, the text's length
    // counting its terminating zero, then the text with that zero, so only setStateInformation is
    // timed.
    const auto text = kestavon::hostile::documents()[index].text();
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        out.write("VC2!", 4);
        out.writeInt(static_cast<int>(text.size()) + 1);
        out.write(text.data(), text.size() + 1);
    }
    // One processor serves every iteration, so each call restores over the state the last one
    // left.
    auto processor = std::make_unique<KestavonAudioProcessor>();
    for (auto _ : state)
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

void throughPresetFile(benchmark::State& state, size_t index)
{
    const auto text = kestavon::hostile::documents()[index].text();
    const auto file = presetRoot().root.getChildFile("Hostile.kvpreset");
    // Written without a terminating zero, unlike the state block; the name passed below leaves out
    // the extension.
    file.replaceWithData(text.data(), text.size());
    auto processor = std::make_unique<KestavonAudioProcessor>();
    for (auto _ : state)
        benchmark::DoNotOptimize(processor->loadPresetFile("Hostile", 0));
    file.deleteFile();
}

// A restored path of 80,000 plain names, then the program list, whose look-up of the folder
// falls back to the root.
void deepPathThenProgramList(benchmark::State& state)
{
    presetRoot();
    juce::XmlElement document(kestavon::stateType);
    // The attribute is "a" repeated with commas between, 160,001 characters in all.
    document.createNewChildElement("PATH")->setAttribute("path", juce::String::repeatedString("a,", 80000) + "a");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(document, block);
    auto processor = std::make_unique<KestavonAudioProcessor>();
    for (auto _ : state)
    {
        // Each iteration restores the state and then asks for the program count, so the timing
        // covers both the path's handling and the list look-up it leads to.
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        benchmark::DoNotOptimize(processor->getNumPrograms());
    }
}

#if !JUCE_WINDOWS
void fifoAsPresetFile(benchmark::State& state)
{
    const auto fifo = presetRoot().root.getChildFile("Pipe.kvpreset");
    // Nothing ever opens the pipe for writing, so a reader that opened it and waited for a writer
    // would hold this loop for good.
    mkfifo(fifo.getFullPathName().toRawUTF8(), 0600);
    auto processor = std::make_unique<KestavonAudioProcessor>();
    for (auto _ : state)
        benchmark::DoNotOptimize(processor->loadPresetFile("Pipe", 0));
    fifo.deleteFile();
}
#endif

// Runs during static initialisation, before main, and registers two benchmarks for each hostile
// document, passing its index so each benchmark reads its own text.
[[maybe_unused]] const bool registered = [] {
    const auto& all = kestavon::hostile::documents();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::string name = all[i].what;
        benchmark::RegisterBenchmark(("hostile/state/" + name).c_str(), throughState, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("hostile/preset file/" + name).c_str(), throughPresetFile, i)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("hostile/state/80,000-element PATH, then the program list", deepPathThenProgramList)
        ->Unit(benchmark::kMillisecond);
#if !JUCE_WINDOWS
    benchmark::RegisterBenchmark("hostile/preset file/FIFO", fifoAsPresetFile)->Unit(benchmark::kMillisecond);
#endif
    return true;
}();
} // namespace
