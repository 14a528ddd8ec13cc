#include "RenderOptions.h"

#include <cmath>
#include <cstdlib>

namespace kestavon::render
{

namespace
{
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.-+eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite(value);
}
} // namespace

juce::String parseRenderOptions(const juce::StringArray& args, const juce::File& here, RenderOptions& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&](juce::String& value) {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        juce::String value;
        double number = 0;

        if (arg == "--help" || arg == "-h")
            return "help";
        if (arg == "--demo")
            options.demo = true;
        else if (arg == "--midi" || arg == "--preset")
        {
            if (!needsValue(value))
                return arg + " needs a file";
            (arg == "--midi" ? options.midiFile : options.presetFile) = here.getChildFile(value);
        }
        else if (arg == "--rate" || arg == "--block" || arg == "--tail" || arg == "--bits" || arg == "--seed")
        {
            if (!needsValue(value) || !parseNumber(value, number))
                return arg + " needs a number";
            if (arg == "--rate")
            {
                if (number < 8000 || number > 768000)
                    return "the rate must lie between 8000 and 768000 Hz";
                options.settings.sampleRate = number;
            }
            else if (arg == "--block")
            {
                if (number < 1 || number > 65536)
                    return "the block size must lie between 1 and 65536";
                options.settings.blockSize = static_cast<int>(number);
            }
            else if (arg == "--tail")
            {
                if (number < 0 || number > 600)
                    return "the tail must lie between 0 and 600 seconds";
                options.settings.tailSeconds = number;
            }
            else if (arg == "--bits")
                options.bits = static_cast<int>(number);
            else
            {
                options.seeded = true;
                options.seed = static_cast<juce::uint64>(std::abs(number));
            }
        }
        else if (arg.startsWith("-"))
            return "unknown option " + arg;
        else if (arg.containsChar('='))
        {
            const auto id = arg.upToFirstOccurrenceOf("=", false, false).trim();
            if (!parseNumber(arg.fromFirstOccurrenceOf("=", false, false), number))
                return "the value in " + arg + " is not a number";
            options.assignments.emplace_back(id, static_cast<float>(number));
        }
        else if (options.output == juce::File())
            options.output = here.getChildFile(arg);
        else
            return "more than one output file given (" + arg + ")";
    }
    if (options.output == juce::File())
        return "no output file given";
    if (!options.output.hasFileExtension(".wav"))
        return "the output file must end in .wav";
    return {};
}

} // namespace kestavon::render
