#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "TemporaryPresetRoot.h"

// JUCE needs its message manager and GUI singletons alive for the whole run (parameter
// trees, images, fonts and components all assume them). Every processor built in the run reads
// its presets from a folder of its own, never from the user's.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryPresetRoot presetRoot;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    // One-shot timers still pending (an editor refreshes its preset name 100 ms after it
    // opens) own their callbacks until they fire: let them fire before JUCE shuts down.
    runMessageLoopUntilTimersDueWithin(250);

    return result;
}
