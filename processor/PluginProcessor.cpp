#include "PluginProcessor.h"

#include "EditorGeometry.h"
#include "PluginEditor.h"

using namespace kestavon;

KestavonAudioProcessor::KestavonAudioProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, &undoManager, stateType, createParameterLayout())
{
    for (const auto* id : listenerRegistrationOrder)
        apvts.addParameterListener(id, this);

    loadInitialPreset();
}

KestavonAudioProcessor::~KestavonAudioProcessor()
{
    for (const auto* id : listenerRegistrationOrder)
        apvts.removeParameterListener(id, this);
}

const juce::String KestavonAudioProcessor::getName() const { return "Kestavon"; }
bool KestavonAudioProcessor::acceptsMidi() const { return true; }
bool KestavonAudioProcessor::producesMidi() const { return false; }
bool KestavonAudioProcessor::isMidiEffect() const { return false; }
double KestavonAudioProcessor::getTailLengthSeconds() const { return 0.0; }
void KestavonAudioProcessor::releaseResources() { notesEndRequested.store(true); }
void KestavonAudioProcessor::reset() { notesEndRequested.store(true); }

bool KestavonAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* KestavonAudioProcessor::createEditor()
{
    return new KestavonAudioProcessorEditor(*this);
}

bool KestavonAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KestavonAudioProcessor::restoreEditorWidth(double width)
{
    namespace g = kestavon::editor::geometry;
    if (getActiveEditor() != nullptr)
        return;
    const bool opensAtIt = width >= g::minimumWidth && width <= g::designWidth;
    editorWidth.store(opensAtIt ? static_cast<float>(width) : 0.0f);
}

void KestavonAudioProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    const int row = findParameter(parameterID);
    if (row >= 0)
        engine.setParameter(parameterTable[row].engineIndex, newValue);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // On Linux a VST3 host that has not attached its run loop (no editor opened yet) creates
    // instances on its own thread while the plug-in's messages and timers run on a thread of
    // the plug-in's own. The parameter tree starts its flush timer before it has finished
    // building its parameter table, so that timer could walk the table while it is being
    // filled. Holding the message thread until the instance is complete closes that window;
    // the VST3 wrapper destroys instances under the same lock. On the message thread itself
    // (standalone, or a host whose run loop is attached) the lock costs nothing.
    const juce::MessageManagerLock messageThreadHeld;
    return new KestavonAudioProcessor();
}
