#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

// Drives the built Kestavon.vst3 the way a host does: through JUCE's own VST3 hosting, in this
// process, with nothing of the plug-in's code linked in.
namespace kestavon::host
{

// The bundle that the build produced (the plug-in's shared object lives inside it).
juce::File builtBundle();

// What a host's plug-in scan finds in the folder that holds the bundle.
juce::Array<juce::PluginDescription> scanBundleFolder();

// A new instance, loaded from the bundle and prepared for the rate and largest block.
std::unique_ptr<juce::AudioPluginInstance> loadInstance(double sampleRate = 48000.0, int maxBlockSize = 512);

// The plug-in's own parameters, in the order the host lists them: everything the host shows
// except the MIDI controller, bypass and program parameters that the VST3 wrapper adds.
std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& instance);

// Runs what is queued for the message thread (the host's parameter hand-over, timers).
void dispatchPendingMessages();

// Plain presets of these names in the preset root for as long as it lives: an instance made
// meanwhile lists them as its programs (a host sees a "Program" parameter from two on).
class PresetsInRoot
{
public:
    explicit PresetsInRoot(juce::StringArray presetNames);
    ~PresetsInRoot();

    const juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE(PresetsInRoot)
};

bool isWrapperParameter(const juce::AudioProcessorParameter& parameter);

// Sets every parameter of the plug-in to its default value, as a host's "reset" does.
void setAllToDefaults(juce::AudioPluginInstance& instance);

struct SignalCheck
{
    long long nonFinite = 0;
    long long denormal = 0;
    float peak = 0.0f;

    void add(const juce::AudioBuffer<float>& block);
};

// Processes one block of numSamples with the events and returns it (stereo, 2 channels).
// The buffer is reused: its contents are valid until the next call with the same buffer.
void processBlock(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples,
                  juce::MidiBuffer& events);

} // namespace kestavon::host
