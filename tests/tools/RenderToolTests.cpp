// The render tool as a user meets it: options that cannot work are refused before anything is
// rendered, and a setting the parameter cannot take is reported with the value it took instead.

#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestavon;

#if !defined(KESTAVON_RENDER_TOOL) || !defined(KESTAVON_EXAMPLE_MIDI)
 #error "the render tool tests need the tool and the example MIDI file"
#endif

namespace
{
struct TemporaryFolder
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("kestavon-render-" + juce::Uuid().toString());
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
};

juce::String parse(std::initializer_list<const char*> args, const juce::File& here, render::RenderOptions& options)
{
    juce::StringArray list;
    for (const auto* arg : args)
        list.add(arg);
    return render::parseRenderOptions(list, here, options);
}

struct ToolRun
{
    int exitCode = -1;
    juce::String errors; // what the tool wrote to stderr
};

ToolRun runTool(const juce::StringArray& args)
{
    juce::StringArray command { KESTAVON_RENDER_TOOL };
    command.addArray(args);
    juce::ChildProcess tool;
    ToolRun run;
    if (!tool.start(command, juce::ChildProcess::wantStdErr))
        return run;
    run.errors = tool.readAllProcessOutput();
    if (tool.waitForProcessToFinish(120000))
        run.exitCode = static_cast<int>(tool.getExitCode());
    return run;
}
} // namespace

// Each option that cannot work is refused while the command line is read, and says which.
TEST(RenderTool, RefusesEveryBadOptionWhileReadingTheCommandLine)
{
    TemporaryFolder temporary;
    const auto& here = temporary.folder;
    here.getChildFile("taken.wav").createDirectory();

    const struct
    {
        std::initializer_list<const char*> args;
        const char* complaint;
    } cases[] = {
        { { "--bits", "8", "out.wav" }, "16, 24 or 32" },
        { { "--bits", "24.5", "out.wav" }, "16, 24 or 32" },
        { { "--seed", "-3", "out.wav" }, "--seed" },
        { { "--seed", "1.5", "out.wav" }, "--seed" },
        { { "--seed", "18446744073709551616", "out.wav" }, "--seed" },
        { { "--seed", "1e30", "out.wav" }, "--seed" },
        { { "--block", "12.5", "out.wav" }, "--block" },
        { { "--block", "0", "out.wav" }, "block size" },
        { { "--rate", "7999", "out.wav" }, "rate" },
        { { "--tail", "-1", "out.wav" }, "tail" },
        { { "--midi" }, "--midi needs a file" },
        { { "--frobnicate", "out.wav" }, "unknown option" },
        { { "NO_SUCH_ID=1", "out.wav" }, "NO_SUCH_ID" },
        { { "OSC1_1=half", "out.wav" }, "OSC1_1=half" },
        { { "out.txt" }, ".wav" },
        { { "a.wav", "b.wav" }, "more than one" },
        { {}, "no output file" },
        { { "missing/out.wav" }, "no folder" },
        { { "taken.wav" }, "is a folder" },
    };
    for (const auto& c : cases)
    {
        render::RenderOptions options;
        const auto problem = parse(c.args, here, options);
        SCOPED_TRACE(juce::StringArray(c.args.begin(), static_cast<int>(c.args.size())).joinIntoString(" ").toStdString());
        EXPECT_TRUE(problem.contains(c.complaint)) << "said: \"" << problem << "\"";
    }
}

// The whole range of a seed and every WAV format are taken as given; a value outside a
// parameter's range is left for the parameter to limit (and the tool to report).
TEST(RenderTool, TakesTheWholeRangeOfEachOption)
{
    TemporaryFolder temporary;
    render::RenderOptions options;
    ASSERT_EQ(parse({ "--seed", "18446744073709551615", "--bits", "32", "--block", "65536", "OSC1_1=5000", "out.wav" },
                    temporary.folder, options),
              juce::String());
    EXPECT_TRUE(options.seeded);
    EXPECT_EQ(options.seed, 18446744073709551615ull);
    EXPECT_EQ(options.bits, 32);
    EXPECT_EQ(options.settings.blockSize, 65536);
    ASSERT_EQ(options.assignments.size(), 1u);
    EXPECT_EQ(options.assignments[0], std::make_pair(juce::String("OSC1_1"), 5000.0f));
    EXPECT_EQ(options.output, temporary.folder.getChildFile("out.wav"));

    for (const auto* bits : { "16", "24" })
    {
        render::RenderOptions other;
        EXPECT_EQ(parse({ "--seed", "0", "--bits", bits, "out.wav" }, temporary.folder, other), juce::String());
        EXPECT_EQ(other.seed, 0u);
        EXPECT_EQ(other.bits, juce::String(bits).getIntValue());
    }
}

// The tool itself: a bad option ends it at once without a file; a setting outside its parameter's
// range is reported on stderr with the value used, which is the value the render then plays.
TEST(RenderTool, RefusesAtOnceAndSaysWhichValueItUsed)
{
    TemporaryFolder temporary;
    const auto out = [&](const char* name) { return temporary.folder.getChildFile(name).getFullPathName(); };
    // The lowest rate keeps the renders short under the sanitizers.
    const juce::StringArray phrase { "--midi", KESTAVON_EXAMPLE_MIDI, "--rate", "8000", "--tail", "0", "--seed", "5", "--bits", "32" };

    const auto refused = runTool({ "--bits", "8", out("refused.wav") });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.contains("16, 24 or 32")) << refused.errors;
    EXPECT_FALSE(temporary.folder.getChildFile("refused.wav").exists());

    auto limitedArgs = phrase;
    limitedArgs.addArray({ "OSC1_1=5000", "FILTER_4=-99", "FILTER_1=800", "OUTPUT_2=18.5", out("limited.wav") });
    const auto limited = runTool(limitedArgs);
    EXPECT_EQ(limited.exitCode, 0) << limited.errors;
    EXPECT_TRUE(limited.errors.contains("OSC1_1=5000") && limited.errors.contains("using 100")) << limited.errors;
    EXPECT_TRUE(limited.errors.contains("FILTER_4=-99") && limited.errors.contains("using -10")) << limited.errors;
    EXPECT_FALSE(limited.errors.contains("FILTER_1") || limited.errors.contains("OUTPUT_2")) << limited.errors;

    auto boundArgs = phrase;
    boundArgs.addArray({ "OSC1_1=100", "FILTER_4=-10", "FILTER_1=800", "OUTPUT_2=18.5", out("bound.wav") });
    const auto bound = runTool(boundArgs);
    EXPECT_EQ(bound.exitCode, 0) << bound.errors;
    EXPECT_FALSE(bound.errors.contains("kestavon_render")) << bound.errors;

    juce::MemoryBlock limitedWav, boundWav;
    ASSERT_TRUE(temporary.folder.getChildFile("limited.wav").loadFileAsData(limitedWav));
    ASSERT_TRUE(temporary.folder.getChildFile("bound.wav").loadFileAsData(boundWav));
    EXPECT_GT(limitedWav.getSize(), 8000u * 2 * 4 * 14) << "shorter than the phrase";
    EXPECT_TRUE(limitedWav == boundWav) << "the render did not play the values it reported";
}
