/*
 * Implements a bare VST3 host for tests. A module is loaded once through dlopen and its exported
 * entry points. Plugin builds a component and a controller from the module's factory, joins them
 * directly or through RelayPoint relays, and switches processing on; its destructor takes those
 * steps back in roughly reverse order. EventList, ParameterChanges and MemoryStream are inputs the
 * test fills and the plug-in reads. Claimed counts, read counters, short reads and overclaimed
 * reads let them imitate careless hosts. HostMessage, HostContext and HostFrame answer what the
 * plug-in asks of its host: messages, a host name, and a Linux run loop that runFor drives on the
 * calling thread.
 */
#include "RawVst3.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <stdexcept>

namespace kestavon::host::raw
{

namespace
{
// Compares two interface ids byte for byte; sizeof is taken of the TUID type, so the whole id is
// compared even though the parameters decay to pointers.
bool sameIid(const Steinberg::TUID a, const Steinberg::TUID b)
{
    return std::memcmp(a, b, sizeof(Steinberg::TUID)) == 0;
}

// Answers for FUnknown and for `Interface` with `object`.
template <typename Interface>
tresult answer(const Steinberg::TUID asked, const Steinberg::TUID iid, Interface* object, void** result)
{
    // A request for FUnknown gets the same pointer as `Interface`. No reference is added here,
    // which suits the Uncounted types whose addRef does nothing; HostMessage adds its own after
    // calling this.
    if (sameIid(asked, iid) || sameIid(asked, Steinberg::FUnknown_iid))
    {
        *result = object;
        return Steinberg::kResultOk;
    }
    *result = nullptr;
    // The out pointer is cleared on refusal, so no stale value is left in the caller's variable.
    return Steinberg::kNoInterface;
}

// Throws when `from` is null or refuses, so Plugin's constructor stops at the first missing
// interface instead of keeping a null pointer. The returned pointer carries the reference that
// queryInterface adds by VST3's rules, and Plugin's destructor releases it.
template <typename Interface>
Interface* queried(Steinberg::FUnknown* from, const Steinberg::TUID iid)
{
    void* result = nullptr;
    if (from == nullptr || from->queryInterface(iid, &result) != Steinberg::kResultOk)
        throw std::runtime_error("the plug-in does not offer an interface it must offer");
    return static_cast<Interface*>(result);
}

} // namespace

// The module stays loaded for the rest of the process, as hosts keep it (JUCE's hosting in the
// same process may share it).
Steinberg::IPluginFactory& pluginFactory(const juce::File& bundle)
{
    // A function-local static: the first bundle passed loads the module, and every later call
    // returns that same factory whatever bundle it passes. The Module is never deleted, so its
    // destructor does not run at process end.
    static Module* const module = new Module(bundle);
    return module->factory();
}

Module::Module(const juce::File& bundle) : path(libraryOf(bundle).getFullPathName().toStdString())
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than mid-test;
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    using Entry = bool (*)(void*);
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
    // ModuleEntry receives the library handle and must return true before the factory may be asked
    // for.
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    moduleExit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
    // A throwing constructor never runs the destructor, so the library is closed here by hand.
    // ModuleExit is not called, because ModuleEntry either was never found or failed.
    if (entry == nullptr || moduleExit == nullptr || getFactory == nullptr || !entry(handle))
    {
        dlclose(handle);
        throw std::runtime_error("the module has no usable entry points");
    }
    // The factory reference obtained here is the one the destructor releases.
    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
    {
        // ModuleEntry succeeded by this point, so ModuleExit is paired with it before the library
        // is closed.
        moduleExit();
        dlclose(handle);
        throw std::runtime_error("the module made no factory");
    }
}

Module::~Module()
{
    // The order matters: the factory is released and ModuleExit is called while the module's code
    // is still mapped, and only then is the library closed.
    pluginFactory->release();
    moduleExit();
    dlclose(handle);
}

juce::File Module::libraryOf(const juce::File& bundle)
{
    // Example: the bundle /x/Kestavon.vst3 gives
    // /x/Kestavon.vst3/Contents/x86_64-linux/Kestavon.so; only the x86-64 Linux layout is looked
    // for.
    return bundle.getChildFile("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
}

void EventList::noteOn(int32 offset, Steinberg::int16 pitch, float velocity)
{
    vst::Event event {};
    event.type = vst::Event::kNoteOnEvent;
    event.sampleOffset = offset;
    event.noteOn.pitch = pitch;
    event.noteOn.velocity = velocity;
    // A noteId of -1 is VST3's value for a note without an id; noteOff below does the same, so the
    // two match by pitch.
    event.noteOn.noteId = -1;
    events.push_back(event);
}

void EventList::noteOff(int32 offset, Steinberg::int16 pitch)
{
    vst::Event event {};
    event.type = vst::Event::kNoteOffEvent;
    event.sampleOffset = offset;
    event.noteOff.pitch = pitch;
    event.noteOff.noteId = -1;
    events.push_back(event);
}

void EventList::sysex(int32 offset, const Steinberg::uint8* bytes, Steinberg::uint32 size)
{
    vst::Event event {};
    event.type = vst::Event::kDataEvent;
    event.sampleOffset = offset;
    event.data.type = vst::DataEvent::kMidiSysEx;
    // Only the pointer is stored, so `bytes` must outlive every process call that reads this list.
    event.data.bytes = bytes;
    event.data.size = size;
    events.push_back(event);
}

tresult PLUGIN_API EventList::queryInterface(const Steinberg::TUID iid, void** object)
{
    return answer<vst::IEventList>(iid, vst::IEventList_iid, this, object);
}

int32 PLUGIN_API EventList::getEventCount()
{
    // Lets a test claim more or fewer events than it stores. Example: claiming 10 with 2 stored
    // makes getEvent fail for indexes 2 to 9.
    return claimedCount >= 0 ? claimedCount : static_cast<int32>(events.size());
}

tresult PLUGIN_API EventList::getEvent(int32 index, vst::Event& event)
{
    // Every request is counted, valid or not, so a test can see how many indexes the plug-in
    // tried.
    ++reads;
    if (index < 0 || index >= static_cast<int32>(events.size()))
        return Steinberg::kInvalidArgument;
    event = events[static_cast<size_t>(index)];
    return Steinberg::kResultOk;
}

tresult PLUGIN_API EventList::addEvent(vst::Event& event)
{
    events.push_back(event);
    return Steinberg::kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const Steinberg::TUID iid, void** object)
{
    return answer<vst::IParamValueQueue>(iid, vst::IParamValueQueue_iid, this, object);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& offset, vst::ParamValue& value)
{
    ++reads;
    if (index < 0 || index >= static_cast<int32>(points.size()))
        return Steinberg::kInvalidArgument;
    std::tie(offset, value) = points[static_cast<size_t>(index)];
    return Steinberg::kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 offset, vst::ParamValue value, int32& index)
{
    // The new point's index comes from getPointCount, so it is the claimed count when one is set
    // rather than the number of points stored.
    index = getPointCount();
    points.emplace_back(offset, value);
    return Steinberg::kResultOk;
}

void ParameterChanges::add(vst::ParamID id, int32 offset, double value)
{
    int32 index = 0;
    // Points for one id collect in one queue. Example: add(5, 0, 0.1) then add(5, 64, 0.9) gives a
    // single queue for id 5 holding two points.
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult PLUGIN_API ParameterChanges::queryInterface(const Steinberg::TUID iid, void** object)
{
    return answer<vst::IParameterChanges>(iid, vst::IParameterChanges_iid, this, object);
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    ++reads;
    // Out-of-range indexes give null, including indexes below a larger claimedCount that have no
    // queue behind them.
    return index >= 0 && index < static_cast<int32>(queues.size()) ? &queues[static_cast<size_t>(index)] : nullptr;
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const vst::ParamID& id, int32& index)
{
    // A linear search keeps one queue per id. Queues live in a std::deque, so pointers already
    // handed out stay valid when a queue is appended.
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i].id == id)
        {
            index = static_cast<int32>(i);
            return &queues[i];
        }
    // As with points, the index reported is the claimed queue count when one is set.
    index = getParameterCount();
    queues.emplace_back().id = id;
    return &queues.back();
}

tresult PLUGIN_API MemoryStream::queryInterface(const Steinberg::TUID iid, void** object)
{
    // ISizeableStream is offered only while `sizeable` is set, so a test can hand over a stream
    // whose size cannot be asked. The cast selects that base's pointer, since this object has two
    // interface bases.
    if (sizeable && sameIid(iid, Steinberg::ISizeableStream_iid))
    {
        *object = static_cast<Steinberg::ISizeableStream*>(this);
        return Steinberg::kResultOk;
    }
    return answer<Steinberg::IBStream>(iid, Steinberg::IBStream_iid, this, object);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    // After a seek past the end, `available` is negative and is floored at 0; a negative numBytes
    // also gives a count of 0. Example: 10 bytes, position 8, numBytes 4 and largestRead 3 give
    // clamp(3, 0, 2), a count of 2.
    const auto available = static_cast<Steinberg::int64>(bytes.size()) - position;
    const auto count = static_cast<int32>(
        std::clamp<Steinberg::int64>(std::min(numBytes, largestRead), 0, std::max<Steinberg::int64>(available, 0)));
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count > 0 ? count + overclaim : 0;
    return Steinberg::kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return Steinberg::kInvalidArgument;
    const auto end = static_cast<size_t>(position) + static_cast<size_t>(numBytes);
    // A write after a seek past the end grows the buffer, and resize fills the gap with zero
    // bytes.
    if (end > bytes.size())
        bytes.resize(end);
    std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(numBytes));
    position = static_cast<Steinberg::int64>(end);
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return Steinberg::kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result)
{
    // Any mode other than current or end counts from the start.
    const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? static_cast<Steinberg::int64>(bytes.size()) : 0;
    // Only positions before the start are refused; seeking past the end is allowed.
    if (base + pos < 0)
        return Steinberg::kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return Steinberg::kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell(Steinberg::int64* pos)
{
    if (pos == nullptr)
        return Steinberg::kInvalidArgument;
    *pos = position;
    return Steinberg::kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize(Steinberg::int64& size)
{
    size = static_cast<Steinberg::int64>(bytes.size());
    return Steinberg::kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize(Steinberg::int64 size)
{
    // A negative size becomes 0. The position is left as it is, even when it now lies past the
    // end.
    bytes.resize(static_cast<size_t>(std::max<Steinberg::int64>(size, 0)));
    return Steinberg::kResultOk;
}

tresult HostMessage::queryInterface(const Steinberg::TUID iid, void** object)
{
    // Both interfaces are answered with a reference added, since the plug-in releases what it
    // queries. The cast picks the IAttributeList base's pointer, as this object has two bases.
    if (sameIid(iid, vst::IAttributeList_iid))
    {
        *object = static_cast<vst::IAttributeList*>(this);
        addRef();
        return Steinberg::kResultOk;
    }
    const auto result = answer<vst::IMessage>(iid, vst::IMessage_iid, this, object);
    if (result == Steinberg::kResultOk)
        addRef();
    return result;
}

Steinberg::uint32 HostMessage::release()
{
    // The count starts at 1 for the creator. At zero the message deletes itself, so nothing may
    // use it after its last release.
    if (--references == 0)
    {
        delete this;
        return 0;
    }
    return references;
}

tresult HostMessage::setInt(AttrID name, Steinberg::int64 value)
{
    if (name == nullptr)
        return Steinberg::kInvalidArgument;
    // The name is copied into a std::string key, so the plug-in's name buffer need not outlive the
    // call; setting the same name again replaces its value.
    ints[name] = value;
    return Steinberg::kResultTrue;
}

tresult HostMessage::getInt(AttrID name, Steinberg::int64& result)
{
    // A null name is treated as not found instead of being turned into a key.
    const auto found = name != nullptr ? ints.find(name) : ints.end();
    if (found == ints.end())
        return Steinberg::kResultFalse;
    result = found->second;
    return Steinberg::kResultTrue;
}

tresult HostMessage::setString(AttrID name, const vst::TChar* text)
{
    if (name == nullptr || text == nullptr)
        return Steinberg::kInvalidArgument;
    // The text is copied up to its first zero unit as a 16-bit string.
    texts[name] = reinterpret_cast<const char16_t*>(text);
    return Steinberg::kResultTrue;
}

tresult HostMessage::getString(AttrID name, vst::TChar* text, Steinberg::uint32 sizeInBytes)
{
    const auto found = name != nullptr ? texts.find(name) : texts.end();
    if (found == texts.end() || text == nullptr)
        return Steinberg::kResultFalse;
    // Example: a 3-character text needs 8 bytes with its end; given a sizeInBytes of 6, only the 3
    // characters are copied.
    const auto bytesWithEnd = (found->second.size() + 1) * sizeof(char16_t);
    std::memcpy(text, found->second.c_str(), std::min<size_t>(bytesWithEnd, sizeInBytes));
    return Steinberg::kResultTrue;
}

tresult HostContext::queryInterface(const Steinberg::TUID iid, void** object)
{
    return answer<vst::IHostApplication>(iid, vst::IHostApplication_iid, this, object);
}

tresult HostContext::getName(vst::String128 name)
{
    const char16_t title[] = u"Kestavon raw host";
    // The array holds its terminating zero, so the name arrives ended, well within String128's 128
    // units.
    std::copy(std::begin(title), std::end(title), name);
    return Steinberg::kResultOk;
}

tresult HostContext::createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** object)
{
    // Only messages are made: the class id and the interface id must both be IMessage's, and
    // anything else is refused with a cleared pointer.
    if (!sameIid(cid, vst::IMessage_iid) || !sameIid(iid, vst::IMessage_iid))
    {
        *object = nullptr;
        return Steinberg::kResultFalse;
    }
    *object = static_cast<vst::IMessage*>(new HostMessage);
    return Steinberg::kResultOk;
}

tresult HostFrame::queryInterface(const Steinberg::TUID iid, void** object)
{
    if (sameIid(iid, Steinberg::Linux::IRunLoop_iid))
        return answer<Steinberg::Linux::IRunLoop>(iid, Steinberg::Linux::IRunLoop_iid, this, object);
    return answer<Steinberg::IPlugFrame>(iid, Steinberg::IPlugFrame_iid, this, object);
}

tresult HostFrame::resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    // The host's window takes the size asked for, and the view hears of it.
    return view != nullptr && newSize != nullptr ? view->onSize(newSize) : Steinberg::kInvalidArgument;
}

tresult HostFrame::registerEventHandler(Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd)
{
    // One handler may be registered for several descriptors; unregistering it removes all of its
    // entries.
    handlers.emplace_back(handler, fd);
    return Steinberg::kResultTrue;
}

tresult HostFrame::unregisterEventHandler(Steinberg::Linux::IEventHandler* handler)
{
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [handler](const auto& h) { return h.first == handler; }),
                   handlers.end());
    return Steinberg::kResultTrue;
}

tresult HostFrame::registerTimer(Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds)
{
    // Intervals below 1 ms become 1 ms, so a zero interval cannot fire on every round of the loop.
    const std::chrono::milliseconds interval(std::max<Steinberg::Linux::TimerInterval>(milliseconds, 1));
    timers.push_back({ handler, interval, std::chrono::steady_clock::now() + interval });
    return Steinberg::kResultTrue;
}

tresult HostFrame::unregisterTimer(Steinberg::Linux::ITimerHandler* handler)
{
    timers.erase(std::remove_if(timers.begin(), timers.end(), [handler](const Timer& t) { return t.handler == handler; }),
                 timers.end());
    return Steinberg::kResultTrue;
}

void HostFrame::runFor(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        // A callback may change the registrations: each round works on the ones it started with,
        // and calls only those still registered.
        const auto registered = handlers;
        std::vector<pollfd> descriptors;
        for (const auto& [handler, fd] : registered)
            descriptors.push_back({ fd, POLLIN, 0 });
        // Waits at most 5 ms. With no descriptors, this only sleeps, which still paces the timer
        // checks below.
        poll(descriptors.data(), descriptors.size(), 5);
        for (size_t i = 0; i < descriptors.size(); ++i)
            if ((descriptors[i].revents & POLLIN) != 0
                && std::find(handlers.begin(), handlers.end(), registered[i]) != handlers.end())
                registered[i].first->onFDIsSet(registered[i].second);

        const auto now = Clock::now();
        // Timers are copied for the same reason as the handlers. Each due timer is looked up again
        // in the live list, so a timer unregistered by an earlier callback is skipped; only the
        // first live entry for a handler is served.
        const auto due = timers;
        for (const auto& timer : due)
            if (timer.due <= now)
                for (auto& t : timers)
                    if (t.handler == timer.handler)
                    {
                        // The next due time counts from now rather than from the old due time, so
                        // a late round never fires a timer twice to catch up. It is set before the
                        // callback, which may unregister the timer.
                        t.due = now + t.interval;
                        t.handler->onTimer();
                        break;
                    }
    }
}

tresult RelayPoint::queryInterface(const Steinberg::TUID iid, void** object)
{
    return answer<vst::IConnectionPoint>(iid, vst::IConnectionPoint_iid, this, object);
}

tresult RelayPoint::notify(vst::IMessage* message)
{
    Steinberg::int64 address = 0;
    // The address is read from an integer attribute of that name. controllerAddress keeps its last
    // value when a message lacks the attribute.
    if (message != nullptr && message->getAttributes() != nullptr
        && message->getAttributes()->getInt("JuceVST3EditController", address) == Steinberg::kResultTrue)
        controllerAddress = address;
    // The message is passed on unchanged, so `peer` must be set before any message arrives.
    return peer->notify(message);
}

Plugin::Plugin(const juce::File& bundle, double rate, int32 maxBlock, Connection connection)
    : Plugin(pluginFactory(bundle), rate, maxBlock, connection)
{
}

Plugin::Plugin(Steinberg::IPluginFactory& factory, double rate, int32 maxBlock, Connection connection)
{
    // The first class whose category is the audio effect class becomes the component; the loop
    // stops once one exists.
    for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
    {
        Steinberg::PClassInfo info;
        if (factory.getClassInfo(i, &info) == Steinberg::kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory.createInstance(info.cid, vst::IComponent_iid, reinterpret_cast<void**>(&component));
    }
    // initialize receives the host context, through which the plug-in can then create messages.
    if (component == nullptr || component->initialize(&context) != Steinberg::kResultOk)
        throw std::runtime_error("the factory made no audio component");
    processor = queried<vst::IAudioProcessor>(component, vst::IAudioProcessor_iid);

    Steinberg::TUID controllerClass;
    if (component->getControllerClassId(controllerClass) != Steinberg::kResultOk
        || factory.createInstance(controllerClass, vst::IEditController_iid, reinterpret_cast<void**>(&controller)) != Steinberg::kResultOk
        || controller->initialize(&context) != Steinberg::kResultOk)
        throw std::runtime_error("the factory made no edit controller");
    componentPoint = queried<vst::IConnectionPoint>(component, vst::IConnectionPoint_iid);
    controllerPoint = queried<vst::IConnectionPoint>(controller, vst::IConnectionPoint_iid);
    toComponent.peer = componentPoint;
    toController.peer = controllerPoint;
    // Example with throughHost: the component is connected to toController, which forwards to
    // controllerPoint, and the controller to toComponent. Every message then passes a RelayPoint,
    // where its address is noted.
    const bool direct = connection == Connection::direct;
    componentPeer = direct ? controllerPoint : &toController;
    controllerPeer = direct ? componentPoint : &toComponent;
    // Only the order of the two connect calls differs between the modes that go through the host.
    if (connection == Connection::throughHostControllerFirst)
    {
        controllerPoint->connect(controllerPeer);
        componentPoint->connect(componentPeer);
    }
    else
    {
        componentPoint->connect(componentPeer);
        controllerPoint->connect(controllerPeer);
    }

    // Bus 0 of each kind, the main audio output and the event input, is switched on before
    // setupProcessing and setActive.
    component->activateBus(vst::kAudio, vst::kOutput, 0, true);
    component->activateBus(vst::kEvent, vst::kInput, 0, true);
    vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, maxBlock, rate };
    if (processor->setupProcessing(setup) != Steinberg::kResultTrue)
        throw std::runtime_error("the plug-in refused an ordinary set-up");
    component->setActive(true);
    processor->setProcessing(true);
}

Plugin::~Plugin()
{
    // Processing stops and the component goes inactive before the two sides are disconnected. Both
    // sides are terminated before the final releases, including those of the queried interfaces.
    processor->setProcessing(false);
    component->setActive(false);
    componentPoint->disconnect(componentPeer);
    controllerPoint->disconnect(controllerPeer);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    processor->release();
    controller->release();
    component->release();
}

tresult Plugin::process(int32 numSamples, EventList* events, ParameterChanges* changes, vst::ProcessContext* context)
{
    // A negative sample count sizes both buffers at zero but still reaches the plug-in as given.
    left.assign(static_cast<size_t>(std::max(numSamples, 0)), 0.0f);
    right.assign(left.size(), 0.0f);
    float* channels[] { left.data(), right.data() };
    vst::AudioBusBuffers output;
    // `data` points at `output` and `channels` on this stack frame, so it is valid only during
    // this call.
    auto data = stereoCall(numSamples, output, channels);
    data.inputEvents = events;
    data.inputParameterChanges = changes;
    data.processContext = context;
    return processor->process(data);
}

tresult Plugin::setState(const void* data, size_t size)
{
    MemoryStream stream;
    // The state is copied into a fresh sizeable stream at position 0, so the plug-in reads it from
    // the start.
    stream.bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return component->setState(&stream);
}

std::vector<char> Plugin::getState()
{
    MemoryStream stream;
    // A refused getState returns an empty vector, the same as an empty state.
    if (component->getState(&stream) != Steinberg::kResultOk)
        return {};
    return stream.bytes;
}

vst::ParamID Plugin::parameterID(const juce::String& title)
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        vst::ParameterInfo info {};
        // The UTF-16 title is decoded into a juce::String before comparing. The first match wins,
        // and no match throws below.
        if (controller->getParameterInfo(i, info) == Steinberg::kResultOk
            && juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title))) == title)
            return info.id;
    }
    throw std::runtime_error(("no parameter titled " + title).toStdString());
}

vst::ProcessData stereoCall(int32 numSamples, vst::AudioBusBuffers& output, float* channels[2])
{
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    // Only the fields set here change; every other field keeps what ProcessData's constructor
    // gives it.
    vst::ProcessData data;
    data.processMode = vst::kRealtime;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = numSamples;
    data.numOutputs = 1;
    data.outputs = &output;
    return data;
}

std::vector<char> withoutWrapperTrailer(const std::vector<char>& block)
{
    // The wrapper appends an 8-byte zero, its private data, the 8-byte size of that data and
    // its 15-character mark.
    constexpr size_t markSize = 15, sizeField = 8;
    // A block must hold at least the mark and both 8-byte fields, 31 bytes, and end in the mark.
    if (block.size() < markSize + 2 * sizeField
        || std::memcmp(block.data() + block.size() - markSize, "JUCEPrivateData", markSize) != 0)
        return {};
    std::uint64_t privateSize = 0;
    // The size field is read in the machine's byte order from just before the mark.
    std::memcpy(&privateSize, block.data() + block.size() - markSize - sizeField, sizeField);
    // A private size larger than what precedes the two fields and the mark is refused, so the cut
    // below cannot reach past the block's start.
    if (privateSize > block.size() - markSize - 2 * sizeField)
        return {};
    // Example: a 100-byte block with a private size of 20 keeps its first 100 - 31 - 20 = 49
    // bytes. This drops the 8-byte zero, the private data, the size field and the mark.
    return { block.begin(), block.end() - static_cast<std::ptrdiff_t>(markSize + 2 * sizeField + privateSize) };
}

} // namespace kestavon::host::raw
