// The built VST3 driven through its bare interfaces by a host that breaks the rules: forged
// state trailers, blocks longer than prepared, calls that name buffers they do not give, values
// that are not numbers, notes released while bypassed. One bad call must not take the session
// down, and what the plug-in keeps must stay sound.

#include "HostHarness.h"
#include "RawVst3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <limits>
#include <string_view>

using namespace kestavon::host;
using namespace kestavon::host::raw;

namespace
{

std::unique_ptr<Plugin> makePlugin(int32 maxBlock = 512)
{
    return std::make_unique<Plugin>(builtBundle(), 48000.0, maxBlock);
}

// The plug-in's own state document inside the block the wrapper saves.
std::unique_ptr<juce::XmlElement> stateDocument(Plugin& plugin)
{
    const auto own = withoutWrapperTrailer(plugin.getState());
    return juce::AudioProcessor::getXmlFromBinary(own.data(), static_cast<int>(own.size()));
}

// The stored value of every parameter of the saved state, by id; fails the test on a value
// that is no finite number.
std::map<juce::String, double> savedValues(Plugin& plugin)
{
    std::map<juce::String, double> values;
    const auto document = stateDocument(plugin);
    if (document == nullptr)
    {
        ADD_FAILURE() << "the saved state holds no document";
        return values;
    }
    for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
    {
        const auto text = child->getStringAttribute("value");
        const double value = text.getDoubleValue();
        EXPECT_TRUE(std::isfinite(value) && text.containsOnly("0123456789.-+e"))
            << child->getStringAttribute("id") << " is saved as " << text;
        values[child->getStringAttribute("id")] = value;
    }
    EXPECT_EQ(values.size(), 82u);
    return values;
}

// The client's trailer: the 8-byte size of its private data, then its mark.
void appendTrailer(std::vector<char>& block, std::uint64_t claimedSize)
{
    const auto* size = reinterpret_cast<const char*>(&claimedSize);
    block.insert(block.end(), size, size + sizeof(claimedSize));
    const std::string_view mark = "JUCEPrivateData";
    block.insert(block.end(), mark.begin(), mark.end());
}

double peakOf(const Plugin& plugin)
{
    double peak = 0.0;
    for (const auto* channel : { &plugin.left, &plugin.right })
        for (const float x : *channel)
            peak = std::isfinite(x) ? std::max(peak, static_cast<double>(std::abs(x))) : HUGE_VAL;
    return peak;
}

// A held note sounds clearly (the default Volume is -60 dB) once the engine's smoothing has
// followed the change; its release (1 ms) ends within a block.
void makeAudible(Plugin& plugin)
{
    ParameterChanges changes;
    changes.add(plugin.parameterID("Volume"), 0, 0.9);
    plugin.process(512, nullptr, &changes);
    for (int block = 0; block < 20; ++block)
        plugin.process(512);
}

// A plain top-level X window for the editor to attach to, from libX11 loaded at run time (the
// tests do not link it); false when there is no display.
class XlibWindow
{
public:
    XlibWindow()
    {
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
        const auto root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(library, "XDefaultRootWindow"));
        const auto create = reinterpret_cast<unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                                               unsigned long, unsigned long)>(dlsym(library, "XCreateSimpleWindow"));
        const auto map = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(library, "XMapWindow"));
        const auto flush = reinterpret_cast<int (*)(void*)>(dlsym(library, "XFlush"));
        if (open == nullptr || root == nullptr || create == nullptr || map == nullptr || flush == nullptr
            || (display = open(nullptr)) == nullptr)
            return;
        window = create(display, root(display), 0, 0, 1200, 1000, 0, 0, 0);
        map(display, window);
        flush(display);
    }
    ~XlibWindow()
    {
        if (display != nullptr)
            if (const auto close = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay")))
                close(display);
    }
    XlibWindow(const XlibWindow&) = delete;
    XlibWindow& operator=(const XlibWindow&) = delete;

    explicit operator bool() const { return window != 0; }
    void* handle() const { return reinterpret_cast<void*>(window); }

private:
    void* library = nullptr;
    void* display = nullptr;
    unsigned long window = 0;
};

} // namespace

// The wrapper keeps private data behind the plug-in's own state, found through an 8-byte size and
// a mark at the block's end. A size that cannot fit inside the block is no private data at all:
// the whole block is the plug-in's own, and nothing outside it is read.
TEST(HostileHost, ForgedStateTrailersRestoreWhatLiesInsideTheBlock)
{
    auto source = makePlugin();
    ParameterChanges changes;
    changes.add(source->parameterID("Volume"), 0, 0.8);
    changes.add(source->parameterID("OSC 2 Fine"), 0, 0.3);
    ASSERT_EQ(source->process(64, nullptr, &changes), Steinberg::kResultOk);
    const auto own = withoutWrapperTrailer(source->getState());
    ASSERT_FALSE(own.empty());
    const auto expected = savedValues(*source);

    const std::uint64_t blockSize = own.size() + 8 + 15;
    const struct
    {
        std::uint64_t claimed;
        bool wholeBlockRestored;
    } cases[] = {
        { 0, false }, // fits: the 8 bytes in front are taken for the wrapper's own zero
        { 1, false },
        { blockSize, true },
        { blockSize + 1, true },
        { 0x7fffffff, true },
        { std::uint64_t { 1 } << 63, true },
        { ~std::uint64_t { 0 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.claimed);
        auto forged = own;
        appendTrailer(forged, c.claimed);

        auto target = makePlugin();
        const auto before = savedValues(*target);
        target->setState(forged.data(), forged.size());
        EXPECT_EQ(savedValues(*target), c.wholeBlockRestored ? expected : before);
        EXPECT_EQ(target->process(512), Steinberg::kResultOk);
        EXPECT_LT(peakOf(*target), 1.0);
    }
}

// A few bytes of private data can claim millions of elements; the restore still ends at once and
// leaves the plug-in's own state alone.
TEST(HostileHost, PrivateDataThatClaimsMillionsOfElementsIsIgnored)
{
    auto plugin = makePlugin();
    const auto own = withoutWrapperTrailer(plugin->getState());
    const auto before = savedValues(*plugin);

    // A tree "JUCEPrivateData" with one property "Bypass" holding an array that claims 2^31 - 1
    // elements, then one whose children claim as many.
    const std::vector<std::vector<unsigned char>> privateData {
        { 'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0, 1, 1,
          'B', 'y', 'p', 'a', 's', 's', 0, 1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f },
        { 'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0, 0,
          4, 0xff, 0xff, 0xff, 0x7f },
    };
    for (const auto& data : privateData)
    {
        auto block = own;
        block.insert(block.end(), 8, '\0');
        block.insert(block.end(), data.begin(), data.end());
        appendTrailer(block, data.size());

        plugin->setState(block.data(), block.size());
        EXPECT_EQ(savedValues(*plugin), before);
    }
}

// Prepared for one size and handed far longer blocks: the block plays as the same audio played
// in pieces of the prepared size would, with each note and parameter change in its piece.
TEST(HostileHost, BlocksLongerThanPreparedPlayAsPiecesOfThePreparedSize)
{
    const struct
    {
        int32 prepared, given;
    } cases[] = { { 512, 8192 }, { 64, 65536 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        auto oversized = makePlugin(c.prepared);
        auto pieces = makePlugin(c.prepared);
        const auto volume = oversized->parameterID("Volume");
        const auto cutoff = oversized->parameterID("Low Pass Cutoff");
        const int32 noteAt = c.given / 3, releaseAt = c.given / 2, cutoffAt = c.given * 3 / 4;

        EventList events;
        events.noteOn(0, 57);
        events.noteOn(noteAt, 64);
        events.noteOff(releaseAt, 57);
        ParameterChanges changes;
        changes.add(volume, 0, 0.95);
        changes.add(cutoff, cutoffAt, 0.3);
        ASSERT_EQ(oversized->process(c.given, &events, &changes), Steinberg::kResultOk);

        std::vector<float> left, right;
        for (int32 start = 0; start < c.given; start += c.prepared)
        {
            EventList piece;
            for (const auto& e : events.events)
                if (e.sampleOffset >= start && e.sampleOffset < start + c.prepared)
                    piece.events.push_back(e), piece.events.back().sampleOffset -= start;
            ParameterChanges pieceChanges;
            if (start == 0)
                pieceChanges.add(volume, 0, 0.95);
            if (cutoffAt >= start && cutoffAt < start + c.prepared)
                pieceChanges.add(cutoff, cutoffAt - start, 0.3);
            ASSERT_EQ(pieces->process(c.prepared, &piece, &pieceChanges), Steinberg::kResultOk);
            left.insert(left.end(), pieces->left.begin(), pieces->left.end());
            right.insert(right.end(), pieces->right.begin(), pieces->right.end());
        }

        EXPECT_GT(peakOf(*oversized), 1.0e-3);
        EXPECT_LT(peakOf(*oversized), 1.0);
        EXPECT_TRUE(oversized->left == left && oversized->right == right) << "differs from the same block in pieces";
    }
}

// A set-up with no room for a single sample is refused; the one before stays in force. One that
// announces blocks of billions of samples is taken without asking for gigabytes of buffers (it
// threw std::bad_alloc out of setupProcessing), and the instance plays on.
TEST(HostileHost, SetUpsWithoutRoomForASampleAreRefusedAndHugeOnesBounded)
{
    auto plugin = makePlugin(256);
    for (const int32 maxBlock : { 0, -512 })
    {
        vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, maxBlock, 48000.0 };
        EXPECT_NE(plugin->processor->setupProcessing(setup), Steinberg::kResultTrue) << maxBlock;
    }
    for (const int32 maxBlock : { 1 << 30, std::numeric_limits<int32>::max() })
    {
        vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, maxBlock, 48000.0 };
        EXPECT_EQ(plugin->processor->setupProcessing(setup), Steinberg::kResultTrue) << maxBlock;
    }
    makeAudible(*plugin);
    EventList events;
    events.noteOn(0, 60);
    EXPECT_EQ(plugin->process(4096, &events), Steinberg::kResultOk);
    EXPECT_GT(peakOf(*plugin), 1.0e-3);
    EXPECT_LT(peakOf(*plugin), 1.0);
}

// Calls a host must not make: a negative length, an output bus named but not given, system-
// exclusive data that is not there. Each returns, and the instance plays on.
TEST(HostileHost, CallsThatNameWhatTheyDoNotGiveReturnAndTheInstancePlaysOn)
{
    auto plugin = makePlugin();
    makeAudible(*plugin);
    EventList held;
    held.noteOn(0, 60);
    ASSERT_EQ(plugin->process(512, &held), Steinberg::kResultOk);

    vst::ProcessData negative;
    negative.numSamples = -512;
    negative.numOutputs = 1;
    float* channels[] { plugin->left.data(), plugin->right.data() };
    vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = channels;
    negative.outputs = &output;
    EXPECT_NE(plugin->processor->process(negative), Steinberg::kResultOk);

    vst::ProcessData missingOutputs;
    missingOutputs.numSamples = 512;
    missingOutputs.numOutputs = 1;
    missingOutputs.outputs = nullptr;
    EXPECT_NE(plugin->processor->process(missingOutputs), Steinberg::kResultOk);

    EventList sysex;
    sysex.sysex(0, nullptr, 1000);
    sysex.sysex(1, nullptr, 0xffffffff);
    const Steinberg::uint8 bytes[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    sysex.sysex(2, bytes, std::numeric_limits<Steinberg::uint32>::max());
    EXPECT_EQ(plugin->process(512, &sysex), Steinberg::kResultOk);

    // The note held before the bad calls still sounds, and ends when released.
    EXPECT_EQ(plugin->process(512), Steinberg::kResultOk);
    EXPECT_GT(peakOf(*plugin), 1.0e-3);
    EXPECT_LT(peakOf(*plugin), 1.0);
    EventList release;
    release.noteOff(0, 60);
    plugin->process(512, &release);
    plugin->process(512);
    EXPECT_LT(peakOf(*plugin), 1.0e-6);
}

// A host value that is not a number changes nothing: the parameter keeps its value, the host's
// view of it stays a number and the saved state holds only numbers.
TEST(HostileHost, ParameterValuesThatAreNotNumbersAreIgnored)
{
    auto plugin = makePlugin();
    const auto volume = plugin->parameterID("Volume");
    makeAudible(*plugin);
    const auto before = savedValues(*plugin);

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE(bad);
        ParameterChanges changes;
        // The client's own parameters too: bypass, and the controllers it turns into MIDI.
        for (const char* title : { "Volume", "LFO Shape", "Scatter", "Low Pass Cutoff", "Bypass", "MIDI CC 0|1", "MIDI CC 0|129" })
            changes.add(plugin->parameterID(title), 0, bad);
        EXPECT_EQ(plugin->process(64, nullptr, &changes), Steinberg::kResultOk);
        plugin->controller->setParamNormalized(volume, bad);
        EXPECT_EQ(savedValues(*plugin), before);
        EXPECT_TRUE(std::isfinite(plugin->controller->getParamNormalized(volume)));

        EventList note;
        note.noteOn(0, 60);
        plugin->process(512, &note);
        EXPECT_GT(peakOf(*plugin), 1.0e-3);
        EXPECT_LT(peakOf(*plugin), 1.0);
        note.events.clear();
        note.noteOff(0, 60);
        plugin->process(512, &note);
    }
}

// Lookups by index or number outside the controller's tables are refused: a parameter index out
// of range threw std::out_of_range into the host, and a MIDI channel or controller number out of
// range read outside the wrapper's table. The ones inside still answer.
TEST(HostileHost, LookupsOutsideTheControllersTablesAreRefused)
{
    auto plugin = makePlugin();
    auto* controller = plugin->controller;
    const int32 count = controller->getParameterCount();
    vst::ParameterInfo info {};
    for (const int32 index : { -1, count, count + 100, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max() })
        EXPECT_NE(controller->getParameterInfo(index, info), Steinberg::kResultOk) << index;
    EXPECT_EQ(controller->getParameterInfo(count - 1, info), Steinberg::kResultOk);

    Steinberg::FUnknownPtr<vst::IMidiMapping> mapping(controller);
    ASSERT_TRUE(mapping);
    vst::ParamID id = 0;
    const struct
    {
        Steinberg::int16 channel;
        vst::CtrlNumber number;
    } outside[] = { { -1, 7 }, { 16, 7 }, { 32767, 7 }, { 0, -1 }, { 0, vst::kCountCtrlNumber }, { 0, 32767 }, { -32768, -32768 } };
    for (const auto& c : outside)
        EXPECT_NE(mapping->getMidiControllerAssignment(0, c.channel, c.number, id), Steinberg::kResultOk)
            << c.channel << " " << c.number;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 15, vst::kPitchBend, id), Steinberg::kResultOk);
    EXPECT_EQ(id, plugin->parameterID("MIDI CC 15|129"));
}

// The editor's window and images follow the host's display scale: an infinite or huge one crashed
// painting once the view was attached. A scale no display has is refused; the usual ones are taken.
TEST(HostileHost, DisplayScalesNoDisplayHasAreRefused)
{
    auto plugin = makePlugin();
    auto* view = plugin->controller->createView(vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    Steinberg::FUnknownPtr<Steinberg::IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    for (const float refused : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f,
                                 100.0f, 0.0f, -1.0f })
        EXPECT_NE(scaling->setContentScaleFactor(refused), Steinberg::kResultTrue) << refused;
    for (const float taken : { 1.0f, 1.25f, 2.0f, 4.0f })
        EXPECT_EQ(scaling->setContentScaleFactor(taken), Steinberg::kResultTrue) << taken;
    view->release();
}

// The editor attached to a host window (needs an X display, which scripts/test.sh provides; skipped
// without one). The window is a bare one on a display that may have no window manager, as a
// virtual display has not: nothing has made the window manager's atoms there, and a request
// naming one ended the whole process. A size the host sets without asking checkSizeConstraint
// first is brought within the editor's limits (100000 pixels square crashed painting, the largest
// hung), and a refused display scale leaves the window as it was.
TEST(HostileHost, AttachedEditorKeepsItsLimitsWhateverSizeTheHostSets)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    const XlibWindow parent;
    if (!parent)
        GTEST_SKIP() << "no X display to attach to";

    auto plugin = makePlugin();
    HostFrame frame;
    auto* view = plugin->controller->createView(vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultTrue);
    ASSERT_EQ(view->attached(parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);
    Steinberg::FUnknownPtr<Steinberg::IPlugViewContentScaleSupport> scaling(view);
    ASSERT_TRUE(scaling);
    EXPECT_NE(scaling->setContentScaleFactor(1.0e30f), Steinberg::kResultTrue);

    const auto sizeAfter = [view](Steinberg::ViewRect asked) {
        view->onSize(&asked);
        Steinberg::ViewRect size {};
        view->getSize(&size);
        return std::pair { size.getWidth(), size.getHeight() };
    };
    const auto largest = sizeAfter({ 0, 0, 1056, 926 });
    const auto smallest = sizeAfter({ 0, 0, 528, 464 });
    EXPECT_EQ(sizeAfter({ 0, 0, 100000, 100000 }), largest);
    EXPECT_EQ(sizeAfter({ -2147483647, -2147483647, 2147483647, 2147483647 }), largest);
    EXPECT_EQ(sizeAfter({ 0, 0, -5, -5 }), smallest);
    EXPECT_EQ(sizeAfter({ 100, 100, 100, 100 }), smallest);
    frame.runFor(std::chrono::milliseconds(300)); // the window paints at its size
    EXPECT_EQ(view->removed(), Steinberg::kResultTrue);
    view->setFrame(nullptr);
    view->release();
}

// Hosts hand a state over in streams of their own. One that gives its bytes a piece at a time,
// with or without telling its size, restores the state whole (the wrapper read every piece into the
// start of its block and so restored nothing); one that claims to have given more than it did is
// read no further than what it gave (the wrapper copied past its buffer).
TEST(HostileHost, StatesFromStreamsThatGiveTheirBytesInPiecesRestoreWhole)
{
    auto source = makePlugin();
    ParameterChanges changes;
    changes.add(source->parameterID("Volume"), 0, 0.77);
    changes.add(source->parameterID("Low Pass Cutoff"), 0, 0.31);
    source->process(64, nullptr, &changes);
    const auto saved = source->getState();
    const auto expected = savedValues(*source);

    for (const bool sizeable : { true, false })
        for (const int32 overclaim : { 0, 1 << 20 })
        {
            SCOPED_TRACE(testing::Message() << "sizeable " << sizeable << ", overclaim " << overclaim);
            auto plugin = makePlugin();
            MemoryStream stream;
            stream.bytes = saved;
            stream.largestRead = 100;
            stream.sizeable = sizeable;
            stream.overclaim = overclaim;
            plugin->component->setState(&stream);
            if (overclaim == 0)
                EXPECT_EQ(savedValues(*plugin), expected);
            else
                for (const auto& [id, value] : savedValues(*plugin))
                    EXPECT_TRUE(std::isfinite(value)) << id;
        }
}

// Component and controller find each other through the host. Where the host keeps them apart, the
// controller sends its address in a message and the component takes it; an address in a message
// that no controller of this module sent is ignored (the component called through it, a crash).
TEST(HostileHost, ControllerAddressesNoControllerSentAreIgnored)
{
    Plugin relayed(builtBundle(), 48000.0, 512, Connection::throughHost);
    EXPECT_GT(relayed.controller->getParameterCount(), 82) << "the relayed controller found no processor";

    auto plugin = makePlugin();
    plugin->componentPoint->disconnect(plugin->controllerPoint);
    int notAController = 0;
    for (const Steinberg::int64 address : { Steinberg::int64 { 0x1234 }, Steinberg::int64 { 0x7fffdeadbeef },
                                            static_cast<Steinberg::int64>(reinterpret_cast<std::intptr_t>(&notAController)) })
    {
        auto* forged = new HostMessage;
        forged->setInt("JuceVST3EditController", address);
        plugin->componentPoint->notify(forged);
        forged->release();
    }
    makeAudible(*plugin);
    EventList note;
    note.noteOn(0, 60);
    EXPECT_EQ(plugin->process(512, &note), Steinberg::kResultOk);
    EXPECT_GT(peakOf(*plugin), 1.0e-3);
}

// The plug-in has no bypass of its own, so the host's bypass is the wrapper's parameter. While
// it is on the output is silent, and notes released meanwhile are released.
TEST(HostileHost, NoteReleasedWhileBypassedDoesNotHangAfterwards)
{
    auto plugin = makePlugin();
    const auto bypass = plugin->parameterID("Bypass");
    makeAudible(*plugin);
    EventList on;
    on.noteOn(0, 60);
    plugin->process(512, &on);
    ASSERT_GT(peakOf(*plugin), 1.0e-3);

    ParameterChanges bypassOn;
    bypassOn.add(bypass, 0, 1.0);
    EventList off;
    off.noteOff(0, 60);
    plugin->process(512, &off, &bypassOn);
    EXPECT_EQ(peakOf(*plugin), 0.0) << "sound while bypassed";
    plugin->process(512);
    EXPECT_EQ(peakOf(*plugin), 0.0) << "sound while bypassed";

    ParameterChanges bypassOff;
    bypassOff.add(bypass, 0, 0.0);
    plugin->process(512, nullptr, &bypassOff);
    EXPECT_LT(peakOf(*plugin), 1.0e-6) << "the note released while bypassed sounds on";
}

