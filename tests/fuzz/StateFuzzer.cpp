// Feeds arbitrary bytes to setStateInformation, as a host does with a project file that may be
// damaged, truncated or from another product. Whatever the bytes, the instance must stay sane
// and its own saved state must restore into a new instance that saves it again unchanged.

#include "FuzzSupport.h"

using namespace kestavon::fuzz;

namespace
{
// Building an instance costs far more than restoring one, so the run keeps two and puts the
// first back to a fresh instance's state before each input.
std::unique_ptr<KestavonAudioProcessor> first, second;
juce::MemoryBlock freshState;

juce::String documentText(const juce::MemoryBlock& state)
{
    const auto document = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    return document != nullptr ? document->toString() : juce::String("(no document)");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startUp();
    first = makeProcessor();
    second = makeProcessor();
    first->getStateInformation(freshState);
    std::atexit([] { first.reset(); second.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return -1;

    first->setStateInformation(freshState.getData(), static_cast<int>(freshState.getSize()));
    first->setStateInformation(data, static_cast<int>(size));
    checkParametersAreSane(*first);

    juce::MemoryBlock saved;
    first->getStateInformation(saved);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    juce::MemoryBlock savedAgain;
    second->getStateInformation(savedAgain);
    if (saved != savedAgain)
        fail("a saved state restores into a state that saves differently",
             documentText(saved) + "\n---\n" + documentText(savedAgain));

    checkItStillPlays(*second);
    return 0;
}
