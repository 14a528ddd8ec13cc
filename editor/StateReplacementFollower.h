#pragma once

#include <JuceHeader.h>

#include <functional>
#include <utility>

namespace kestavon::editor
{

// Calls `onReplaced` on the message thread each time the parameter tree's state is replaced as a
// whole: a state restore, a preset load. The tree's value changes (automation, gestures) do not
// count. The call comes as a message, after the code that replaced the tree on the message
// thread has returned, so bookkeeping done just after the replacement there (a loaded preset's
// name) is in place by then; a restore sets its own before it replaces the tree, on whichever
// thread it runs. Created and destroyed on the message thread; JUCE's value tree does not guard
// its listener list, so a restore on another thread at the very moment the window opens or
// closes would race with that (VST3 hosts restore on the message thread).
class StateReplacementFollower : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    StateReplacementFollower(juce::AudioProcessorValueTreeState& tree, std::function<void()> onReplacedCallback)
        : state(tree.state), onReplaced(std::move(onReplacedCallback))
    {
        state.addListener(this);
    }

    ~StateReplacementFollower() override
    {
        state.removeListener(this);
        cancelPendingUpdate();
    }

private:
    // The tree keeps its listeners when it is given another state object.
    void valueTreeRedirected(juce::ValueTree&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { onReplaced(); }

    juce::ValueTree& state;
    std::function<void()> onReplaced;

    JUCE_DECLARE_NON_COPYABLE(StateReplacementFollower)
};

} // namespace kestavon::editor
