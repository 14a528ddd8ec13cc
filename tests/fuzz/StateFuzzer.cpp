// Feeds arbitrary bytes to setStateInformation, as a host does with a project file that may be
// damaged, truncated or from another product. Whatever the bytes, the instance must stay sane
// and its own saved state must restore into a new instance that saves it again unchanged.

#include "FuzzSupport.h"

using namespace kestavon::fuzz;

namespace
{
juce::String documentText(const juce::MemoryBlock& state)
{
    const auto document = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    return document != nullptr ? document->toString() : juce::String("(no document)");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > maxInputSize)
        return -1;

    auto& run = currentRun();
    auto& first = run.first;
    auto& second = run.second;
    run.resetFirst();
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
