#include "HostHarness.h"
#include "RawVst3.h"
#include "RealtimeProbe.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace kestavon::host;

namespace
{
constexpr const char* plugInFile = "Kestavon.so";

class HostRealtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = loadInstance(48000.0, 1024);
        ASSERT_GT(realtime::watchPlugInCode(plugInFile), 0) << "found none of the plug-in's functions";
        ASSERT_TRUE(realtime::watchesFunction("KestavonAudioProcessor::processBlock"));
        realtime::reset();
    }

    // A session as a host plays it: a chord with controllers, parameters moved on every
    // block (the structural ones among them), block sizes changing from 1 to 1024.
    void playSession(bool watched)
    {
        juce::Random random(5);
        const auto own = ownParameters(*instance);
        juce::AudioBuffer<float> buffer(2, 1024);
        juce::MidiBuffer events;
        for (int block = 0; block < 600; ++block)
        {
            events.clear();
            if (block % 40 == 0)
                for (const int note : { 48, 55, 60, 64, 67, 72 })
                    events.addEvent(juce::MidiMessage::noteOn(1, note + random.nextInt(3), (juce::uint8) 100), 0);
            if (block % 40 == 30)
                for (int note = 48; note < 76; ++note)
                    events.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            events.addEvent(juce::MidiMessage::pitchWheel(1, random.nextInt(16384)), 0);
            events.addEvent(juce::MidiMessage::channelPressureChange(1, random.nextInt(128)), 0);
            events.addEvent(juce::MidiMessage::controllerEvent(1, 1, random.nextInt(128)), 0);
            events.addEvent(juce::MidiMessage::controllerEvent(1, 64, block % 2 == 0 ? 127 : 0), 0);

            for (int k = 0; k < 4; ++k)
                own[static_cast<size_t>(random.nextInt(static_cast<int>(own.size())))]->setValue(random.nextFloat());
            if (block % 25 == 0)
                for (const char* name : { "Mode", "Max Voices", "Tuning" })
                    for (auto* parameter : own)
                        if (parameter->getName(64) == name)
                            parameter->setValue(random.nextFloat());

            const int size = block % 9 == 0 ? 1 : block % 11 == 0 ? 1024 : 1 + random.nextInt(600);
            buffer.setSize(2, size, false, false, true);
            buffer.clear();
            if (watched)
            {
                realtime::Scope scope;
                instance->processBlock(buffer, events);
            }
            else
            {
                instance->processBlock(buffer, events);
            }
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F(HostRealtime, ProbeSeesHeapAndLockCallsAndTheirOriginInThePlugIn)
{
    std::mutex mutex;
    {
        realtime::Scope scope;
        auto memory = std::make_unique<int[]>(64);
        std::lock_guard<std::mutex> lock(mutex);
    }
    auto seen = realtime::counts();
    EXPECT_GE(seen.heapCalls, 2); // the allocation and its release
    EXPECT_GE(seen.lockCalls, 1);
    EXPECT_EQ(seen.ownHeapCalls, 0) << "the test's own calls are not the plug-in's";

    // Restoring a state parses XML inside the plug-in: those allocations must be traced to it.
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    realtime::reset();
    {
        realtime::Scope scope;
        instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
    seen = realtime::counts();
    EXPECT_GT(seen.ownHeapCalls, 0);
    EXPECT_NE(seen.firstOwnStack.find("KestavonAudioProcessor::setStateInformation"), std::string::npos)
        << seen.firstOwnStack;
}

// What the probe counts as the plug-in's code: the processor and our own code, including the
// guards compiled into the VST3 client, except the layer that only hands the host's lists and the
// wrapper's own processing through (their locks are the host's and the wrapper's). The registry of
// live controllers locks: a call to it on the audio thread must show.
TEST(HostRealtimeProbe, CountsThePlugInsOwnCodeAndOnlyThePassThroughLayerOfTheClientAsNotItsOwn)
{
    const struct
    {
        const char* name;
        bool own;
    } names[] = {
        { "KestavonAudioProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)", true },
        { "kestavon::SynthEngine::renderBlock(float*, float*, int)", true },
        { "void kestavon::SynthEngine::someTemplate<int>(int)", true },
        { "kestavon::vst3client::LiveController::isPaired(void const*, void const*)", true },
        { "kestavon::vst3client::LiveController::~LiveController()", true },
        { "kestavon::vst3client::ControllerParameter::toString(double, char16_t*) const", true },
        { "kestavon::vst3client::EventView::getEvent(int, Steinberg::Vst::Event&)", false },
        { "kestavon::vst3client::QueueView::getPoint(int, int&, double&)", false },
        { "kestavon::vst3client::ParameterChangesView::getParameterData(int)", false },
        { "kestavon::vst3client::ParameterChangesView::getParameterData(int)::{lambda(int, int&)#1}::operator()(int, int&) const", false },
        { "int kestavon::vst3client::ProcessGuard::process<juce::JuceVST3Component::process(Steinberg::Vst::ProcessData&)::{lambda(Steinberg::Vst::ProcessData&)#1}>(Steinberg::Vst::ProcessData&, int, int, juce::JuceVST3Component::process(Steinberg::Vst::ProcessData&)::{lambda(Steinberg::Vst::ProcessData&)#1}&&)", false },
        { "kestavon::vst3client::CallScoped<Steinberg::Vst::IEventList>::queryInterface(char const*, void**)", false },
        { "juce::JuceVST3Component::process(Steinberg::Vst::ProcessData&)", false },
        { "juce::String::String(char const*)", false },
    };
    for (const auto& n : names)
        EXPECT_EQ(realtime::isPlugInCode(n.name), n.own) << n.name;
}

TEST_F(HostRealtime, ProcessingThroughTheVst3PathNeitherAllocatesNorLocksInThePlugIn)
{
    // The first pass lets the host and the wrapper size their event and parameter queues.
    playSession(false);
    realtime::reset();
    playSession(true);

    const auto seen = realtime::counts();
    EXPECT_EQ(seen.ownHeapCalls, 0) << "heap calls from the plug-in's code on the audio thread, first:\n"
                                    << seen.firstOwnStack;
    EXPECT_EQ(seen.ownLockCalls, 0) << "locks taken by the plug-in's code on the audio thread, first:\n"
                                    << seen.firstOwnStack;
    // JUCE's hosting and wrapper layers allocate nothing once warmed up either; the locks they
    // take (the wrapper's callback lock, event-list and listener-list locks) are theirs.
    EXPECT_EQ(seen.heapCalls, 0) << "heap calls anywhere on the audio thread during process calls";
    std::cout << "[ note     ] locks taken by the host and the VST3 wrapper during 600 process calls: "
              << seen.lockCalls << std::endl;
}

// A block far longer than the prepared size plays in pieces from the stack, with the notes and
// parameter changes of each piece: no heap call anywhere on the audio thread.
TEST_F(HostRealtime, BlocksLongerThanPreparedNeitherAllocateNorLockInThePlugIn)
{
    using namespace kestavon::host::raw;
    Plugin plugin(builtBundle(), 48000.0, 512);
    EventList events;
    for (int32 offset = 0; offset < 8192; offset += 700)
        events.noteOn(offset, static_cast<Steinberg::int16>(48 + offset / 700));
    ParameterChanges changes;
    changes.add(plugin.parameterID("Volume"), 0, 0.9);
    changes.add(plugin.parameterID("Low Pass Cutoff"), 5000, 0.4);
    plugin.process(8192, &events, &changes);

    realtime::reset();
    {
        realtime::Scope scope;
        plugin.process(8192, &events, &changes);
    }
    const auto seen = realtime::counts();
    EXPECT_EQ(seen.heapCalls, 0) << "heap calls on the audio thread, first of the plug-in's:\n" << seen.firstOwnStack;
    EXPECT_EQ(seen.ownLockCalls, 0) << seen.firstOwnStack;
}

// A dense block, as a host sends when a sequencer part plays a run of many notes at once or
// controllers are drawn sample by sample: thousands of events in the first block that carries
// them. The wrapper's MIDI buffer holds them without growing on the audio thread.
TEST_F(HostRealtime, ADenseBlockOfEventsIsTakenWithoutAHeapCall)
{
    using namespace kestavon::host::raw;
    Plugin plugin(builtBundle(), 48000.0, 512);
    plugin.process(512);
    EventList events;
    for (int32 i = 0; i < 4096; ++i)
    {
        const auto note = static_cast<Steinberg::int16>(24 + i % 80);
        if (i % 2 == 0)
            events.noteOn(i / 8, note);
        else
            events.noteOff(i / 8, note);
    }

    realtime::reset();
    {
        realtime::Scope scope;
        plugin.process(512, &events);
    }
    const auto seen = realtime::counts();
    EXPECT_EQ(seen.heapCalls, 0) << "heap calls on the audio thread, first of the plug-in's:\n" << seen.firstOwnStack;
}
