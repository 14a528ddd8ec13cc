#pragma once

// Drives the processor the way a host does, without a host: prepare, then process blocks with
// the MIDI that falls into each. Shared by the command-line render tool and the audio tests.

#include "PluginProcessor.h"

#include <memory>
#include <utility>
#include <vector>

namespace kestavon::render
{

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 2.5; // rendered after the last MIDI event, for releases and echoes
};

using ParameterValues = std::vector<std::pair<juce::String, float>>;

// A short poly phrase (four bars of chords and a melody at 120 BPM, then a closing chord),
// with time stamps in seconds.
juce::MidiMessageSequence demoPhrase();

// Reads a standard MIDI file and merges all its tracks, time stamps in seconds.
bool readMidiFile(const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

// Every parameter back to its default value, so that a render does not depend on the
// preset the instance happened to start with.
void resetToDefaults(KestavonAudioProcessor& processor);

// Sets a parameter by ID to a value in its own (not normalised) range, as a host would.
bool setParameterValue(KestavonAudioProcessor& processor, const juce::String& id, float value, juce::String& error);

// Applies the "PARAM" values of a preset file (root "Kestavon", "VERSION" 1.0 or 1.1).
bool applyPresetFile(KestavonAudioProcessor& processor, const juce::File& file, juce::String& error);

// Prepares the processor and renders the sequence plus the tail in blocks.
juce::AudioBuffer<float> renderSequence(KestavonAudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const RenderSettings& settings);

// The WAV sample formats written: 16 or 24-bit integer, or 32-bit float.
constexpr bool isWavBitDepth(int bitsPerSample)
{
    return bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

// Replaces `file` with an empty WAV file ready for samples; null (and `error` set) when it cannot.
std::unique_ptr<juce::AudioFormatWriter> createWavWriter(const juce::File& file, double sampleRate, int channels,
                                                         int bitsPerSample, juce::String& error);

// Writes a WAV file in one go.
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
              juce::String& error);

} // namespace kestavon::render
