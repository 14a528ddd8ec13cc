#pragma once

// Compiled into our copy of JUCE's VST3 client (made by JucePatches.cmake), in front of its
// process call: what the wrapper needs to survive a host that breaks the VST3 rules. JUCE's
// wrapper trusts every process call to give the buffers it names and to fit the block size
// prepared in setupProcessing (its scratch buffers are sized there), it copies every data event
// into a MIDI message, and it takes every parameter value for a number. Here a call that names
// what it does not give is refused, a longer block is played in pieces of the prepared size,
// parameter values that are not numbers are refused, and data events are left out: this plug-in
// reads no system-exclusive data, and copying one would allocate on the audio thread and read
// through whatever pointer the host gave. Nothing here allocates, locks or waits; the views
// live on the audio thread's stack for one call.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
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

// Marks an edit controller as alive from its construction to its destruction. The component
// learns its controller's address from a message when the host keeps the two apart; an address
// is taken only while a controller of this module lives there. Message thread only (creation,
// connection and destruction of controllers), never the audio thread.
class LiveController
{
public:
    explicit LiveController(const void* controller) : self(controller)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        live().push_back(self);
    }

    ~LiveController()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        auto& all = live();
        all.erase(std::remove(all.begin(), all.end(), self), all.end());
    }

    LiveController(const LiveController&) = delete;
    LiveController& operator=(const LiveController&) = delete;

    static bool isLive(const void* controller)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        const auto& all = live();
        return controller != nullptr && std::find(all.begin(), all.end(), controller) != all.end();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<const void*>& live()
    {
        static std::vector<const void*> all;
        return all;
    }

    const void* self;
};

// The length from `low` to `high` of a host's rectangle, 0 when it is negative, at most 65536
// pixels, worked out without overflow whatever the host's coordinates.
inline int32 extent(int32 low, int32 high)
{
    return static_cast<int32>(std::clamp<std::int64_t>(std::int64_t { high } - low, 0, 65536));
}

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

// The samples [start, end) of the host's block, as one piece sees them. Items (events, parameter
// points) at offsets before the block go with the first piece and those beyond it with the last,
// as the whole block would have had them; inside a piece their offsets count from its start.
struct Piece
{
    int32 start = 0, end = std::numeric_limits<int32>::max();
    bool first = true, last = true;

    bool whole() const { return first && last; }
    bool holds(int32 offset) const { return (first || offset >= start) && (last || offset < end); }
    int32 local(int32 offset) const { return offset - start; }
};

// Finds the index-th of the source's items that a predicate accepts. The wrapper asks for a
// queue's points in order, so the last answer is where the next search starts.
struct OrderedLookup
{
    int32 lastIndex = -1, lastSource = -1;

    template <typename Accepts>
    int32 find(int32 index, int32 sourceCount, Accepts&& accepts)
    {
        if (index < 0)
            return -1;
        if (index <= lastIndex)
            lastIndex = lastSource = -1;
        for (int32 source = lastSource + 1; source < sourceCount; ++source)
            if (accepts(source) && ++lastIndex == index)
                return lastSource = source;
        lastIndex = lastSource = -1;
        return -1;
    }
};

// The host's events of one piece, without data events. The wrapper skips an index whose event it
// cannot get, so the others are simply refused where they stand.
struct EventView final : CallScoped<vst::IEventList>
{
    vst::IEventList* source = nullptr;
    Piece piece;

    int32 PLUGIN_API getEventCount() override { return source->getEventCount(); }

    tresult PLUGIN_API getEvent(int32 index, vst::Event& event) override
    {
        if (source->getEvent(index, event) != Steinberg::kResultOk || event.type == vst::Event::kDataEvent
            || !piece.holds(event.sampleOffset))
            return Steinberg::kResultFalse;
        event.sampleOffset = piece.local(event.sampleOffset);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API addEvent(vst::Event&) override { return Steinberg::kResultFalse; }
};

// The points of one host parameter queue that fall in a piece. A point whose value is not a number
// is refused where it stands: the wrapper then leaves the parameter as it is (and would otherwise
// turn a controller's value into a MIDI byte through an undefined conversion).
struct QueueView final : CallScoped<vst::IParamValueQueue>
{
    vst::IParamValueQueue* source = nullptr;
    Piece piece;
    OrderedLookup lookup;

    vst::ParamID PLUGIN_API getParameterId() override { return source->getParameterId(); }

    int32 PLUGIN_API getPointCount() override
    {
        if (piece.whole())
            return source->getPointCount();
        int32 count = 0;
        for (int32 i = 0, n = source->getPointCount(); i < n; ++i)
            count += inPiece(i) ? 1 : 0;
        return count;
    }

    tresult PLUGIN_API getPoint(int32 index, int32& offset, vst::ParamValue& value) override
    {
        const int32 found = piece.whole() ? index
                                          : lookup.find(index, source->getPointCount(), [this](int32 i) { return inPiece(i); });
        if (found < 0 || source->getPoint(found, offset, value) != Steinberg::kResultOk || !std::isfinite(value))
            return Steinberg::kResultFalse;
        offset = piece.local(offset);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API addPoint(int32, vst::ParamValue, int32&) override { return Steinberg::kResultFalse; }

private:
    bool inPiece(int32 index)
    {
        int32 offset = 0;
        vst::ParamValue value = 0;
        return source->getPoint(index, offset, value) == Steinberg::kResultOk && piece.holds(offset);
    }
};

// The host's parameter changes as one piece sees them. The wrapper reads one queue at a time, so
// one view serves them all in turn.
struct ParameterChangesView final : CallScoped<vst::IParameterChanges>
{
    vst::IParameterChanges* source = nullptr;
    Piece piece;
    QueueView queue;

    int32 PLUGIN_API getParameterCount() override { return source->getParameterCount(); }

    vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        queue.source = source->getParameterData(index);
        queue.piece = piece;
        queue.lookup = {};
        return queue.source != nullptr ? &queue : nullptr;
    }

    vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID&, int32&) override { return nullptr; }
};

// The host's audio buses, each channel from a piece's first sample on.
struct BusView
{
    static constexpr int32 maxBuses = 16, maxChannels = 64;
    vst::AudioBusBuffers buses[maxBuses];
    void* channels[maxChannels];

    // False when the host names more buses or channels than there is room for here.
    bool pointAt(const vst::AudioBusBuffers* hostBuses, int32 numBuses, int32 offset, bool doublePrecision)
    {
        if (numBuses > maxBuses)
            return false;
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

// The wrapper's process call, guarded: `processWithin` is the wrapper's own processing of a block
// that fits the prepared size.
template <typename ProcessWithin>
tresult process(vst::ProcessData& data, int32 preparedSize, bool doublePrecision, ProcessWithin&& processWithin)
{
    if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0 || (data.numInputs > 0 && data.inputs == nullptr)
        || (data.numOutputs > 0 && data.outputs == nullptr))
        return Steinberg::kInvalidArgument;

    EventView events;
    events.source = data.inputEvents;
    ParameterChangesView changes;
    changes.source = data.inputParameterChanges;
    const int32 pieceSize = std::max<int32>(preparedSize, 1);
    if (data.numSamples <= pieceSize)
    {
        vst::ProcessData whole = data;
        whole.inputEvents = data.inputEvents != nullptr ? &events : nullptr;
        whole.inputParameterChanges = data.inputParameterChanges != nullptr ? &changes : nullptr;
        return processWithin(whole);
    }

    BusView inputs, outputs;
    tresult result = Steinberg::kResultOk;
    for (int32 start = 0; start < data.numSamples && result == Steinberg::kResultOk; start += pieceSize)
    {
        const Piece piece { start, start + std::min(pieceSize, data.numSamples - start), start == 0,
                            data.numSamples - start <= pieceSize };
        if (!inputs.pointAt(data.inputs, data.numInputs, start, doublePrecision)
            || !outputs.pointAt(data.outputs, data.numOutputs, start, doublePrecision))
        {
            clearOutputs(data, doublePrecision);
            return Steinberg::kResultFalse;
        }
        events.piece = changes.piece = piece;

        vst::ProcessData part = data;
        part.numSamples = piece.end - piece.start;
        part.inputs = data.numInputs > 0 ? inputs.buses : nullptr;
        part.outputs = data.numOutputs > 0 ? outputs.buses : nullptr;
        part.inputEvents = data.inputEvents != nullptr ? &events : nullptr;
        part.inputParameterChanges = data.inputParameterChanges != nullptr ? &changes : nullptr;
        // What the plug-in reports back goes out once, with the last piece.
        part.outputParameterChanges = piece.last ? data.outputParameterChanges : nullptr;
        part.outputEvents = piece.last ? data.outputEvents : nullptr;
        result = processWithin(part);
    }
    return result;
}

} // namespace kestavon::vst3client
