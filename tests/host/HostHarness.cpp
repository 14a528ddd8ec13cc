/*
 * Loads the built VST3 the way a host does and gives the tests small helpers around it. One lazily
 * built format manager supplies the VST3 format, which scans the bundle's folder; the single
 * description found there is cached and every instance is created from it and prepared. A test
 * environment makes the empty preset root at start and, at the end, drops the format manager and
 * then the root. PresetsInRoot writes and removes preset files in that root, and SignalCheck
 * tallies the samples of processed blocks.
 */
#include "HostHarness.h"
#include "TemporaryPresetRoot.h"

#include <gtest/gtest.h>

#include <cmath>

#ifndef KESTAVON_VST3_BUNDLE
#error "KESTAVON_VST3_BUNDLE must name the built Kestavon.vst3"
#endif

namespace juce
{
// JUCE's Linux message loop step; with modal loops off it is the way to run queued messages.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace kestavon::host
{

namespace
{
std::unique_ptr<juce::AudioPluginFormatManager> formatManager;

// Every instance starts from the defaults, in a preset folder of its own that holds nothing
// (the plug-in reads KESTAVON_PRESET_ROOT in this process). The formats must go before JUCE
// shuts down at the end of main, not at static destruction.
class HostEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { presetRoot = std::make_unique<TemporaryPresetRoot>(); }

    void TearDown() override
    {
        formatManager.reset();
        presetRoot.reset();
    }

private:
    std::unique_ptr<TemporaryPresetRoot> presetRoot;
};
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

juce::AudioPluginFormatManager& formats()
{
    if (formatManager == nullptr)
    {
        formatManager = std::make_unique<juce::AudioPluginFormatManager>();
        formatManager->addDefaultFormats();
    }
    return *formatManager;
}

juce::AudioPluginFormat& vst3Format()
{
    for (auto* format : formats().getFormats())
        if (format->getName() == "VST3")
            return *format;
    throw std::runtime_error("this host build has no VST3 format");
}

const juce::PluginDescription& description()
{
    // The lambda runs on the first call only; if it throws, the static stays uninitialised and the
    // next call scans again.
    static const juce::PluginDescription found = [] {
        const auto all = scanBundleFolder();
        if (all.size() != 1)
            throw std::runtime_error("scanning the bundle folder did not find exactly one plug-in");
        return all.getReference(0);
    }();
    return found;
}
} // namespace

juce::File builtBundle()
{
    return juce::File(KESTAVON_VST3_BUNDLE);
}

juce::Array<juce::PluginDescription> scanBundleFolder()
{
    juce::KnownPluginList list;
    // Only the folder that holds the bundle is searched, not recursively, and no dead-man's-pedal
    // file is kept.
    juce::PluginDirectoryScanner scanner(list, vst3Format(), juce::FileSearchPath(builtBundle().getParentDirectory().getFullPathName()),
                                         false, juce::File());
    juce::String name;
    // Each call scans one file and returns false once nothing is left.
    while (scanner.scanNextFile(true, name))
    {
    }
    return list.getTypes();
}

std::unique_ptr<juce::AudioPluginInstance> loadInstance(double sampleRate, int maxBlockSize)
{
    juce::String error;
    auto instance = formats().createPluginInstance(description(), sampleRate, maxBlockSize, error);
    if (instance == nullptr)
        throw std::runtime_error(("could not load the plug-in: " + error).toStdString());
    // The instance is prepared explicitly even though the rate and block size were already passed
    // when it was created.
    instance->prepareToPlay(sampleRate, maxBlockSize);
    return instance;
}

void dispatchPendingMessages()
{
    // With true, the call returns false as soon as the queue is empty, so this runs every queued
    // message and then stops.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

namespace
{
juce::File presetRoot()
{
    // The path comes from the variable that TemporaryPresetRoot sets for this process.
    return juce::File(juce::SystemStats::getEnvironmentVariable(TemporaryPresetRoot::variable, {}));
}
} // namespace

PresetsInRoot::PresetsInRoot(juce::StringArray presetNames) : names(std::move(presetNames))
{
    for (const auto& name : names)
        presetRoot().getChildFile(name + ".kvpreset").replaceWithText(R"(<Kestavon><VERSION version="1.1"/></Kestavon>)");
}

PresetsInRoot::~PresetsInRoot()
{
    for (const auto& name : names)
        presetRoot().getChildFile(name + ".kvpreset").deleteFile();
}

bool isWrapperParameter(const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName(1024);
    // This goes by name alone: a plug-in parameter called exactly "Bypass" or "Program" would be
    // counted as a wrapper parameter too.
    return name.startsWith("MIDI CC ") || name == "Bypass" || name == "Program";
}

std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : instance.getParameters())
        if (! isWrapperParameter(*parameter))
            own.push_back(parameter);
    return own;
}

void setAllToDefaults(juce::AudioPluginInstance& instance)
{
    for (auto* parameter : ownParameters(instance))
        parameter->setValue(parameter->getDefaultValue());
}

void SignalCheck::add(const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const float* samples = block.getReadPointer(channel);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float x = samples[i];
            // A non-finite sample is counted before any other check, and subnormal samples never
            // raise the peak, so the peak covers only finite, non-subnormal values.
            if (! std::isfinite(x))
                ++nonFinite;
            else if (std::fpclassify(x) == FP_SUBNORMAL)
                ++denormal;
            else
                peak = std::max(peak, std::abs(x));
        }
    }
}

void processBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples,
                  juce::MidiBuffer& events)
{
    // The allocation is kept when the block shrinks, and the buffer is cleared so the block does
    // not start with the previous block's samples.
    buffer.setSize(2, numSamples, false, false, true);
    buffer.clear();
    instance.processBlock(buffer, events);
}

} // namespace kestavon::host
