#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "TemporaryPresetRoot.h"

// JUCE needs its message manager and GUI singletons alive for the whole run (parameter
// trees, images, fonts and components all assume them). Every processor built in the run reads
// its presets from a folder of its own, never from the user's.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryPresetRoot presetRoot;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
