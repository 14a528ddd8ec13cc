#pragma once

#include <JuceHeader.h>

#include "ParameterTable.h"
#include "SynthEngine.h"

#include <atomic>

// The object the host talks to: buses, parameters, MIDI and audio, programs and state.
// It owns the engine by value, which makes it large: it is always created on the heap.
class KestavonAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    KestavonAudioProcessor();
    ~KestavonAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    int getPresetType() const { return presetType; }
    void setPresetType(int type) { presetType = type; }
    juce::String getPresetName() const { return presetName; }
    void setPresetName(juce::String name) { presetName = std::move(name); }
    float getEditorWidth() const { return editorWidth; }
    void setEditorWidth(float width) { editorWidth = width; }

    // Oscilloscope hand-over, message thread only: take the newest published frame, then read
    // it. Samples come negated so that a positive signal is drawn upward.
    void acquireScopeFrame() { engine.acquireScopeFrame(); }
    float getScopeSample(int index) const { return -engine.scopeSample(index); }

    float sampleRate = 0.0f;

private:
    juce::UndoManager undoManager { 30000, 30 };

public:
    juce::AudioProcessorValueTreeState apvts;
    kestavon::SynthEngine engine;

private:
    double hostBpm = 120.0;
    std::atomic<float>* rawParameterValues[kestavon::numParameters] = {};
    int currentProgram = 0;
    int presetType = 0;
    juce::String presetName;
    float editorWidth = 0.0f;
    juce::StringArray presetPath;
    juce::StringArray selectedPresetPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestavonAudioProcessor)
};
