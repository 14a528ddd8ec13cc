// The benchmarks that build the processor need JUCE's message manager and GUI singletons alive
// for the whole run, as a host provides them.

#include <JuceHeader.h>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
