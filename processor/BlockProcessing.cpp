// The processor's audio path: adapting the engine to the host's rate, and turning each block
// of host MIDI and tempo into stereo samples. Both run on the host's audio thread.

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace kestavon;

namespace
{
constexpr float midiToPercent = 0.78740156f; // 100 / 127
constexpr int lowestPlayedNote = 21, highestPlayedNote = 108;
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
    // What has waited for this block start: the releases of the previous block's short notes,
    // then the structural changes asked for since (a voice reset among them), which rendering
    // never carries out, so that they cannot undo the notes this block starts.
    releaseDeferredNoteOffs();
    engine.applyPendingRequests();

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

    // Decay, sustain and release moves reach the notes already sounding from this block on.
    for (int i = 0; i < engine.activeVoiceLimit; ++i)
        if (engine.voices[i].isSounding())
            engine.voices[i].setupEnvelopeCoefficients(0.02f);

    float* const left = buffer.getWritePointer(0);
    float* const right = channels >= 2 ? buffer.getWritePointer(1) : left;
    const int samples = buffer.getNumSamples();
    for (int i = 0; i < samples; ++i)
    {
        engine.renderSample();
        left[i] = engine.outputLeft;
        right[i] = engine.outputRight;
    }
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
                noteOn(first, second);
            else
                noteOffFromMidi(first);
            break;

        case 0x80:
            if (size >= 3)
                noteOffFromMidi(first);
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

void KestavonAudioProcessor::noteOn(int note, int velocity)
{
    if (note < lowestPlayedNote || note > highestPlayedNote)
        return;

    // The key was pressed and released earlier in this block: that note ends here, before the
    // key starts again, as the events came.
    auto& deferred = deferredNoteOffs;
    if (deferred.waiting[note])
    {
        int* const last = deferred.keys + deferred.count;
        int* const at = std::find(deferred.keys, last, note);
        std::copy(at + 1, last, at);
        --deferred.count;
        deferred.waiting[note] = false;
        noteOff(note);
    }
    deferred.startedThisBlock[note] = true;

    if (engine.stored(param::MODE) < 1.0f)
    {
        engine.noteOnPoly(static_cast<float>(note), static_cast<float>(velocity));
    }
    else
    {
        pushHeldNote(note, velocity);
        engine.noteOnMono(static_cast<float>(note), static_cast<float>(velocity), 0);
        engine.returningToHeldNote = 0;
    }

    if (engine.glideNoteCount < 2)
        ++engine.glideNoteCount;
}

void KestavonAudioProcessor::noteOffFromMidi(int note)
{
    auto& deferred = deferredNoteOffs;
    if (!deferred.startedThisBlock[note])
    {
        noteOff(note);
        return;
    }
    if (!deferred.waiting[note])
    {
        deferred.waiting[note] = true;
        deferred.keys[deferred.count++] = note;
    }
}

void KestavonAudioProcessor::releaseDeferredNoteOffs()
{
    auto& deferred = deferredNoteOffs;
    for (int i = 0; i < deferred.count; ++i)
    {
        deferred.waiting[deferred.keys[i]] = false;
        noteOff(deferred.keys[i]);
    }
    deferred.count = 0;
    std::fill(std::begin(deferred.startedThisBlock), std::end(deferred.startedThisBlock), false);
}

void KestavonAudioProcessor::noteOff(int note)
{
    if (engine.stored(param::MODE) < 1.0f)
    {
        engine.noteOnPoly(static_cast<float>(note), 0.0f);
        return;
    }

    auto& stack = engine.monoNoteStack;
    int& top = engine.monoNoteStackTop;
    // The newest held key is the one sounding; releasing another one only takes it off the
    // stack, and the sounding note carries on untouched.
    const bool releasesSoundingKey = top >= 0 && stack[top].note == note;
    engine.noteOnMono(static_cast<float>(note), 0.0f, top > 0 ? 1 : 0);

    int slot = 0;
    while (slot <= top && stack[slot].note != note)
        ++slot;

    if (slot > top)
    {
        // Not a held key: the stack stays, and no key sounds again.
    }
    else if (top > 0)
    {
        for (int j = slot; j < top; ++j)
            stack[j] = stack[j + 1];
        stack[top] = {};
        --top;
        if (releasesSoundingKey)
            engine.noteOnMono(static_cast<float>(stack[top].note), static_cast<float>(stack[top].velocity), 1);
    }
    else
    {
        stack[0] = {};
        top = -1;
    }
    engine.returningToHeldNote = 1;
}

// The stack keeps the newest SynthEngine::monoNoteStackSize keys; the oldest falls off.
void KestavonAudioProcessor::pushHeldNote(int note, int velocity)
{
    auto& stack = engine.monoNoteStack;
    int& top = engine.monoNoteStackTop;
    if (++top == SynthEngine::monoNoteStackSize)
    {
        for (int j = 0; j < SynthEngine::monoNoteStackSize - 1; ++j)
            stack[j] = stack[j + 1];
        top = SynthEngine::monoNoteStackSize - 1;
    }
    stack[top] = { note, velocity };
}
