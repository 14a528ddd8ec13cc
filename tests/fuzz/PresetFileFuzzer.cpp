// Feeds arbitrary bytes as a preset file to loadPresetFile, as a user does who drops a damaged
// or foreign file into the preset folder. Whatever the bytes, the instance must stay sane, and
// what it then saves as a preset must load into a new instance with exactly the same values.

#include "FuzzSupport.h"

using namespace kestavon;
using namespace kestavon::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > maxInputSize)
        return -1;

    // Both extensions are read; the length's parity picks one without tying it to the content.
    const bool factory = (size & 1) != 0;
    auto& run = currentRun();
    auto& first = run.first;
    auto& second = run.second;
    const auto& root = run.root;
    run.resetFirst();
    const auto file = root.getChildFile(factory ? "Input.kvfpreset" : "Input.kvpreset");
    if (!file.replaceWithData(data, size))
        fail("could not write the input file");
    first->loadPresetFile("Input", factory ? 1 : 0);
    file.deleteFile();
    checkParametersAreSane(*first);

    if (!first->savePresetFile("Saved"))
        fail("could not save the loaded values as a preset");
    if (!second->loadPresetFile("Saved", 0))
        fail("a preset this instance saved does not load");
    root.getChildFile("Saved.kvpreset").deleteFile();

    for (const auto& entry : parameterTable)
    {
        const float saved = first->apvts.getRawParameterValue(entry.id)->load();
        const float loaded = second->apvts.getRawParameterValue(entry.id)->load();
        if (saved != loaded)
            fail("a saved preset loads with another value",
                 juce::String(entry.id) + ": " + juce::String(saved, 9) + " became " + juce::String(loaded, 9));
    }

    checkItStillPlays(*second);
    return 0;
}
