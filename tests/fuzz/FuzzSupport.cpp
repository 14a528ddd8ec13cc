#include "FuzzSupport.h"
#include "TemporaryPresetRoot.h"

#include <cmath>

namespace kestavon::fuzz
{

namespace
{
juce::ScopedJuceInitialiser_GUI* juceRunning = nullptr;
TemporaryPresetRoot* presetRoot = nullptr;
Run* theRun = nullptr;

void shutDown()
{
    delete presetRoot;
    delete juceRunning;
}
} // namespace

// Called once, by LLVMFuzzerInitialize below.
static void startRun()
{
    juceRunning = new juce::ScopedJuceInitialiser_GUI();
    presetRoot = new TemporaryPresetRoot();

    // libFuzzer leaves through exit(). JUCE must shut down before its own function-level
    // statics go, and those come into being with the first instance: make one now, then
    // register the shutdown, which the exit handlers then run first. The run's own record
    // comes into being after that registration, so it goes before the shutdown.
    makeProcessor().reset();
    std::atexit(shutDown);

    static Run run;
    run.root = presetRoot->root;
    run.first = makeProcessor();
    run.second = makeProcessor();
    run.first->getStateInformation(run.freshState);
    theRun = &run;
}

Run& currentRun()
{
    return *theRun;
}

void Run::resetFirst()
{
    first->setStateInformation(freshState.getData(), static_cast<int>(freshState.getSize()));
}

std::unique_ptr<KestavonAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<KestavonAudioProcessor>();
    processor->prepareToPlay(48000.0, 256);
    return processor;
}

void fail(const char* what, const juce::String& detail)
{
    std::fprintf(stderr, "\n*** %s\n%s\n", what, detail.toRawUTF8());
    std::abort();
}

void checkParametersAreSane(KestavonAudioProcessor& processor)
{
    for (const auto& entry : parameterTable)
    {
        const float value = processor.apvts.getRawParameterValue(entry.id)->load();
        if (!std::isfinite(value) || value < entry.minimum || value > entry.maximum)
            fail("parameter outside its range", juce::String(entry.id) + " = " + juce::String(value));
        const float stored = processor.engine.stored(entry.engineIndex);
        if (!std::isfinite(stored))
            fail("engine holds a value that is not finite", entry.id);
    }
}

void checkItStillPlays(KestavonAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        midi.clear();
        for (const int note : { 45, 57, 64 })
        {
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
            if (block == 2)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        }
        buffer.clear();
        processor.processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite(buffer.getSample(channel, i)))
                    fail("the restored instance renders samples that are not finite");
    }
}

} // namespace kestavon::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kestavon::fuzz::startRun();
    return 0;
}
