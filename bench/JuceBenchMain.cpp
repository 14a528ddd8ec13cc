// The benchmarks that build the processor need JUCE's message manager and GUI singletons alive
// for the whole run, as a host provides them.

#include "BenchMain.h"

#include <JuceHeader.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return kestavon::runBenchmarks(argc, argv);
}
