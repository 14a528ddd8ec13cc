#pragma once

#include <JuceHeader.h>

#include <memory>

namespace juce
{
// JUCE's own message pump step (defined in juce_events); modal loops are off in these builds.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// Runs the message loop until every timer that falls due within `milliseconds` from now has
// fired. JUCE fires due timers in the order they fall due, so a one-shot timer of that delay
// started now fires after all of them: the wait ends by that order, not after a span of wall
// time, which a busy machine's timer thread may overrun. The minute is only a guard against a
// timer thread that never runs.
inline void runMessageLoopUntilTimersDueWithin(int milliseconds)
{
    auto fired = std::make_shared<bool>(false);
    juce::Timer::callAfterDelay(milliseconds, [fired] { *fired = true; });
    const auto giveUp = juce::Time::getMillisecondCounter() + 60'000u;
    while (!*fired && juce::Time::getMillisecondCounter() < giveUp)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}
