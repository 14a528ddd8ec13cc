#pragma once

// Compiled into our copy of JUCE's VST3 client (made by JucePatches.cmake): what the wrapper needs
// to survive a host that breaks the VST3 rules. JUCE's wrapper trusts every process call to give
// the buffers it names, in the sample size set up, and to fit the block size prepared in
// setupProcessing (its scratch buffers are sized there); it copies every data event into a MIDI
// message, takes every parameter value for a number in 0..1, and walks whatever counts the host
// claims. Here a call that names what it does not give is refused, a longer block is played in
// pieces of the prepared size, parameter values that are not numbers are refused and the others
// limited to 0..1, the host's lists are read once each and no further than the block's length can
// use, and data events are left out: this plug-in reads no system-exclusive data, and copying one
// would allocate on the audio thread and read through whatever pointer the host gave.
//
// The process guard and the views it hands the wrapper allocate, lock and wait for nothing; the
// views live on the audio thread's stack for one call. The live-controller registry is different:
// it takes a mutex and grows a vector, on the message thread only (controllers are created,
// connected and destroyed there), and the audio thread never calls it.

#include "NumberText.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kestavon::vst3client
{

namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;

// The largest block the wrapper prepares for, whatever the host announces: about 22 s at 48 kHz,
// far beyond any block a host plays, and a few megabytes of buffers. A host that announces (and
// plays) longer blocks has them played in pieces of this size.
constexpr int32 largestPreparedBlock = 1 << 20;

// The room the wrapper's MIDI buffer keeps for one block's events: about 7000 note or controller
// events (9 bytes each), where the wrapper's own 2048 bytes held about 220 and a denser block
// grew the buffer on the audio thread.
constexpr size_t midiBufferBytes = 65536;

// Whether a host's display scale is one that displays have (desktops offer 100% to 500%), with
// room either side; not a number, zero, negative and huge factors are not.
inline bool isDisplayScale(double factor)
{
    return factor >= 0.25 && factor <= 8.0;
}

// A normalised value from the host as the wrapper may take it: limited to 0..1, or nothing (false)
// when it is not a number. JUCE turns such values into integers (a program number, a controller's
// MIDI byte) with casts that are undefined beyond their range.
inline bool takeNormalised(double& value)
{
    if (!std::isfinite(value))
        return false;
    value = std::clamp(value, 0.0, 1.0);
    return true;
}

// Whether a speaker arrangement names only speakers the SDK defines (bits 0 to 49). JUCE turns an
// unknown speaker into a channel type outside its enumeration.
inline bool namesKnownSpeakers(vst::SpeakerArrangement arrangement)
{
    return (arrangement >> 50) == 0;
}

// Marks an edit controller as alive from its construction to its destruction, and remembers
// which component introduced itself to it through the controller's own connection. The component
// learns its controller's address from a message when the host keeps the two apart; it takes the
// address only while a controller of this module lives there that has heard from this very
// component: a message naming another instance's controller, or an address where no controller
// lives, is ignored. Message thread only (creation, connection, messages and destruction of
// controllers and components), never the audio thread.
class LiveController
{
public:
    explicit LiveController(const void* controller) : self(controller)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        live().push_back({ self, nullptr });
    }

    ~LiveController()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        auto& all = live();
        all.erase(std::remove_if(all.begin(), all.end(), [this](const Entry& e) { return e.controller == self; }), all.end());
    }

    LiveController(const LiveController&) = delete;
    LiveController& operator=(const LiveController&) = delete;

    // A component's address, as it came in a message through this controller's connection. Only
    // compared, never followed.
    void heardFrom(const void* component)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        for (auto& entry : live())
            if (entry.controller == self)
                entry.component = component;
    }

    // Whether `controller` is a live controller of this module that has heard from `component`.
    static bool isPaired(const void* controller, const void* component)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        const auto& all = live();
        return controller != nullptr && component != nullptr
               && std::any_of(all.begin(), all.end(),
                              [&](const Entry& e) { return e.controller == controller && e.component == component; });
    }

private:
    struct Entry
    {
        const void* controller;
        const void* component;
    };

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Entry>& live()
    {
        static std::vector<Entry> all;
        return all;
    }

    const void* self;
};

// The message a component sends through its connection when the host keeps it apart from its
// controller: its own address, which the controller it reaches remembers (LiveController).
constexpr const char* componentMessage = "KestavonVST3Component";

// Sends `address` under `id` to `peer`, in a message made by the host. Message thread only.
inline void sendAddress(vst::IHostApplication* host, vst::IConnectionPoint* peer, const char* id, const void* address)
{
    if (host == nullptr || peer == nullptr)
        return;
    Steinberg::TUID iid;
    vst::IMessage::iid.toTUID(iid);
    void* made = nullptr;
    if (host->createInstance(iid, iid, &made) != Steinberg::kResultOk || made == nullptr)
        return;
    auto* message = static_cast<vst::IMessage*>(made);
    message->setMessageID(id);
    if (auto* attributes = message->getAttributes())
    {
        attributes->setInt(id, static_cast<Steinberg::int64>(reinterpret_cast<std::intptr_t>(address)));
        peer->notify(message);
    }
    message->release();
}

// The length from `low` to `high` of a host's rectangle, 0 when it is negative, at most 65536
// pixels, worked out without overflow whatever the host's coordinates.
inline int32 extent(int32 low, int32 high)
{
    return static_cast<int32>(std::clamp<std::int64_t>(std::int64_t { high } - low, 0, 65536));
}

// A host's rectangle with its corner within 2^24 pixels of the origin and its size within 65536
// pixels, so that the wrapper's arithmetic on it (scaled by at most the largest display scale)
// cannot overflow.
inline Steinberg::ViewRect withinReach(const Steinberg::ViewRect& rect)
{
    constexpr int32 reach = 1 << 24;
    const auto left = std::clamp(rect.left, -reach, reach), top = std::clamp(rect.top, -reach, reach);
    return { left, top, left + extent(rect.left, rect.right), top + extent(rect.top, rect.bottom) };
}

// A parameter that stands for a MIDI controller (the wrapper offers 2080 of them). The SDK's own
// text for its value printed any number into the host's 128 characters (1e300 wrote hundreds of
// bytes past them), read text through a converter that throws on a lone surrogate, took "inf" and
// "5abc", and followed the process's locale. Here the text is the value in 0..1 with four decimals
// ("0.2500"), and only a plain decimal number in 0..1 reads back.
struct ControllerParameter final : vst::Parameter
{
    using vst::Parameter::Parameter;

    bool setNormalized(vst::ParamValue value) override
    {
        return takeNormalised(value) && vst::Parameter::setNormalized(value);
    }

    void toString(vst::ParamValue value, vst::String128 text) const override
    {
        if (!takeNormalised(value))
            value = 0.0;
        const auto tenThousandths = static_cast<int>(std::lround(value * 10000.0));
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%d.%04d", tenThousandths / 10000, tenThousandths % 10000);
        int32 i = 0;
        for (; digits[i] != 0; ++i)
            text[i] = static_cast<vst::TChar>(digits[i]);
        text[i] = 0;
    }

    bool fromString(const vst::TChar* text, vst::ParamValue& value) const override
    {
        if (text == nullptr)
            return false;
        // At most a String128's worth, all of it ASCII.
        std::string ascii;
        for (int32 i = 0; i < 128 && text[i] != 0; ++i)
        {
            if (text[i] > 0x7f)
                return false;
            ascii += static_cast<char>(text[i]);
        }
        const auto number = readStoredNumber(juce::var(juce::String(ascii)));
        if (!number.has_value() || *number < 0.0 || *number > 1.0)
            return false;
        value = *number;
        return true;
    }
};

// Interfaces handed to the wrapper for the length of one call, never kept: no counting.
template <typename Interface>
struct CallScoped : Interface
{
    tresult PLUGIN_API queryInterface(const Steinberg::TUID wanted, void** object) override
    {
        const bool asked = Steinberg::FUnknownPrivate::iidEqual(wanted, Interface::iid.toTUID())
                           || Steinberg::FUnknownPrivate::iidEqual(wanted, Steinberg::FUnknown::iid.toTUID());
        *object = asked ? this : nullptr;
        return asked ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// What one process call reads of the host's lists at most, whatever they claim: a parameter
// queue two points for each sample of the block (a jump within a sample), the events what the
// wrapper's MIDI buffer holds or two for each sample, and as many queues as the wrapper has
// parameters (one queue each) with room to spare. A host that claims more is read that far.
constexpr int32 largestQueueCount = 4096;

inline int32 pointBound(int32 numSamples)
{
    return static_cast<int32>(std::min<std::int64_t>(2 * std::max<std::int64_t>(numSamples, 1), std::numeric_limits<int32>::max()));
}

inline int32 eventBound(int32 numSamples)
{
    return static_cast<int32>(std::min<std::int64_t>(
        std::max<std::int64_t>(2 * std::int64_t { numSamples }, midiBufferBytes / 9), std::numeric_limits<int32>::max()));
}

// The samples [start, end) of the host's block as one piece sees them, the index-th piece.
struct Piece
{
    int32 start = 0, end = 0, index = 0;
    bool last = true;

    bool whole() const { return index == 0 && last; }
};

// Where a host list's items fall among the pieces: the items [begin, end) of the list belong to
// the piece `piece`. A host gives each list in the order of the items' offsets; the pieces take
// them in list order, each item in the piece of its offset or the first piece after the items
// before it, so every item is read a bounded number of times however many pieces there are.
struct Window
{
    int32 begin = 0, end = 0, piece = -1;

    // Moves the window to the piece `p`, starting where the last one ended. offsetOf(i, offset)
    // gives item i's offset, or false when the host cannot give the item (which then goes with the
    // piece being filled).
    template <typename OffsetOf>
    void moveTo(const Piece& p, int32 count, OffsetOf&& offsetOf)
    {
        if (piece == p.index)
            return;
        begin = piece < 0 ? 0 : end;
        end = begin;
        piece = p.index;
        for (; end < count; ++end)
        {
            int32 offset = 0;
            if (!p.last && offsetOf(end, offset) && offset >= p.end)
                break;
        }
    }
};

// The host's events of one piece, without data events. The wrapper skips an index whose event it
// cannot get, so the others are simply refused where they stand.
struct EventView final : CallScoped<vst::IEventList>
{
    vst::IEventList* source = nullptr;
    Piece piece;
    int32 count = 0; // of the source's events, bounded
    Window window;

    void start(vst::IEventList* list, int32 numSamples)
    {
        source = list;
        count = list != nullptr ? std::clamp(list->getEventCount(), 0, eventBound(numSamples)) : 0;
        window = {};
    }

    void moveTo(const Piece& p)
    {
        piece = p;
        if (!p.whole())
            window.moveTo(p, count, [this](int32 i, int32& offset) {
                vst::Event event {};
                const bool given = source->getEvent(i, event) == Steinberg::kResultOk;
                offset = event.sampleOffset;
                return given;
            });
    }

    int32 PLUGIN_API getEventCount() override { return piece.whole() ? count : window.end - window.begin; }

    tresult PLUGIN_API getEvent(int32 index, vst::Event& event) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kInvalidArgument;
        const int32 at = piece.whole() ? index : window.begin + index;
        if (source->getEvent(at, event) != Steinberg::kResultOk || event.type == vst::Event::kDataEvent)
            return Steinberg::kResultFalse;
        event.sampleOffset -= piece.start;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API addEvent(vst::Event&) override { return Steinberg::kResultFalse; }
};

// The points of one host parameter queue that fall in a piece. A point whose value is not a number
// is refused where it stands: the wrapper then leaves the parameter as it is. The others come
// limited to 0..1.
struct QueueView final : CallScoped<vst::IParamValueQueue>
{
    vst::IParamValueQueue* source = nullptr;
    Piece piece;
    int32 count = 0; // of the source's points, bounded
    Window* window = nullptr;

    vst::ParamID PLUGIN_API getParameterId() override { return source->getParameterId(); }

    int32 PLUGIN_API getPointCount() override { return piece.whole() ? count : window->end - window->begin; }

    tresult PLUGIN_API getPoint(int32 index, int32& offset, vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kInvalidArgument;
        const int32 at = piece.whole() ? index : window->begin + index;
        if (source->getPoint(at, offset, value) != Steinberg::kResultOk || !takeNormalised(value))
            return Steinberg::kResultFalse;
        offset -= piece.start;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API addPoint(int32, vst::ParamValue, int32&) override { return Steinberg::kResultFalse; }
};

// The host's parameter changes as one piece sees them. The wrapper reads one queue at a time, so
// one view serves them all in turn; each queue keeps its window from piece to piece.
struct ParameterChangesView final : CallScoped<vst::IParameterChanges>
{
    vst::IParameterChanges* source = nullptr;
    Piece piece;
    int32 count = 0, numSamples = 0;
    QueueView queue;
    Window windows[largestQueueCount];

    // The queues are those the host gives from the first on, up to the first it does not give.
    void start(vst::IParameterChanges* changes, int32 samples)
    {
        source = changes;
        numSamples = samples;
        const int32 claimed = changes != nullptr ? std::clamp(changes->getParameterCount(), 0, largestQueueCount) : 0;
        for (count = 0; count < claimed && changes->getParameterData(count) != nullptr; ++count)
            windows[count] = {};
    }

    int32 PLUGIN_API getParameterCount() override { return count; }

    vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        if (index < 0 || index >= count || (queue.source = source->getParameterData(index)) == nullptr)
            return nullptr;
        const auto offsetOf = [this](int32 i, int32& offset) {
            vst::ParamValue value = 0;
            return queue.source->getPoint(i, offset, value) == Steinberg::kResultOk;
        };
        // The points are those the host gives from the first on, up to the first it does not give
        // (the wrapper takes a parameter's value from the last one).
        int32 offset = 0;
        queue.count = std::clamp(queue.source->getPointCount(), 0, pointBound(numSamples));
        if (queue.count > 0 && !offsetOf(queue.count - 1, offset))
            for (int32 given = 0; given < queue.count; ++given)
                if (!offsetOf(given, offset))
                    queue.count = given;
        queue.piece = piece;
        queue.window = &windows[index];
        if (!piece.whole())
            queue.window->moveTo(piece, queue.count, offsetOf);
        return &queue;
    }

    vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID&, int32&) override { return nullptr; }
};

// The host's audio buses, each channel from a piece's first sample on.
struct BusView
{
    static constexpr int32 maxBuses = 16, maxChannels = 64;
    vst::AudioBusBuffers buses[maxBuses];
    void* channels[maxChannels];

    // False when the host names more channels than there is room for here.
    bool pointAt(const vst::AudioBusBuffers* hostBuses, int32 numBuses, int32 offset, bool doublePrecision)
    {
        int32 used = 0;
        for (int32 b = 0; b < numBuses; ++b)
        {
            buses[b] = hostBuses[b];
            void** hostChannels = doublePrecision ? reinterpret_cast<void**>(hostBuses[b].channelBuffers64)
                                                  : reinterpret_cast<void**>(hostBuses[b].channelBuffers32);
            if (hostChannels == nullptr || hostBuses[b].numChannels <= 0)
                continue;
            if (hostBuses[b].numChannels > maxChannels - used)
                return false;
            for (int32 c = 0; c < hostBuses[b].numChannels; ++c)
                channels[used + c] = hostChannels[c] == nullptr ? nullptr
                                     : doublePrecision ? static_cast<void*>(static_cast<double*>(hostChannels[c]) + offset)
                                                       : static_cast<void*>(static_cast<float*>(hostChannels[c]) + offset);
            if (doublePrecision)
                buses[b].channelBuffers64 = reinterpret_cast<vst::Sample64**>(channels + used);
            else
                buses[b].channelBuffers32 = reinterpret_cast<vst::Sample32**>(channels + used);
            used += hostBuses[b].numChannels;
        }
        return true;
    }
};

// Whether a process call gives what it names: a length, bus counts and channel counts that are not
// negative (JUCE walks a negative channel count backwards through memory), buses where it counts
// some, no more buses than anyone could have, and samples of the size set up.
inline bool givesWhatItNames(const vst::ProcessData& data, int32 preparedSampleSize)
{
    const auto busesGiven = [](const vst::AudioBusBuffers* buses, int32 count) {
        if (count < 0 || count > BusView::maxBuses || (count > 0 && buses == nullptr))
            return false;
        return std::all_of(buses, buses + count, [](const vst::AudioBusBuffers& bus) { return bus.numChannels >= 0; });
    };
    return data.numSamples >= 0 && data.symbolicSampleSize == preparedSampleSize && busesGiven(data.inputs, data.numInputs)
           && busesGiven(data.outputs, data.numOutputs);
}

// Silence in every output channel the host gave, for a long block that cannot be cut into pieces.
inline void clearOutputs(const vst::ProcessData& data, bool doublePrecision)
{
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        const auto& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels; ++c)
        {
            if (doublePrecision && bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                std::fill_n(bus.channelBuffers64[c], data.numSamples, 0.0);
            else if (!doublePrecision && bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr)
                std::fill_n(bus.channelBuffers32[c], data.numSamples, 0.0f);
        }
    }
}

// The wrapper's process call, guarded. One per component: it keeps the windows of the host's
// parameter queues from piece to piece. Audio thread only.
class ProcessGuard
{
public:
    // `processWithin` is the wrapper's own processing of a block that fits the prepared size.
    template <typename ProcessWithin>
    tresult process(vst::ProcessData& data, int32 preparedSize, int32 preparedSampleSize, ProcessWithin&& processWithin)
    {
        if (!givesWhatItNames(data, preparedSampleSize))
            return Steinberg::kInvalidArgument;

        events.start(data.inputEvents, data.numSamples);
        changes.start(data.inputParameterChanges, data.numSamples);
        const int32 pieceSize = std::max<int32>(preparedSize, 1);
        if (data.numSamples <= pieceSize)
        {
            const Piece whole { 0, data.numSamples, 0, true };
            events.moveTo(whole);
            changes.piece = whole;
            vst::ProcessData call = data;
            call.inputEvents = data.inputEvents != nullptr ? &events : nullptr;
            call.inputParameterChanges = data.inputParameterChanges != nullptr ? &changes : nullptr;
            return processWithin(call);
        }

        const bool doublePrecision = data.symbolicSampleSize == vst::kSample64;
        tresult result = Steinberg::kResultOk;
        // Counted by what is left, so that no sum passes the block's own length.
        for (int32 done = 0, index = 0; done < data.numSamples && result == Steinberg::kResultOk; ++index)
        {
            const int32 length = std::min(pieceSize, data.numSamples - done);
            const Piece piece { done, done + length, index, length == data.numSamples - done };
            if (!inputs.pointAt(data.inputs, data.numInputs, done, doublePrecision)
                || !outputs.pointAt(data.outputs, data.numOutputs, done, doublePrecision))
            {
                clearOutputs(data, doublePrecision);
                return Steinberg::kResultFalse;
            }
            events.moveTo(piece);
            changes.piece = piece;

            vst::ProcessData part = data;
            part.numSamples = length;
            part.inputs = data.numInputs > 0 ? inputs.buses : nullptr;
            part.outputs = data.numOutputs > 0 ? outputs.buses : nullptr;
            part.inputEvents = data.inputEvents != nullptr ? &events : nullptr;
            part.inputParameterChanges = data.inputParameterChanges != nullptr ? &changes : nullptr;
            // What the plug-in reports back goes out once, with the last piece.
            part.outputParameterChanges = piece.last ? data.outputParameterChanges : nullptr;
            part.outputEvents = piece.last ? data.outputEvents : nullptr;
            result = processWithin(part);
            done += length;
        }
        return result;
    }

private:
    EventView events;
    ParameterChangesView changes;
    BusView inputs, outputs;
};

} // namespace kestavon::vst3client
