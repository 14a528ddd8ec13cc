// kestavon_render: plays the synth without a host. It drives the processor as a host would
// (prepareToPlay, then processBlock in blocks with MIDI) and writes the result to a WAV file.

#include "ExternalText.h"
#include "OfflineRender.h"
#include "RenderOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#ifndef KESTAVON_DEMO_PRESET
 #error "KESTAVON_DEMO_PRESET must name the factory preset that --demo plays"
#endif

using namespace kestavon;

namespace
{
// Printed to stdout for --help, and to stderr before any option error.
const char* const usage =
    "usage: kestavon_render [options] [ID=value ...] output.wav\n"
    "\n"
    "Renders MIDI through the Kestavon processor to a WAV file.\n"
    "\n"
    "  --midi FILE      a standard MIDI file (all tracks); without it, a built-in demo phrase\n"
    "  --demo           the built-in phrase played on a factory preset (a good first listen)\n"
    "  --preset FILE    parameter values from a preset file (.kvpreset or .kvfpreset)\n"
    "  --rate HZ        sample rate (default 48000)\n"
    "  --block N        block size in samples (default 512)\n"
    "  --tail SECONDS   audio rendered after the last MIDI event (default 2.5)\n"
    "  --bits 16|24|32  WAV sample format; 32 is float (default 24)\n"
    "  --seed N         fix the random generator (noise, drift, scatter) for repeatable renders;\n"
    "                   N is a whole number from 0 to 18446744073709551615\n"
    "  ID=value         a parameter in its own units, e.g. FILTER_1=800 OUTPUT_2=16; a value\n"
    "                   outside the range or between the steps takes the nearest it can (said\n"
    "                   on stderr)\n"
    "\n"
    "Every parameter starts from its default; then the demo preset (--demo), the preset and the\n"
    "ID=value settings apply in that order. The default Volume (OUTPUT_2=10) is -60 dB: a preset\n"
    "sets its own; without one, raise it (about 18 to 19) to hear a plain patch.\n";

// Every failure path in main returns through here with exit status 1.
int fail(const juce::String& message)
{
    std::fprintf(stderr, "kestavon_render: %s\n", message.toRawUTF8());
    return 1;
}

// The folder that relative paths start from, or none when its name is not UTF-8 text (JUCE's own
// look-up would take the name's bytes unchecked).
std::optional<juce::File> workingFolder()
{
    // The error_code overload makes an unreadable working folder end in nullopt rather than an
    // exception.
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    if (error)
        return std::nullopt;
#if JUCE_WINDOWS
    // On Windows the path is UTF-16 and is checked as such; elsewhere its bytes are checked as
    // UTF-8.
    const auto wide = path.wstring();
    const auto text = textFromUtf16(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
#else
    const auto text = textFromUtf8(path.c_str());
#endif
    return text.has_value() ? std::optional<juce::File>(juce::File(*text)) : std::nullopt;
}

// A value outside a parameter's range, or between its steps, becomes the nearest one the parameter
// holds; the render must not play a value other than the one asked for unannounced.
void reportValueUsed(const juce::RangedAudioParameter& parameter, const juce::String& id, float asked)
{
    const auto& range = parameter.getNormalisableRange();
    const float used = parameter.convertFrom0to1(parameter.getValue());
    // Differences within a millionth of the range's span count as equal: for a range of 0 to 20,
    // anything within 0.00002 of the asked value passes silently.
    if (std::abs(used - asked) <= 1.0e-6f * (range.end - range.start))
        return;
    // The reason depends only on whether the asked value lies outside the range; otherwise the
    // difference is put down to the step interval.
    const auto reason = asked < range.start || asked > range.end
                            ? juce::String::formatted("is outside %g to %g", range.start, range.end)
                            : juce::String::formatted("lies between steps of %g", range.interval);
    std::fprintf(stderr, "kestavon_render: %s=%g %s; using %g\n", id.toRawUTF8(), asked, reason.toRawUTF8(), used);
}
} // namespace

int main(int argc, char* argv[])
{
    // Names copied from other systems may hold bytes that are not UTF-8, which cannot become text.
    juce::StringArray args;
    // Starts at 1 to skip the program name, which parseRenderOptions does not expect.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = textFromUtf8(argv[i]);
        if (!arg.has_value())
            return fail("argument " + juce::String(i) + " is not UTF-8 text");
        args.add(*arg);
    }
    const auto here = workingFolder();
    if (!here.has_value())
        return fail("the name of the working folder is not UTF-8 text");

    render::RenderOptions options;
    // Parsed before the JUCE runtime starts, so help and bad arguments end the run without
    // starting it.
    if (const auto problem = render::parseRenderOptions(args, *here, options); problem.isNotEmpty())
    {
        if (problem == "help")
        {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fputs(usage, stderr);
        return fail(problem);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::MidiMessageSequence sequence;
    juce::String error;
    // Without --midi the demo phrase is played; --demo only adds the demo preset and does not
    // choose the sequence.
    if (options.midiFile != juce::File())
    {
        if (!render::readMidiFile(options.midiFile, sequence, error))
            return fail(error);
    }
    else
        sequence = render::demoPhrase();

    auto processor = std::make_unique<KestavonAudioProcessor>();
    // The order matches the usage text: defaults first, then the demo preset, the user's preset,
    // and the ID=value settings in command-line order, so each later step overrides the earlier
    // ones.
    render::resetToDefaults(*processor);
    if (options.demo && !render::applyPresetFile(*processor, juce::File(KESTAVON_DEMO_PRESET), error))
        return fail(error);
    if (options.presetFile != juce::File() && !render::applyPresetFile(*processor, options.presetFile, error))
        return fail(error);
    for (const auto& [id, value] : options.assignments)
    {
        if (!render::setParameterValue(*processor, id, value, error))
            return fail(error);
        // setParameterValue has already found this ID, so getParameter is not null here.
        reportValueUsed(*processor->apvts.getParameter(id), id, value);
    }
    // Without --seed the engine's random generator is left untouched.
    if (options.seeded)
        processor->engine.seedRandom(options.seed);

    // Opened before the render, so that a file that cannot be written ends the run at once.
    const auto writer = render::createWavWriter(options.output, options.settings.sampleRate,
                                                processor->getTotalNumOutputChannels(), options.bits, error);
    // A failure here ends the run before anything is rendered, though createWavWriter may already
    // have deleted an old output file.
    if (writer == nullptr)
        return fail(error);
    const auto audio = render::renderSequence(*processor, sequence, options.settings);
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        return fail("writing " + options.output.getFullPathName() + " failed");

    float peak = 0;
    double sumOfSquares = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        peak = juce::jmax(peak, audio.getMagnitude(channel, 0, audio.getNumSamples()));
        const float rms = audio.getRMSLevel(channel, 0, audio.getNumSamples());
        sumOfSquares += static_cast<double>(rms) * rms;
    }
    // The combined RMS is the root of the mean of the channels' mean squares: channels at 0.5 and
    // 0 give sqrt(0.125) ≈ 0.354, about -9.0 dBFS; jmax keeps a buffer with no channels from
    // dividing by zero.
    const double rms = std::sqrt(sumOfSquares / juce::jmax(1, audio.getNumChannels()));
    // Silence would be minus infinity decibels, so both levels are floored at -120 dBFS.
    std::printf("%s: %.2f s at %.0f Hz, %d channels, peak %.1f dBFS, RMS %.1f dBFS\n",
                options.output.getFullPathName().toRawUTF8(), audio.getNumSamples() / options.settings.sampleRate,
                options.settings.sampleRate, audio.getNumChannels(), juce::Decibels::gainToDecibels(peak, -120.0f),
                juce::Decibels::gainToDecibels(static_cast<float>(rms), -120.0f));
    // Only a warning: the file is already written and the exit status stays 0.
    if (peak >= 1.0f)
        std::printf("warning: the peak reaches full scale; lower OUTPUT_2 (Volume)\n");
    return 0;
}
