#include "HostHarness.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace kestavon;
using namespace kestavon::host;

namespace
{

// The parameters as the plug-in builds them from its table, made in this process so that the
// host's view of each one can be compared with the real thing.
class ReferenceProcessor final : public juce::AudioProcessor
{
public:
    ReferenceProcessor() : apvts(*this, nullptr, "Kestavon", createParameterLayout()) {}

    const juce::String getName() const override { return "Reference"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

juce::AudioProcessorParameter& parameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : ownParameters(instance))
        if (parameter->getName(1024) == name)
            return *parameter;
    throw std::runtime_error(("no parameter named " + name).toStdString());
}

void setPlain(juce::AudioPluginInstance& instance, const char* id, float value)
{
    const int row = findParameter(id);
    static ReferenceProcessor reference;
    auto* referenceParameter = reference.apvts.getParameter(id);
    parameterNamed(instance, parameterTable[row].name).setValue(referenceParameter->convertTo0to1(value));
}

// Parameters whose values make the engine draw from a generator seeded per instance or
// process-wide (noise, vintage and LFO drift, the random LFO shape, scatter pan). With these at
// rest, two instances with the same state must produce the same samples.
void silenceRandomSources(juce::AudioPluginInstance& instance)
{
    setPlain(instance, "NOISE", 0.0f);
    setPlain(instance, "OUTPUT_3", 0.0f);
    setPlain(instance, "LFO_4", 0.0f);
    setPlain(instance, "LFO_1", 6.0f);
    setPlain(instance, "PAN", 0.0f);
}

// One chord with every controller a keyboard sends, played through blocks whose sizes come
// from blockSize(i): held, bent, pressed and modulated, then released and left to ring out.
struct Performance
{
    SignalCheck whole, held, tail;
};

template <typename BlockSizes>
Performance playChord(juce::AudioPluginInstance& instance, double rate, BlockSizes&& blockSize,
                      double holdSeconds = 0.2, double tailSeconds = 0.4)
{
    const auto holdEnd = static_cast<long long>(rate * holdSeconds);
    const auto end = holdEnd + static_cast<long long>(rate * tailSeconds);
    const auto heldFrom = static_cast<long long>(rate * 0.05);
    const auto silentFrom = end - static_cast<long long>(rate * 0.15);

    Performance result;
    juce::AudioBuffer<float> buffer(2, 4096);
    juce::AudioBuffer<float> part;
    juce::MidiBuffer events;
    long long position = 0;
    for (int block = 0; position < end; ++block)
    {
        const int n = static_cast<int>(std::min<long long>(blockSize(block), end - position));
        events.clear();
        if (position == 0)
        {
            events.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 0);
            events.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 0);
            events.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 1), 0);
            events.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8) 127), 0);
        }
        if (position < holdEnd)
        {
            const double progress = static_cast<double>(position) / static_cast<double>(holdEnd);
            events.addEvent(juce::MidiMessage::pitchWheel(1, static_cast<int>(progress * 16383.0)), 0);
            events.addEvent(juce::MidiMessage::channelPressureChange(1, static_cast<int>(progress * 127.0)), 0);
            events.addEvent(juce::MidiMessage::controllerEvent(1, 1, static_cast<int>(127.0 - progress * 127.0)), 0);
        }
        if (position < holdEnd && position + n >= holdEnd)
        {
            events.addEvent(juce::MidiMessage::noteOff(1, 48), n - 1);
            events.addEvent(juce::MidiMessage::noteOff(1, 60), n - 1);
            events.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 0), n - 1);
            events.addEvent(juce::MidiMessage::noteOff(1, 67, (juce::uint8) 64), n - 1);
            events.addEvent(juce::MidiMessage::pitchWheel(1, 8192), n - 1);
            events.addEvent(juce::MidiMessage::channelPressureChange(1, 0), n - 1);
        }

        processBlock(instance, buffer, n, events);
        result.whole.add(buffer);
        for (long long i = 0; i < n; ++i)
        {
            const auto t = position + i;
            part.setDataToReferTo(buffer.getArrayOfWritePointers(), 2, static_cast<int>(i), 1);
            if (t >= heldFrom && t < holdEnd)
                result.held.add(part);
            else if (t >= silentFrom)
                result.tail.add(part);
        }
        position += n;
    }
    return result;
}

void expectClean(const SignalCheck& signal)
{
    EXPECT_EQ(signal.nonFinite, 0) << "samples that are NaN or infinite";
    EXPECT_EQ(signal.denormal, 0) << "denormal samples";
}

void expectPlayedAndReleased(const Performance& performance)
{
    EXPECT_GT(performance.held.peak, 1.0e-3f) << "silent while the chord is held";
    EXPECT_LT(performance.tail.peak, 1.0e-5f) << "still sounding after the release has ended";
}

std::vector<float> renderSequence(juce::AudioPluginInstance& instance, int blocks, int blockSize)
{
    std::vector<float> samples;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer events;
    for (int block = 0; block < blocks; ++block)
    {
        events.clear();
        if (block == 0)
        {
            events.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8) 100), 0);
            events.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 70), 0);
        }
        if (block == blocks / 2)
            events.addEvent(juce::MidiMessage::noteOff(1, 57), 0);
        processBlock(instance, buffer, blockSize, events);
        for (int channel = 0; channel < 2; ++channel)
            samples.insert(samples.end(), buffer.getReadPointer(channel), buffer.getReadPointer(channel) + blockSize);
    }
    return samples;
}

void processSilence(juce::AudioPluginInstance& instance, int blockSize)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer none;
    processBlock(instance, buffer, blockSize, none);
}

} // namespace

TEST(HostScan, FindsOneInstrumentWithItsDescriptor)
{
    const auto found = scanBundleFolder();
    ASSERT_EQ(found.size(), 1);
    const auto& plugin = found.getReference(0);
    EXPECT_EQ(plugin.pluginFormatName, "VST3");
    EXPECT_EQ(plugin.name, "Kestavon");
    EXPECT_EQ(plugin.manufacturerName, "Dovrin, LLC");
    EXPECT_EQ(plugin.category, "Instrument|Synth");
    EXPECT_EQ(plugin.version, "2.1");
    EXPECT_TRUE(plugin.isInstrument);
    EXPECT_EQ(plugin.numInputChannels, 0);
    EXPECT_EQ(plugin.numOutputChannels, 2);
}

TEST(HostScan, InstanceTakesMidiAndOffersOneStereoOutput)
{
    auto instance = loadInstance();
    EXPECT_EQ(instance->getName(), "Kestavon");
    EXPECT_TRUE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_EQ(instance->getBusCount(true), 0);
    ASSERT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ(instance->getTailLengthSeconds(), 0.0);
}

TEST(HostScan, AcceptsMonoOrStereoOutputAndRefusesSurround)
{
    auto instance = loadInstance();
    instance->releaseResources();

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(juce::AudioChannelSet::create5point1());
    EXPECT_FALSE(instance->checkBusesLayoutSupported(layout));

    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE(instance->setBusesLayout(layout));
    instance->prepareToPlay(48000.0, 256);
    EXPECT_EQ(instance->getTotalNumOutputChannels(), 1);

    // A host that runs the instrument in mono still gets clean samples in its one channel.
    juce::AudioBuffer<float> buffer(1, 256);
    juce::MidiBuffer events;
    SignalCheck signal;
    for (int block = 0; block < 40; ++block)
    {
        events.clear();
        if (block == 0)
            events.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        buffer.clear();
        instance->processBlock(buffer, events);
        signal.add(buffer);
    }
    expectClean(signal);
}

TEST(HostParameters, HostSeesThe82ParametersWithTheirNamesRangesAndDefaults)
{
    auto instance = loadInstance();
    ReferenceProcessor reference;
    const auto own = ownParameters(*instance);
    ASSERT_EQ(own.size(), static_cast<size_t>(numParameters));

    // The wrapper adds the 16 x 130 MIDI controller parameters and the bypass switch (and a
    // program parameter when there is more than one program); nothing else.
    const int wrapperParameters = instance->getParameters().size() - numParameters;
    EXPECT_TRUE(wrapperParameters == 16 * 130 + 1 || wrapperParameters == 16 * 130 + 2) << wrapperParameters;

    for (int row = 0; row < numParameters; ++row)
    {
        const auto& entry = parameterTable[row];
        SCOPED_TRACE(entry.id);
        const auto& hosted = *own[static_cast<size_t>(row)];
        const auto& expected = *reference.apvts.getParameter(entry.id);

        EXPECT_EQ(hosted.getName(1024), entry.name);
        EXPECT_EQ(hosted.isAutomatable(), entry.automatable);
        EXPECT_NEAR(hosted.getDefaultValue(), expected.getDefaultValue(), 1.0e-6f);
        // JUCE's VST3 wrapper publishes a step count only for parameters that call themselves
        // discrete (the on/off ones); integer parameters reach the host as continuous ranges
        // and snap to whole numbers inside the plug-in.
        EXPECT_EQ(hosted.getNumSteps(), expected.isDiscrete() ? expected.getNumSteps()
                                                              : juce::AudioProcessor::getDefaultNumParameterSteps());

        // The host shows values through the plug-in's own text: the ends of the range, the
        // default and points in between (the skewed ranges put them off the middle).
        for (const float normalised : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, expected.getDefaultValue() })
            EXPECT_EQ(hosted.getText(normalised, 1024), expected.getText(normalised, 1024)) << normalised;

        if (entry.type != ParameterType::Bool)
        {
            EXPECT_NEAR(hosted.getText(0.0f, 1024).getFloatValue(), entry.minimum, 1.0e-3f);
            EXPECT_NEAR(hosted.getText(1.0f, 1024).getFloatValue(), entry.maximum, 1.0e-3f);
            EXPECT_NEAR(hosted.getText(hosted.getDefaultValue(), 1024).getFloatValue(), entry.defaultValue, 1.0e-3f);
        }
    }
}

class HostRendering : public ::testing::TestWithParam<double>
{
};

TEST_P(HostRendering, ChordWithControllersIsCleanAudibleAndEndsAtEveryBlockSize)
{
    const double rate = GetParam();
    auto instance = loadInstance(rate, 4096);
    setAllToDefaults(*instance);

    for (const int size : { 1, 17, 64, 512, 4096 })
    {
        SCOPED_TRACE(size);
        const auto performance = playChord(*instance, rate, [size](int) { return size; });
        expectClean(performance.whole);
        expectPlayedAndReleased(performance);
    }

    // Sizes that change from block to block, down to single samples and up to the maximum.
    juce::Random random(static_cast<juce::int64>(rate));
    const auto performance = playChord(*instance, rate, [&random](int block) {
        return block % 7 == 0 ? 4096 : block % 5 == 0 ? 1 : 1 + random.nextInt(700);
    });
    expectClean(performance.whole);
    expectPlayedAndReleased(performance);
}

INSTANTIATE_TEST_SUITE_P(Rates, HostRendering, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST(HostRendering, NewRateBetweenBlocksWhileANoteSounds)
{
    auto instance = loadInstance(44100.0, 512);
    setAllToDefaults(*instance);

    juce::AudioBuffer<float> buffer(2, 4096);
    juce::MidiBuffer events;
    SignalCheck whole;
    std::vector<float> heldPeaks;

    // The host changes rate and block size without releasing anything first, as some do when
    // their audio device changes under a running project. A VST3 host deactivates the plug-in for
    // that, which ends its notes (HostileHost.HeldNotesEndWhenTheHostStopsProcessingOrDeactivates):
    // the host plays the note again at each rate, in the first block, where the old one ends.
    for (const auto& [rate, size] : std::initializer_list<std::pair<double, int>> {
             { 44100.0, 512 }, { 96000.0, 512 }, { 48000.0, 64 }, { 192000.0, 4096 }, { 22050.0, 256 }, { 88200.0, 17 } })
    {
        instance->prepareToPlay(rate, size);
        events.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 100), 0);
        SignalCheck held;
        for (int i = 0; i < static_cast<int>(rate * 0.1) / size; ++i)
        {
            processBlock(*instance, buffer, size, events);
            events.clear();
            held.add(buffer);
            whole.add(buffer);
        }
        heldPeaks.push_back(held.peak);
    }
    events.addEvent(juce::MidiMessage::noteOff(1, 69), 0);
    SignalCheck tail;
    for (int i = 0; i < 100; ++i)
    {
        processBlock(*instance, buffer, 17, events);
        events.clear();
        whole.add(buffer);
        if (i > 50)
            tail.add(buffer);
    }

    expectClean(whole);
    for (size_t i = 0; i < heldPeaks.size(); ++i)
        EXPECT_GT(heldPeaks[i], 1.0e-4f) << "silent after rate change " << i; // default Volume: -60 dB
    EXPECT_LT(tail.peak, 1.0e-5f);
}

TEST(HostAutomation, RandomParametersOnEveryBlockWhilePlaying)
{
    auto instance = loadInstance(48000.0, 1024);
    const auto own = ownParameters(*instance);
    juce::Random random(8);
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer events;
    SignalCheck signal;

    for (int block = 0; block < 1500; ++block)
    {
        events.clear();
        if (block % 10 == 0)
            events.addEvent(juce::MidiMessage::noteOn(1, 24 + random.nextInt(80), (juce::uint8) (1 + random.nextInt(127))), 0);
        if (block % 10 == 7)
            events.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        if (block % 3 == 0)
            events.addEvent(juce::MidiMessage::pitchWheel(1, random.nextInt(16384)), 0);

        for (int k = 0; k < 6; ++k)
            own[static_cast<size_t>(random.nextInt(numParameters))]->setValue(random.nextFloat());
        // Now and then a whole sweep of one parameter within a block, as drawn automation does.
        if (block % 50 == 0)
            for (int k = 0; k <= 20; ++k)
                own[static_cast<size_t>(block / 50 % numParameters)]->setValue(static_cast<float>(k) / 20.0f);

        processBlock(*instance, buffer, 1 + random.nextInt(1024), events);
        signal.add(buffer);
    }
    expectClean(signal);

    // After the storm, the defaults play a clean chord again.
    setAllToDefaults(*instance);
    const auto performance = playChord(*instance, 48000.0, [](int) { return 256; });
    expectClean(performance.whole);
    expectPlayedAndReleased(performance);
}

// The audio thread plays while an automation thread moves parameters and the message thread
// delivers them, saves the state and restores it, as a host does during playback.
TEST(HostAutomation, ParametersStateSavesAndRestoresFromOtherThreadsWhileProcessing)
{
    auto instance = loadInstance(48000.0, 256);
    const auto own = ownParameters(*instance);
    juce::MemoryBlock initialState;
    instance->getStateInformation(initialState);

    std::atomic<bool> done { false };
    SignalCheck signal;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer events;
        juce::Random random(3);
        for (int block = 0; block < 4000; ++block)
        {
            events.clear();
            if (block % 16 == 0)
                events.addEvent(juce::MidiMessage::noteOn(1, 36 + random.nextInt(60), (juce::uint8) 100), 0);
            if (block % 16 == 9)
                events.addEvent(juce::MidiMessage::allNotesOff(1), 0);
            processBlock(*instance, buffer, 1 + random.nextInt(256), events);
            signal.add(buffer);
        }
        done = true;
    });
    std::thread automation([&] {
        juce::Random random(4);
        while (! done)
        {
            own[static_cast<size_t>(random.nextInt(numParameters))]->setValue(random.nextFloat());
            std::this_thread::yield();
        }
    });

    for (int turn = 0; ! done; ++turn)
    {
        dispatchPendingMessages();
        if (turn % 20 == 0)
        {
            juce::MemoryBlock state;
            instance->getStateInformation(state);
            EXPECT_GT(state.getSize(), 0u);
        }
        if (turn % 100 == 50)
            instance->setStateInformation(initialState.getData(), static_cast<int>(initialState.getSize()));
        juce::Thread::sleep(1);
    }
    audio.join();
    automation.join();
    expectClean(signal);
}

TEST(HostState, RestoredInstanceSavesTheSameBlockAndRendersTheSameAudio)
{
    auto first = loadInstance(48000.0, 256);
    juce::Random random(11);
    for (auto* parameter : ownParameters(*first))
        parameter->setValue(random.nextFloat());
    silenceRandomSources(*first);
    setPlain(*first, "ENV1_1", 0.01f);
    setPlain(*first, "MIX_1", 8.0f);
    setPlain(*first, "OUTPUT_2", 10.0f);
    processSilence(*first, 256);

    juce::MemoryBlock saved;
    first->getStateInformation(saved);

    auto second = loadInstance(48000.0, 256);
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    processSilence(*second, 256);

    juce::MemoryBlock savedAgain;
    second->getStateInformation(savedAgain);
    EXPECT_TRUE(saved == savedAgain) << "the restored instance saves a different state block ("
                                     << saved.getSize() << " and " << savedAgain.getSize() << " bytes)";

    const auto firstAudio = renderSequence(*first, 200, 256);
    const auto secondAudio = renderSequence(*second, 200, 256);
    ASSERT_EQ(firstAudio.size(), secondAudio.size());
    size_t differing = 0;
    for (size_t i = 0; i < firstAudio.size(); ++i)
        differing += firstAudio[i] != secondAudio[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "samples that differ between the saved and the restored instance";
}

// A VST3 host takes the program as a parameter value in 0..1. A restored state names its preset
// but no row of the program list; the value the host then sees must stay in its range.
TEST(HostPrograms, ProgramValueStaysInRangeAfterRestoringANamedState)
{
    const PresetsInRoot presets({ "Bass", "Keys", "Pad" });
    auto instance = loadInstance();
    ASSERT_EQ(instance->getNumPrograms(), presets.names.size());
    juce::AudioProcessorParameter* program = nullptr;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName(1024) == "Program")
            program = parameter;
    ASSERT_NE(program, nullptr);

    juce::MemoryBlock state;
    instance->getStateInformation(state); // it names the first preset, loaded at creation
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    dispatchPendingMessages();
    EXPECT_GE(program->getValue(), 0.0f);
    EXPECT_LE(program->getValue(), 1.0f);
    instance.reset();
}

TEST(HostLifetime, InstancesAreDestroyedAndRecreatedManyTimes)
{
    // One instance stays loaded throughout, as in a project where others come and go.
    auto resident = loadInstance(44100.0, 512);
    auto useOnce = [] (int cycle) {
        auto instance = loadInstance(cycle % 2 == 0 ? 48000.0 : 96000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer events;
        events.addEvent(juce::MidiMessage::noteOn(1, 40 + cycle % 40, (juce::uint8) 100), 0);
        processBlock(*instance, buffer, 512, events);
        juce::MemoryBlock state;
        instance->getStateInformation(state);
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        processBlock(*instance, buffer, 512, events);
        SignalCheck signal;
        signal.add(buffer);
        expectClean(signal);
    };

    for (int cycle = 0; cycle < 5; ++cycle)
        useOnce(cycle);

#if defined(__GLIBC__) && ! defined(KESTAVON_SANITIZED)
    const auto inUse = [] { const auto info = mallinfo2(); return info.uordblks + info.hblkhd; };
    const auto before = inUse();
#endif
    for (int cycle = 5; cycle < 60; ++cycle)
        useOnce(cycle);
#if defined(__GLIBC__) && ! defined(KESTAVON_SANITIZED)
    // An instance holds several megabytes; 55 lost ones would show far above this margin.
    // (Sanitizer builds leave the leak check to LeakSanitizer at exit.)
    const auto after = inUse();
    EXPECT_LT(after, before + 4u * 1024u * 1024u) << "heap in use grew from " << before << " to " << after << " bytes";
#endif

    processSilence(*resident, 512);
}
