// The processor's audio path: adapting the engine to the host's rate, and turning each block
// of host MIDI and tempo into what the engine takes (note and controller events, the tempo),
// then into stereo samples. Both run on the host's audio thread.

#include "PluginProcessor.h"

#include <cmath>

using namespace kestavon;

namespace
{
constexpr float midiToPercent = 0.78740156f; // 100 / 127
} // namespace

void KestavonAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    // The engine refuses a rate it cannot render at and keeps the one in use.
    const auto rate = static_cast<float>(newSampleRate);
    if (engine.setSampleRate(rate))
        sampleRate = rate;

    engine.midiTableInit();

    for (int i = 0; i < numParameters; ++i)
        rawParameterValues[i] = apvts.getRawParameterValue(parameterTable[i].id);

    for (const int engineIndex : preparePushOrder)
        engine.setParameter(engineIndex, rawParameterValues[findParameterByEngineIndex(engineIndex)]->load());
}

void KestavonAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    engine.beginBlock();
    if (notesEndRequested.load(std::memory_order_relaxed) && notesEndRequested.exchange(false))
        engine.resetAllVoices();

    updateHostTempo();
    engine.beatsPerSecond = static_cast<float>(hostBpm) * 0.016666668f;

    for (const auto event : midi)
        handleMidiEvent(event.data, event.numBytes);
    midi.clear();

    // Without an output channel there is nothing to render into; the MIDI above still counts,
    // so no note hangs.
    const int channels = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    if (channels <= 0)
        return;

    float* const left = buffer.getWritePointer(0);
    float* const right = channels >= 2 ? buffer.getWritePointer(1) : left;
    engine.renderBlock(left, right, buffer.getNumSamples());
}

// The host's bypass. This plug-in has no bypass parameter of its own, so hosts switch the one the
// plug-in client adds, and JUCE's default would drop the block's MIDI: a note released while
// bypassed would sound on afterwards. The engine goes on hearing and playing every note; only
// the output is silent.
void KestavonAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock(buffer, midi);
    buffer.clear();
}

void KestavonAudioProcessor::updateHostTempo()
{
    // Without a play head the tempo of the previous block stands.
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    double bpm = 120.0;
    if (const auto position = head->getPosition())
        if (const auto tempo = position->getBpm())
            bpm = *tempo;
    if (std::isfinite(bpm))
        hostBpm = bpm;
}

// Reads the raw bytes so that no MIDI message object is built on the audio thread. Sample
// positions and channels are not looked at: every event acts before the block's first sample.
void KestavonAudioProcessor::handleMidiEvent(const juce::uint8* data, int size)
{
    if (size < 2)
        return;
    const int status = data[0] & 0xF0;
    const int first = data[1] & 0x7F;
    const int second = size >= 3 ? data[2] & 0x7F : 0;

    switch (status)
    {
        case 0x90:
            if (size < 3)
                return;
            if (second > 0)
                engine.noteOn(first, second);
            else
                engine.noteOff(first);
            break;

        case 0x80:
            if (size >= 3)
                engine.noteOff(first);
            break;

        case 0xD0:
            engine.channelPressure = static_cast<float>(first) * midiToPercent;
            break;

        case 0xE0:
        {
            if (size < 3)
                return;
            const float bend = static_cast<float>(first | (second << 7)) * 0.0001220703125f - 1.0f;
            // A small dead zone around the centre, so a wheel that does not spring back
            // exactly leaves the pitch alone.
            engine.pitchBend = (bend > -0.01f && bend < 0.01f) ? 0.0f : bend;
            break;
        }

        case 0xB0:
            if (size >= 3 && first == 1)
                engine.modWheel = static_cast<float>(second) * midiToPercent;
            break;

        default:
            break;
    }
}
