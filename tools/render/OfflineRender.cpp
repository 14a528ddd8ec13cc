/*
 * Produces MIDI sequences with time stamps in seconds, sets the processor's parameters, renders a
 * sequence block by block into one buffer and writes WAV files. Callers reset the parameters,
 * apply any preset and single values, and then call renderSequence, which prepares and releases
 * the processor itself. Functions that can fail return false or null, with a message in `error`.
 */
#include "OfflineRender.h"

#include <cmath>

namespace kestavon::render
{

juce::MidiMessageSequence demoPhrase()
{
    struct Note
    {
        double beat, beats;
        int note, velocity;
    };
    // Am7 - Fmaj7 - Cmaj7 - G, a melody on top, and a closing A minor chord.
    static const Note notes[] = {
        // chords (held just short of the bar line)
        { 0, 3.8, 45, 80 },  { 0, 3.8, 52, 70 },  { 0, 3.8, 55, 70 },  { 0, 3.8, 60, 70 },
        { 4, 3.8, 41, 80 },  { 4, 3.8, 48, 70 },  { 4, 3.8, 52, 70 },  { 4, 3.8, 57, 70 },
        { 8, 3.8, 48, 80 },  { 8, 3.8, 55, 70 },  { 8, 3.8, 59, 70 },  { 8, 3.8, 64, 70 },
        { 12, 3.8, 43, 80 }, { 12, 3.8, 50, 70 }, { 12, 3.8, 55, 70 }, { 12, 3.8, 59, 70 },
        { 16, 4.0, 45, 85 }, { 16, 4.0, 52, 75 }, { 16, 4.0, 57, 75 }, { 16, 4.0, 60, 75 }, { 16, 4.0, 64, 75 },
        // melody
        { 0, 1, 69, 100 },   { 1, 1, 72, 96 },    { 2, 1, 76, 104 },   { 3, 0.5, 74, 92 },  { 3.5, 0.5, 72, 90 },
        { 4, 1.5, 69, 100 }, { 5.5, 0.5, 67, 88 }, { 6, 1, 69, 96 },    { 7, 1, 72, 100 },
        { 8, 1, 67, 96 },    { 9, 1, 76, 108 },   { 10, 1, 74, 100 },  { 11, 1, 72, 96 },
        { 12, 2, 71, 100 },  { 14, 1, 74, 96 },   { 15, 1, 79, 110 },
        { 16, 4.0, 76, 100 },
    };
    // 120 BPM: the melody note at beat 3.5 lasting 0.5 beats plays from 1.75 s to 2.0 s, and a
    // chord held 3.8 beats from beat 0 stops at 1.9 s, just before the next chord.
    constexpr double secondsPerBeat = 0.5;

    juce::MidiMessageSequence sequence;
    for (const auto& n : notes)
    {
        // Each note is on channel 1 and has a matching note-off, so none is left hanging.
        sequence.addEvent(juce::MidiMessage::noteOn(1, n.note, static_cast<juce::uint8>(n.velocity)),
                          n.beat * secondsPerBeat);
        sequence.addEvent(juce::MidiMessage::noteOff(1, n.note), (n.beat + n.beats) * secondsPerBeat);
    }
    sequence.sort();
    return sequence;
}

bool readMidiFile(const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }
    juce::MidiFile midiFile;
    if (!midiFile.readFrom(stream))
    {
        error = file.getFullPathName() + " is not a standard MIDI file";
        return false;
    }
    midiFile.convertTimestampTicksToSeconds();

    // Cleared only after a successful read, so a failed read leaves the caller's sequence
    // unchanged; tracks merge at offset 0 and keep their own times.
    sequence.clear();
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        sequence.addSequence(*midiFile.getTrack(track), 0.0);
    sequence.sort();
    return true;
}

void resetToDefaults(KestavonAudioProcessor& processor)
{
    for (const auto& entry : parameterTable)
        if (auto* parameter = processor.apvts.getParameter(entry.id))
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

bool setParameterValue(KestavonAudioProcessor& processor, const juce::String& id, float value, juce::String& error)
{
    auto* parameter = processor.apvts.getParameter(id);
    if (parameter == nullptr)
    {
        error = "no parameter with the ID " + id;
        return false;
    }
    // NaN or infinity is refused before the range conversion.
    if (!std::isfinite(value))
    {
        error = "the value for " + id + " is not a number";
        return false;
    }
    // The value is in the parameter's own units and is mapped to 0..1 by its range; the value the
    // parameter then holds may differ, and RenderTool reads it back and reports it.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    return true;
}

bool applyPresetFile(KestavonAudioProcessor& processor, const juce::File& file, juce::String& error)
{
    const bool factory = file.hasFileExtension(".kvfpreset");
    // So loadPresetFromFile only ever sees an existing file with one of the two preset extensions.
    if (!file.existsAsFile() || !(factory || file.hasFileExtension(".kvpreset")))
    {
        error = file.getFullPathName() + " is not a preset file (.kvpreset or .kvfpreset)";
        return false;
    }
    if (!processor.loadPresetFromFile(file))
    {
        error = file.getFullPathName() + " could not be loaded (not a Kestavon preset of version 1.0 or 1.1)";
        return false;
    }
    return true;
}

juce::AudioBuffer<float> renderSequence(KestavonAudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const RenderSettings& settings)
{
    // A block size below 1 would stop the loop below from advancing.
    const int blockSize = juce::jmax(1, settings.blockSize);
    processor.setRateAndBufferSizeDetails(settings.sampleRate, blockSize);
    processor.prepareToPlay(settings.sampleRate, blockSize);

    const double lastEvent = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    // At 48000 Hz, with the last event at 10.0 s and a 2.5 s tail, this is 600000 samples; with no
    // events, only the tail is rendered.
    const auto totalSamples = static_cast<int>(std::ceil((lastEvent + settings.tailSeconds) * settings.sampleRate));
    const int channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> output(channels, totalSamples);
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;

    int nextEvent = 0;
    // 600000 samples in 512-sample blocks make 1171 full blocks and a last one of 448.
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int length = juce::jmin(blockSize, totalSamples - start);
        midi.clear();
        // Events go in once each, in order, while their sample position lies before this block's
        // end: 1.75 s at 48000 Hz is sample 84000, offset 32 in the block starting at 83968;
        // earlier positions clamp to offset 0.
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& message = sequence.getEventPointer(nextEvent)->message;
            const auto position = static_cast<int>(std::llround(message.getTimeStamp() * settings.sampleRate));
            if (position >= start + length)
                break;
            midi.addEvent(message, juce::jmax(0, position - start));
            ++nextEvent;
        }

        // The last block may be shorter; processBlock then sees exactly `length` samples without a
        // reallocation.
        block.setSize(channels, length, false, false, true);
        processor.processBlock(block, midi);
        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom(channel, start, block, channel, 0, length);
    }
    processor.releaseResources();
    return output;
}

std::unique_ptr<juce::AudioFormatWriter> createWavWriter(const juce::File& file, double sampleRate, int channels,
                                                         int bitsPerSample, juce::String& error)
{
    // The depth is checked before the file is touched, so a bad depth leaves an existing output
    // file in place.
    if (!isWavBitDepth(bitsPerSample))
    {
        error = "bits per sample must be 16, 24 or 32 (float)";
        return nullptr;
    }
    // Deleted first because a FileOutputStream on an existing file writes after its old contents.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return nullptr;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(channels), bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot make a WAV writer for " + file.getFullPathName();
        return nullptr;
    }
    // On success the writer deletes the stream; on the failure above, `stream` still owns it and
    // deletes it.
    stream.release(); // the writer owns the stream now
    return writer;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
              juce::String& error)
{
    const auto writer = createWavWriter(file, sampleRate, audio.getNumChannels(), bitsPerSample, error);
    if (writer == nullptr)
        return false;
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    return true;
}

} // namespace kestavon::render
