// Feeds arbitrary bytes to setStateInformation, as a host does with a project file that may be
// damaged, truncated or from another product. Whatever the bytes, the instance must stay sane
// and its own saved state must restore into a new instance that saves it again unchanged. The
// same bytes then reach the built VST3 through its own setState, which reads the plug-in client's
// trailer before handing the rest to the plug-in: it must save only sane values and play on.

#include "FuzzSupport.h"
#include "RawVst3.h"

#include <cmath>

#ifndef KESTAVON_VST3_BUNDLE
#error "KESTAVON_VST3_BUNDLE must name the built Kestavon.vst3"
#endif

using namespace kestavon::fuzz;
namespace raw = kestavon::host::raw;

namespace
{
// The built VST3, loaded at the first input and kept for the run, with the state it started with.
struct Vst3Instance
{
    raw::Plugin plugin { juce::File(KESTAVON_VST3_BUNDLE), 48000.0, 256 };
    std::vector<char> freshState = plugin.getState();
};

Vst3Instance& vst3()
{
    static Vst3Instance instance;
    return instance;
}

void checkVst3InstanceIsSane(raw::Plugin& plugin)
{
    const auto own = raw::withoutWrapperTrailer(plugin.getState());
    const auto document = juce::AudioProcessor::getXmlFromBinary(own.data(), static_cast<int>(own.size()));
    if (document == nullptr)
        fail("the VST3 instance saves no state document");
    for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
    {
        // Children with other ids are kept as the document had them; they are no parameters.
        const int row = kestavon::findParameter(child->getStringAttribute("id"));
        if (row < 0)
            continue;
        const double value = child->getStringAttribute("value").getDoubleValue();
        if (!std::isfinite(value) || static_cast<float>(value) < kestavon::parameterTable[row].minimum
            || static_cast<float>(value) > kestavon::parameterTable[row].maximum)
            fail("the VST3 instance saves a parameter outside its range", child->toString());
    }

    raw::EventList events;
    events.noteOn(0, 57);
    events.noteOff(200, 57);
    plugin.process(256, &events);
    for (const auto* channel : { &plugin.left, &plugin.right })
        for (const float x : *channel)
            if (!std::isfinite(x))
                fail("the VST3 instance renders samples that are not finite");
}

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

    auto& built = vst3();
    built.plugin.setState(built.freshState.data(), built.freshState.size());
    built.plugin.setState(data, size);
    checkVst3InstanceIsSane(built.plugin);
    return 0;
}
