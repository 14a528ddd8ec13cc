/*
 * Turns the tool's arguments into RenderOptions one by one, checking each value as it is read and
 * returning at the first problem. Later options override earlier ones, and parameter assignments
 * collect in order. The output file is checked last, so arguments without an output fail with a
 * message.
 */
#include "RenderOptions.h"

#include <cmath>
#include <limits>

namespace kestavon::render
{

namespace
{
bool parseNumber(const juce::String& text, double& value)
{
    // The character check turns away words such as nan or inf and stray text; isfinite refuses an
    // overflow such as 1e999.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.-+eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite(value);
}

// Plain decimal digits only: no sign, point or exponent, so that "-3" or "1.5" is never taken
// for a neighbouring whole number.
bool parseWholeNumber(const juce::String& text, juce::uint64& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789"))
        return false;
    constexpr auto largest = std::numeric_limits<juce::uint64>::max();
    value = 0;
    for (auto p = trimmed.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto digit = static_cast<juce::uint64>(*p - '0');
        // Refuses any digit that would pass the uint64 maximum 18446744073709551615: after
        // 1844674407370955161, a final 5 is accepted because (max - 5) / 10 equals that value, but
        // a final 6 is refused because (max - 6) / 10 is one lower.
        if (value > (largest - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

juce::String checkOutput(const juce::File& output)
{
    // A default File stands for no output given.
    if (output == juce::File())
        return "no output file given";
    if (!output.hasFileExtension(".wav"))
        return "the output file must end in .wav";
    if (output.isDirectory())
        return output.getFullPathName() + " is a folder";
    // The parent folder must already exist; nothing here creates it.
    if (!output.getParentDirectory().isDirectory())
        return "there is no folder " + output.getParentDirectory().getFullPathName() + " for the output file";
    return {};
}
} // namespace

juce::String parseRenderOptions(const juce::StringArray& args, const juce::File& here, RenderOptions& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String value;
        // Consumes the next argument as the value, advancing i, or returns false when the
        // arguments run out.
        const auto needsValue = [&] {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        double number = 0;
        juce::uint64 whole = 0;

        // Help is only reached if no earlier argument has already returned an error.
        if (arg == "--help" || arg == "-h")
            return "help";
        if (arg == "--demo")
            options.demo = true;
        else if (arg == "--midi" || arg == "--preset")
        {
            if (!needsValue())
                return arg + " needs a file";
            (arg == "--midi" ? options.midiFile : options.presetFile) = here.getChildFile(value);
        }
        else if (arg == "--rate" || arg == "--tail")
        {
            if (!needsValue() || !parseNumber(value, number))
                return arg + " needs a number";
            if (arg == "--rate")
            {
                if (number < 8000 || number > 768000)
                    return "the rate must lie between 8000 and 768000 Hz";
                options.settings.sampleRate = number;
            }
            else
            {
                if (number < 0 || number > 600)
                    return "the tail must lie between 0 and 600 seconds";
                options.settings.tailSeconds = number;
            }
        }
        else if (arg == "--block")
        {
            if (!needsValue() || !parseWholeNumber(value, whole))
                return "--block needs a whole number";
            if (whole < 1 || whole > 65536)
                return "the block size must lie between 1 and 65536";
            options.settings.blockSize = static_cast<int>(whole);
        }
        else if (arg == "--bits")
        {
            // The range test comes before the cast, so a huge value cannot wrap into 16, 24 or 32.
            if (!needsValue() || !parseWholeNumber(value, whole) || whole > 32 || !isWavBitDepth(static_cast<int>(whole)))
                return "--bits must be 16, 24 or 32 (float)";
            options.bits = static_cast<int>(whole);
        }
        else if (arg == "--seed")
        {
            if (!needsValue() || !parseWholeNumber(value, whole))
                return "--seed needs a whole number from 0 to " + juce::String(std::numeric_limits<juce::uint64>::max());
            options.seeded = true;
            options.seed = whole;
        }
        else if (arg.startsWith("-"))
            return "unknown option " + arg;
        else if (arg.containsChar('='))
        {
            // Arguments starting with '-' never get here, so '-X=1' is an unknown option rather
            // than an assignment; parseNumber trims the value part.
            const auto id = arg.upToFirstOccurrenceOf("=", false, false).trim();
            if (findParameter(id) < 0)
                return "no parameter with the ID " + id + " (in " + arg + ")";
            if (!parseNumber(arg.fromFirstOccurrenceOf("=", false, false), number))
                return "the value in " + arg + " is not a number";
            // Assignments keep their order, so a repeated ID is applied each time and the last one
            // wins.
            options.assignments.emplace_back(id, static_cast<float>(number));
        }
        else if (options.output == juce::File())
            options.output = here.getChildFile(arg);
        else
            return "more than one output file given (" + arg + ")";
    }
    // Runs even when no output was given, which produces that message.
    return checkOutput(options.output);
}

} // namespace kestavon::render
