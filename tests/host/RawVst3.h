#pragma once

// A host that drives the built Kestavon.vst3 through the bare VST3 interfaces: dlopen, the
// module's factory, IComponent / IAudioProcessor / IEditController. It sends what JUCE's own
// hosting never sends (forged state blocks, odd sample counts and buffers, raw events and
// parameter values), so that the plug-in's answer to a careless or hostile host can be tested.

#include <JuceHeader.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow-field-in-constructor", "-Wshadow")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kestavon::host::raw
{

namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;

// The objects below live on the test's stack or in a test's plug-in: reference counting is a
// formality here.
template <typename Interface>
struct Uncounted : Interface
{
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

struct EventList final : Uncounted<vst::IEventList>
{
    std::vector<vst::Event> events;
    // A count to claim in place of the real one (when not negative), and how often the plug-in
    // asked for an event.
    int32 claimedCount = -1;
    long long reads = 0;

    void noteOn(int32 offset, Steinberg::int16 pitch, float velocity = 0.8f);
    void noteOff(int32 offset, Steinberg::int16 pitch);
    void sysex(int32 offset, const Steinberg::uint8* bytes, Steinberg::uint32 size);

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    int32 PLUGIN_API getEventCount() override;
    tresult PLUGIN_API getEvent(int32 index, vst::Event& event) override;
    tresult PLUGIN_API addEvent(vst::Event& event) override;
};

struct ParameterChanges final : Uncounted<vst::IParameterChanges>
{
    struct Queue final : Uncounted<vst::IParamValueQueue>
    {
        vst::ParamID id = 0;
        std::vector<std::pair<int32, double>> points;
        int32 claimedCount = -1; // as for EventList
        long long reads = 0;

        tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
        vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override
        {
            return claimedCount >= 0 ? claimedCount : static_cast<int32>(points.size());
        }
        tresult PLUGIN_API getPoint(int32 index, int32& offset, vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint(int32 offset, vst::ParamValue value, int32& index) override;
    };
    std::deque<Queue> queues;
    int32 claimedCount = -1; // as for EventList, counting the queues asked for
    long long reads = 0;

    void add(vst::ParamID id, int32 offset, double value);

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    int32 PLUGIN_API getParameterCount() override
    {
        return claimedCount >= 0 ? claimedCount : static_cast<int32>(queues.size());
    }
    vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id, int32& index) override;
};

// A sizeable in-memory stream, as most hosts hand over a state.
struct MemoryStream final : Uncounted<Steinberg::IBStream>, Steinberg::ISizeableStream
{
    std::vector<char> bytes;
    Steinberg::int64 position = 0;
    // A stream as some hosts give it: reads that deliver at most `largestRead` bytes each, a size
    // that is not told, a count of bytes read that claims `overclaim` more than were given.
    int32 largestRead = std::numeric_limits<int32>::max();
    bool sizeable = true;
    int32 overclaim = 0;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override;
    tresult PLUGIN_API tell(Steinberg::int64* pos) override;
    tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override;
    tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override;
};

// A message between component and controller as the host makes it, with integer and text
// attributes; it serves as a plain attribute list too. A text is handed out as the SDK's host
// classes do: as many of its bytes (with its end) as fit, so a text that does not fit comes
// without its end. Counted: the plug-in releases what it asked the host to make.
struct HostMessage final : vst::IMessage, vst::IAttributeList
{
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID(Steinberg::FIDString newID) override { id = newID != nullptr ? newID : ""; }
    vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    tresult PLUGIN_API setInt(AttrID name, Steinberg::int64 value) override;
    tresult PLUGIN_API getInt(AttrID name, Steinberg::int64& result) override;
    tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API setString(AttrID name, const vst::TChar* text) override;
    tresult PLUGIN_API getString(AttrID name, vst::TChar* text, Steinberg::uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary(AttrID, const void*, Steinberg::uint32) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, Steinberg::uint32&) override { return Steinberg::kResultFalse; }

private:
    Steinberg::uint32 references = 1;
    std::string id;
    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, std::u16string> texts;
};

// The host context handed to the plug-in's initialize: it makes messages.
struct HostContext final : Uncounted<vst::IHostApplication>
{
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    tresult PLUGIN_API getName(vst::String128 name) override;
    tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** object) override;
};

// The frame a Linux host gives an editor it shows: it grants the editor's size requests and runs
// the editor's events in the host's own loop, on the thread that calls runFor (the host's UI
// thread, which becomes the plug-in's message thread).
class HostFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Runs the loop for a while: each handler whose descriptor has input, each timer when due.
    void runFor(std::chrono::milliseconds duration);

private:
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
};

// How the host joins component and controller: directly, or through connection points of its
// own that pass the messages along (as hosts do that keep the two apart).
enum class Connection
{
    direct,
    throughHost,
    throughHostControllerFirst
};

// A host's connection point that hands every message to `peer`, noting the controller address
// that the last message carried, if any.
struct RelayPoint final : Uncounted<vst::IConnectionPoint>
{
    vst::IConnectionPoint* peer = nullptr;
    Steinberg::int64 controllerAddress = 0;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    tresult PLUGIN_API connect(vst::IConnectionPoint*) override { return Steinberg::kResultTrue; }
    tresult PLUGIN_API disconnect(vst::IConnectionPoint*) override { return Steinberg::kResultTrue; }
    tresult PLUGIN_API notify(vst::IMessage* message) override;
};

// The bundle's module loaded as a host loads it (dlopen, ModuleEntry, GetPluginFactory) and, when
// this goes, closed as a host closes it (the factory released, ModuleExit, dlclose).
class Module
{
public:
    explicit Module(const juce::File& bundle);
    ~Module();

    Steinberg::IPluginFactory& factory() const { return *pluginFactory; }
    // The shared object inside a bundle.
    static juce::File libraryOf(const juce::File& bundle);

    const std::string path;

    JUCE_DECLARE_NON_COPYABLE(Module)

private:
    using Exit = bool (*)();
    void* handle = nullptr;
    Exit moduleExit = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

// One instance of the plug-in from the bundle, set up as a host does: component and controller
// initialised and connected, the stereo output and the event input activated, processing set
// up for 32-bit samples at `rate` with at most `maxBlock` samples, active and processing.
class Plugin
{
public:
    Plugin(const juce::File& bundle, double rate = 48000.0, int32 maxBlock = 512,
           Connection connection = Connection::direct);
    // An instance from a factory the caller holds (its module stays loaded while it lives).
    Plugin(Steinberg::IPluginFactory& factory, double rate = 48000.0, int32 maxBlock = 512,
           Connection connection = Connection::direct);
    ~Plugin();

    vst::IComponent* component = nullptr;
    vst::IAudioProcessor* processor = nullptr;
    vst::IEditController* controller = nullptr;

    // One block into `left` and `right` (sized to fit), with what the host hands over.
    tresult process(int32 numSamples, EventList* events = nullptr, ParameterChanges* changes = nullptr,
                    vst::ProcessContext* context = nullptr);
    std::vector<float> left, right;

    tresult setState(const void* data, size_t size);
    std::vector<char> getState();

    // The host's id of the parameter that the controller lists under `title`.
    vst::ParamID parameterID(const juce::String& title);

    JUCE_DECLARE_NON_COPYABLE(Plugin)

public:
    vst::IConnectionPoint* componentPoint = nullptr;
    vst::IConnectionPoint* controllerPoint = nullptr;

    // The host's relays between the two sides (used when the host keeps them apart).
    RelayPoint toComponent, toController;

private:
    // What each side is connected to: the other side, or the host's relay to it.
    HostContext context;
    vst::IConnectionPoint* componentPeer = nullptr;
    vst::IConnectionPoint* controllerPeer = nullptr;
};

// A process call as a host makes it, for 32-bit samples into one stereo output bus (`output`,
// made to point at the two `channels`).
vst::ProcessData stereoCall(int32 numSamples, vst::AudioBusBuffers& output, float* channels[2]);

// The module's factory, from the bundle (loaded once, for the rest of the process).
Steinberg::IPluginFactory& pluginFactory(const juce::File& bundle);

// The plug-in's own state inside a block that the VST3 wrapper wrote: without the wrapper's
// private-data trailer. Empty when there is no such trailer.
std::vector<char> withoutWrapperTrailer(const std::vector<char>& block);

} // namespace kestavon::host::raw
