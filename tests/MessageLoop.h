#pragma once

#include <JuceHeader.h>

namespace juce
{
// JUCE's own message pump step (defined in juce_events); modal loops are off in these builds.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// Lets the message loop run for a while, so that timers and delayed calls can fire.
inline void runMessageLoopFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}
