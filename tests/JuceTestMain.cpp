#include <JuceHeader.h>
#include <gtest/gtest.h>

// JUCE needs its message manager and GUI singletons alive for the whole run (parameter
// trees, images, fonts and components all assume them).
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
