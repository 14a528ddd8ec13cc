// The built VST3 driven through its bare interfaces by a host that breaks the rules: forged
// state trailers, blocks longer than prepared, calls that name buffers they do not give, values
// that are not numbers, notes released while bypassed. One bad call must not take the session
// down, and what the plug-in keeps must stay sound.

#include "HostHarness.h"
#include "RawVst3.h"
#include "Vst3ClientGuards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <limits>
#include <map>
#include <string>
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

// The instance plays on: a note, with the volume up, sounds.
void expectPlaysOn(Plugin& plugin)
{
    makeAudible(plugin);
    EventList note;
    note.noteOn(0, 60);
    EXPECT_EQ(plugin.process(512, &note), Steinberg::kResultOk);
    EXPECT_GT(peakOf(plugin), 1.0e-3);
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

// The guard compiled into the client, on its own: a block of 2^31 - 1 samples (no host plays one,
// and playing it would take hours) is covered piece by piece to its last sample, counted without
// overflow (the last piece's end passed 2^31 - 1).
TEST(HostileHost, TheLongestBlockIsCoveredPieceByPieceToItsLastSample)
{
    vst::ProcessData data;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = std::numeric_limits<int32>::max();
    std::int64_t covered = 0;
    int32 pieces = 0;
    const auto guard = std::make_unique<kestavon::vst3client::ProcessGuard>();
    const auto result = guard->process(data, kestavon::vst3client::largestPreparedBlock, vst::kSample32,
                                       [&](vst::ProcessData& piece) {
                                           covered += piece.numSamples;
                                           ++pieces;
                                           return Steinberg::kResultOk;
                                       });
    EXPECT_EQ(result, Steinberg::kResultOk);
    EXPECT_EQ(covered, data.numSamples);
    EXPECT_EQ(pieces, 2048);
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

// Calls a host must not make: a negative length, an output bus named but not given, a negative
// channel count (the wrapper walked it backwards through memory, in blocks that fit and in longer
// ones), 64-bit samples after a 32-bit set-up (the wrapper wrote floats into them). Each is
// refused and writes nothing; system-exclusive data that is not there is left out; and the
// instance plays on.
TEST(HostileHost, CallsThatNameWhatTheyDoNotGiveAreRefusedAndTheInstancePlaysOn)
{
    auto plugin = makePlugin();
    makeAudible(*plugin);
    EventList held;
    held.noteOn(0, 60);
    ASSERT_EQ(plugin->process(512, &held), Steinberg::kResultOk);

    // The host's channels, in 32-bit and in 64-bit samples, longer than any call uses and marked.
    constexpr int32 room = 8192;
    constexpr float mark = 7.0f;
    std::vector<float> left(room, mark), right(room, mark);
    std::vector<double> left64(room, mark), right64(room, mark);
    float* channels[] { left.data(), right.data() };
    double* channels64[] { left64.data(), right64.data() };

    using Forge = std::function<void(vst::ProcessData&, vst::AudioBusBuffers&)>;
    struct Call
    {
        std::string what;
        int32 numSamples;
        Forge forge;
    };
    std::vector<Call> calls { { "a negative length", -512, [](auto&, auto&) {} },
                              { "outputs named but not given", 512, [](vst::ProcessData& d, auto&) { d.outputs = nullptr; } } };
    for (const int32 numSamples : { 512, 8192 })
    {
        for (const int32 count : { -1, -2, std::numeric_limits<int32>::min() })
            calls.push_back({ "channel count " + std::to_string(count), numSamples,
                              [count](auto&, vst::AudioBusBuffers& bus) { bus.numChannels = count; } });
        calls.push_back({ "64-bit samples", numSamples, [&channels64](vst::ProcessData& d, vst::AudioBusBuffers& bus) {
                              d.symbolicSampleSize = vst::kSample64;
                              bus.channelBuffers64 = channels64;
                          } });
    }
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.what + " in a block of " + std::to_string(call.numSamples));
        vst::AudioBusBuffers output;
        auto data = stereoCall(call.numSamples, output, channels);
        call.forge(data, output);
        EXPECT_NE(plugin->processor->process(data), Steinberg::kResultOk);
        for (const auto* channel : { &left, &right })
            EXPECT_EQ(std::count(channel->begin(), channel->end(), mark), room) << "samples written";
        for (const auto* channel : { &left64, &right64 })
            EXPECT_EQ(std::count(channel->begin(), channel->end(), static_cast<double>(mark)), room) << "samples written";
    }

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

// Normalised values beyond 0..1 act as the nearest end of the range. The wrapper turned them into
// integers (a controller's MIDI byte, a program number) with casts undefined beyond their range: a
// pitch-bend controller at 1e12 bent the pitch fully down. An instance given such values plays and
// saves exactly as one given the ends.
TEST(HostileHost, ParameterValuesBeyondTheUnitRangeActAsItsEnds)
{
    const struct
    {
        const char* title;
        double beyond, end;
    } cases[] = {
        { "MIDI CC 0|129", 1.0e12, 1.0 }, // pitch bend
        { "MIDI CC 0|129", -1.0e300, 0.0 },
        { "MIDI CC 0|1", 1.0e300, 1.0 },  // modulation wheel
        { "MIDI CC 0|128", 5.0, 1.0 },    // channel pressure
        { "Low Pass Cutoff", -5.0, 0.0 },
        { "Volume", 1.0e12, 1.0 },
        { "LFO Shape", 1.0e300, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.title << " at " << c.beyond);
        std::vector<float> played[2];
        std::map<juce::String, double> saved[2];
        for (int i = 0; i < 2; ++i)
        {
            auto plugin = makePlugin();
            makeAudible(*plugin);
            ParameterChanges changes;
            changes.add(plugin->parameterID(c.title), 0, i == 0 ? c.beyond : c.end);
            EventList note;
            note.noteOn(0, 57);
            EXPECT_EQ(plugin->process(512, &note, &changes), Steinberg::kResultOk);
            for (int block = 0; block < 4; ++block)
            {
                plugin->process(512);
                played[i].insert(played[i].end(), plugin->left.begin(), plugin->left.end());
            }
            saved[i] = savedValues(*plugin);
        }
        EXPECT_TRUE(played[0] == played[1]) << "plays differently from the end of the range";
        EXPECT_EQ(saved[0], saved[1]);
    }
}

// The program as the controller holds it: a value beyond 0..1 is taken as the nearest end and
// reported back so (it kept and reported 5, -1 and 1e300), and its program number stays a number of
// the list.
TEST(HostileHost, ProgramValuesBeyondTheUnitRangeAreHeldAtItsEnds)
{
    const PresetsInRoot presets({ "Bass", "Keys", "Pad" });
    auto plugin = makePlugin();
    const auto program = plugin->parameterID("Program");
    for (const double value : { 5.0, -1.0, 1.0e300, -1.0e300 })
    {
        SCOPED_TRACE(value);
        plugin->controller->setParamNormalized(program, value);
        EXPECT_EQ(plugin->controller->getParamNormalized(program), value > 0.0 ? 1.0 : 0.0);
        EXPECT_EQ(plugin->controller->normalizedParamToPlain(program, value), value > 0.0 ? presets.names.size() - 1 : 0);
    }
}

// The texts the controller gives and reads for values. A MIDI-controller parameter printed any
// number into the host's 128 characters (1e300 wrote hundreds of bytes past them) and threw on a
// lone surrogate; "nan" read as a value of the plug-in's parameters, and "inf", "1e999" and "5abc"
// as values of the controller parameters. Every text now fits; a value beyond 0..1 reads as the
// nearest end and one that is not a number is refused; only a finite number in 0..1 reads back.
TEST(HostileHost, ValueTextsFitTheirBufferAndOnlyNumbersInRangeReadBack)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto plugin = makePlugin();
    auto* controller = plugin->controller;
    // The host's text with room behind it, marked, so that a text running past it shows.
    struct
    {
        vst::String128 text;
        vst::TChar behind[512];
    } host;
    const auto textOf = [&](vst::ParamID id, double value) {
        std::fill(std::begin(host.text), std::end(host.text), vst::TChar(0xabcd));
        std::fill(std::begin(host.behind), std::end(host.behind), vst::TChar(0xabcd));
        const auto result = controller->getParamStringByValue(id, value, host.text);
        EXPECT_EQ(std::count(std::begin(host.behind), std::end(host.behind), vst::TChar(0xabcd)), 512) << "written past the text";
        const auto end = std::find(std::begin(host.text), std::end(host.text), vst::TChar(0));
        EXPECT_NE(end, std::end(host.text)) << "a text without its end";
        return std::pair { result, std::u16string(std::begin(host.text), end) };
    };

    const struct
    {
        const char* title;
        double value;
    } printed[] = { { "MIDI CC 0|1", 1.0e123 }, { "MIDI CC 0|1", 1.0e300 }, { "MIDI CC 3|7", -1.0e300 }, { "MIDI CC 0|1", nan },
                    { "Volume", 1.0e300 },      { "Volume", nan },          { "LFO Shape", -1.0e300 },   { "Bypass", 1.0e300 } };
    for (const auto& c : printed)
    {
        SCOPED_TRACE(testing::Message() << c.title << " at " << c.value);
        const auto id = plugin->parameterID(c.title);
        const auto [result, text] = textOf(id, c.value);
        if (std::isnan(c.value))
            EXPECT_NE(result, Steinberg::kResultTrue);
        else
            EXPECT_TRUE(result == Steinberg::kResultTrue && text == textOf(id, c.value > 0.0 ? 1.0 : 0.0).second);
    }
    EXPECT_EQ(textOf(plugin->parameterID("MIDI CC 0|1"), 0.25).second, u"0.2500");

    const struct
    {
        const char* title;
        std::u16string text;
        bool read;
        double value;
    } parsed[] = {
        { "MIDI CC 0|1", u"0.25", true, 0.25 },
        { "MIDI CC 0|1", u"1", true, 1.0 },
        { "MIDI CC 0|1", u"inf", false, 0 },
        { "MIDI CC 0|1", u"1e999", false, 0 },
        { "MIDI CC 0|1", u"5abc", false, 0 },
        { "MIDI CC 0|1", u"2", false, 0 },
        { "MIDI CC 0|1", u"-0.5", false, 0 },
        { "MIDI CC 0|1", std::u16string { char16_t(0xdc00) }, false, 0 },
        { "MIDI CC 0|1", std::u16string { char16_t(0xd800), char16_t(0xd800), u'5' }, false, 0 },
        { "Volume", u"nan", false, 0 },
        { "Volume", u"20", true, 1.0 },
    };
    for (const auto& c : parsed)
    {
        SCOPED_TRACE(testing::Message() << c.title << " from text " << juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(c.text.c_str()))));
        std::u16string text = c.text;
        vst::ParamValue value = -7.0;
        const auto result = controller->getParamValueByString(plugin->parameterID(c.title), text.data(), value);
        EXPECT_EQ(result == Steinberg::kResultTrue, c.read);
        if (c.read)
            EXPECT_EQ(value, c.value);
    }
    for (const std::u16string& surrogates : { std::u16string { char16_t(0xdc00) }, std::u16string { char16_t(0xd800), u'5' } })
    {
        std::u16string text = surrogates;
        vst::ParamValue value = -7.0;
        if (controller->getParamValueByString(plugin->parameterID("Volume"), text.data(), value) == Steinberg::kResultTrue)
            EXPECT_TRUE(value >= 0.0 && value <= 1.0) << value;
    }
}

// The module's factory lists its classes by index and makes instances by class and interface: an
// index outside the list read outside the class table, and a missing interface id or result pointer
// was read or written before any check. Each is refused; the classes it has still answer.
TEST(HostileHost, TheFactoryAnswersOnlyForWhatItHasAndIsGiven)
{
    auto& factory = pluginFactory(builtBundle());
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2(&factory);
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3(&factory);
    ASSERT_TRUE(factory2 && factory3);
    const int32 count = factory.countClasses();
    for (const int32 index : { count, count + 1, -1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max() })
    {
        SCOPED_TRACE(index);
        Steinberg::PClassInfo info;
        Steinberg::PClassInfo2 info2;
        Steinberg::PClassInfoW infoW;
        EXPECT_NE(factory.getClassInfo(index, &info), Steinberg::kResultOk);
        EXPECT_NE(factory2->getClassInfo2(index, &info2), Steinberg::kResultOk);
        EXPECT_NE(factory3->getClassInfoUnicode(index, &infoW), Steinberg::kResultOk);
    }
    Steinberg::PClassInfo last;
    ASSERT_EQ(factory.getClassInfo(count - 1, &last), Steinberg::kResultOk);

    Steinberg::PClassInfo component;
    ASSERT_EQ(factory.getClassInfo(0, &component), Steinberg::kResultOk);
    void* made = &made;
    EXPECT_EQ(factory.createInstance(component.cid, nullptr, &made), Steinberg::kInvalidArgument);
    EXPECT_EQ(made, nullptr);
    made = &made;
    EXPECT_EQ(factory.createInstance(nullptr, vst::IComponent_iid, &made), Steinberg::kInvalidArgument);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(factory.createInstance(component.cid, vst::IComponent_iid, nullptr), Steinberg::kInvalidArgument);
}

// Bus arrangements are taken only for buses that exist and speakers the SDK defines: counts
// without arrangements were read through a null pointer, buses that do not exist were answered
// with success though nothing was applied, and a speaker bit beyond the SDK's went through
// arithmetic undefined for it. The layout stays stereo, and the instance plays on.
TEST(HostileHost, BusArrangementsAreTakenOnlyForBusesThatExist)
{
    namespace arr = vst::SpeakerArr;
    auto plugin = makePlugin();
    plugin->processor->setProcessing(false);
    plugin->component->setActive(false);

    vst::SpeakerArrangement stereo = arr::kStereo, mono = arr::kMono, surround = arr::k51, allBits = ~vst::SpeakerArrangement { 0 },
                            undefined = arr::kStereo | (vst::SpeakerArrangement { 1 } << 60);
    vst::SpeakerArrangement twoStereo[] = { arr::kStereo, arr::kStereo };
    const struct
    {
        const char* what;
        vst::SpeakerArrangement* inputs;
        int32 numIns;
        vst::SpeakerArrangement* outputs;
        int32 numOuts;
        tresult expected;
    } calls[] = {
        { "an output counted but not given", nullptr, 0, nullptr, 1, Steinberg::kResultFalse },
        { "an input bus that does not exist", &stereo, 1, &stereo, 1, Steinberg::kResultFalse },
        { "a second output bus", nullptr, 0, twoStereo, 2, Steinberg::kResultFalse },
        { "a negative input count", nullptr, -1, &stereo, 1, Steinberg::kResultFalse },
        { "a negative output count", nullptr, 0, &stereo, -1, Steinberg::kResultFalse },
        { "every speaker bit", nullptr, 0, &allBits, 1, Steinberg::kResultFalse },
        { "a speaker the SDK does not define", nullptr, 0, &undefined, 1, Steinberg::kResultFalse },
        { "5.1", nullptr, 0, &surround, 1, Steinberg::kResultFalse },
        { "mono", nullptr, 0, &mono, 1, Steinberg::kResultTrue },
        { "stereo", nullptr, 0, &stereo, 1, Steinberg::kResultTrue },
    };
    for (const auto& c : calls)
        EXPECT_EQ(plugin->processor->setBusArrangements(c.inputs, c.numIns, c.outputs, c.numOuts), c.expected) << c.what;
    vst::SpeakerArrangement now = 0;
    EXPECT_EQ(plugin->processor->getBusArrangement(vst::kOutput, 0, now), Steinberg::kResultTrue);
    EXPECT_EQ(now, arr::kStereo);

    plugin->component->setActive(true);
    plugin->processor->setProcessing(true);
    expectPlaysOn(*plugin);
}

// Questions about units and window sizes far outside their ranges: a unit index of INT_MIN went
// through arithmetic undefined for it, and a rectangle near the ends of the coordinates was
// answered with a right edge left of its left one. Units that do not exist are refused; every
// rectangle is answered with a size the editor takes.
TEST(HostileHost, UnitAndSizeQuestionsFarOutsideTheirRangesAreAnswered)
{
    auto plugin = makePlugin();
    Steinberg::FUnknownPtr<vst::IUnitInfo> componentUnits(plugin->component), controllerUnits(plugin->controller);
    for (auto* units : { componentUnits.get(), controllerUnits.get() })
    {
        ASSERT_NE(units, nullptr);
        vst::UnitInfo info {};
        for (const int32 index : { std::numeric_limits<int32>::min(), -1, units->getUnitCount(), std::numeric_limits<int32>::max() })
            EXPECT_NE(units->getUnitInfo(index, info), Steinberg::kResultTrue) << index;
        EXPECT_EQ(units->getUnitInfo(0, info), Steinberg::kResultTrue);
    }

    auto* view = plugin->controller->createView(vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    constexpr int32 low = std::numeric_limits<int32>::min(), high = std::numeric_limits<int32>::max();
    for (const Steinberg::ViewRect asked : { Steinberg::ViewRect { low, low, high, high }, Steinberg::ViewRect { high - 10, high - 10, high, high },
                                             Steinberg::ViewRect { low, low, low + 1, low + 1 }, Steinberg::ViewRect { 0, 0, -5, -5 },
                                             Steinberg::ViewRect { high - 700, 0, high, 600 }, Steinberg::ViewRect { 100, 100, 700, 600 } })
    {
        SCOPED_TRACE(testing::Message() << asked.left << " " << asked.top << " " << asked.right << " " << asked.bottom);
        auto answer = asked;
        EXPECT_EQ(view->checkSizeConstraint(&answer), Steinberg::kResultTrue);
        const auto width = std::int64_t { answer.right } - answer.left, height = std::int64_t { answer.bottom } - answer.top;
        EXPECT_TRUE(width >= 528 && width <= 1056 && height >= 463 && height <= 926) << width << " x " << height;
    }
    view->release();
}

// A block far longer than prepared plays in pieces, and the host's lists are read about once over,
// not once for each piece (65,536 samples prepared for 64, with 16,384 points on a parameter, took
// four times the block's own duration). A count that claims more than a list holds is read no
// further than the block can use (a claim of 2e7 points stalled for most of a second); what the
// list does hold still acts.
TEST(HostileHost, HostListsAreReadOnceHoweverManyPiecesABlockPlaysIn)
{
    constexpr int32 prepared = 64, given = 65536, pieces = given / prepared, points = 16384, notes = 2048;
    auto plugin = makePlugin(prepared);
    EventList events;
    for (int32 i = 0; i < notes; ++i)
    {
        const auto key = static_cast<Steinberg::int16>(60 + (i / 2) % 12);
        if (i % 2 == 0)
            events.noteOn(i * (given / notes), key);
        else
            events.noteOff(i * (given / notes), key);
    }
    ParameterChanges changes;
    for (const char* title : { "Volume", "Low Pass Cutoff", "MIDI CC 0|1", "MIDI CC 0|129" })
        for (int32 p = 0; p < points; ++p)
            changes.add(plugin->parameterID(title), p * (given / points), 0.5 + 0.4 * std::sin(p * 0.01));
    ASSERT_EQ(plugin->process(given, &events, &changes), Steinberg::kResultOk);
    for (const auto& queue : changes.queues)
        EXPECT_LE(queue.reads, 3 * (points + pieces)) << "points read of queue " << queue.id;
    EXPECT_LE(events.reads, 3 * (notes + pieces)) << "events read";
    EXPECT_LE(changes.reads, 2 * pieces * static_cast<long long>(changes.queues.size())) << "queues asked for";

    for (const int32 block : { prepared, 4096 })
    {
        SCOPED_TRACE(block);
        auto lied = makePlugin(prepared);
        EventList note;
        note.noteOn(0, 60);
        note.claimedCount = 20'000'000;
        ParameterChanges lying;
        lying.add(lied->parameterID("Volume"), 0, 0.9);
        lying.add(lied->parameterID("MIDI CC 0|1"), 0, 0.5);
        for (auto& queue : lying.queues)
            queue.claimedCount = 20'000'000;
        lying.claimedCount = 1 << 20;
        ASSERT_EQ(lied->process(block, &note, &lying), Steinberg::kResultOk);
        const long long bound = 4 * (2 * static_cast<long long>(block) + pieces + 8192);
        for (const auto& queue : lying.queues)
            EXPECT_LE(queue.reads, bound) << "points read of queue " << queue.id;
        EXPECT_LE(note.reads, bound) << "events read";
        EXPECT_LE(lying.reads, bound) << "queues asked for";
        for (int i = 0; i < 20; ++i)
            lied->process(512);
        EXPECT_GT(peakOf(*lied), 1.0e-3) << "the note and the volume the lists did hold did not act";
    }
}

// A host that stops processing or deactivates the plug-in has no way left to release the notes it
// holds, and the wrapper drops a note-off sent while the event bus is switched off: such notes
// end, and do not sound again when processing resumes, at the same rate or a new one.
TEST(HostileHost, HeldNotesEndWhenTheHostStopsProcessingOrDeactivates)
{
    const struct
    {
        const char* what;
        std::function<void(Plugin&)> steps;
    } cases[] = {
        { "processing stopped and resumed",
          [](Plugin& p) {
              p.processor->setProcessing(false);
              p.processor->setProcessing(true);
          } },
        { "deactivated and activated again",
          [](Plugin& p) {
              p.processor->setProcessing(false);
              p.component->setActive(false);
              p.component->setActive(true);
              p.processor->setProcessing(true);
          } },
        { "deactivated, set up at a new rate and activated",
          [](Plugin& p) {
              p.processor->setProcessing(false);
              p.component->setActive(false);
              vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, 512, 96000.0 };
              p.processor->setupProcessing(setup);
              p.component->setActive(true);
              p.processor->setProcessing(true);
          } },
        { "released while the event bus was off",
          [](Plugin& p) {
              p.component->activateBus(vst::kEvent, vst::kInput, 0, false);
              EventList off;
              off.noteOff(0, 60);
              p.process(512, &off);
              p.component->activateBus(vst::kEvent, vst::kInput, 0, true);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plugin = makePlugin();
        makeAudible(*plugin);
        EventList on;
        on.noteOn(0, 60);
        plugin->process(512, &on);
        ASSERT_GT(peakOf(*plugin), 1.0e-3);

        c.steps(*plugin);
        for (int block = 0; block < 4; ++block) // room for the note's end to fade out
            plugin->process(512);
        plugin->process(512);
        EXPECT_LT(peakOf(*plugin), 1.0e-6) << "the note sounds on";
    }
}

// Texts the host hands over in attribute lists, copied as the SDK's own host classes copy them: a
// text that does not fit the plug-in's buffer comes without its end. A channel name of 128
// characters or more, and a text message to the controller of 256 or more, were read past the
// buffers they were copied into. The instance plays on.
TEST(HostileHost, LongTextsFromTheHostAreReadWithinTheirBuffers)
{
    auto plugin = makePlugin();
    Steinberg::FUnknownPtr<vst::ChannelContext::IInfoListener> listener(plugin->controller);
    ASSERT_TRUE(listener);
    for (const size_t length : { 127, 128, 255, 256, 1000 })
    {
        SCOPED_TRACE(length);
        const std::u16string text(length, u'N');
        auto* list = new HostMessage;
        list->setString(vst::ChannelContext::kChannelNameKey, reinterpret_cast<const vst::TChar*>(text.c_str()));
        EXPECT_EQ(listener->setChannelContextInfos(list), Steinberg::kResultOk);
        list->release();

        auto* message = new HostMessage;
        message->setMessageID("TextMessage");
        message->setString("Text", reinterpret_cast<const vst::TChar*>(text.c_str()));
        plugin->controllerPoint->notify(message);
        message->release();
    }
    expectPlaysOn(*plugin);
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
// start of its block and so restored nothing). One that claims to have given more than it did is
// refused and restores nothing: the wrapper copied past its buffer, then parsed the bytes it had
// never been given.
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
            const auto before = savedValues(*plugin);
            MemoryStream stream;
            stream.bytes = saved;
            stream.largestRead = 100;
            stream.sizeable = sizeable;
            stream.overclaim = overclaim;
            const auto result = plugin->component->setState(&stream);
            if (overclaim == 0)
            {
                EXPECT_EQ(result, Steinberg::kResultTrue);
                EXPECT_EQ(savedValues(*plugin), expected);
            }
            else
            {
                EXPECT_NE(result, Steinberg::kResultTrue);
                EXPECT_EQ(savedValues(*plugin), before);
            }
        }
}

// Whether the Volume the controller sets (to a quarter of its travel, from its default) is the one
// the processor then saves.
::testing::AssertionResult controllerEditReachesProcessor(Plugin& plugin)
{
    plugin.controller->setParamNormalized(plugin.parameterID("Volume"), 0.25);
    const auto document = stateDocument(plugin);
    const auto* stored = document != nullptr ? document->getChildByAttribute("id", "OUTPUT_2") : nullptr;
    if (stored == nullptr)
        return ::testing::AssertionFailure() << "no saved Volume";
    if (stored->getDoubleAttribute("value") == 10.0)
        return ::testing::AssertionFailure() << "the controller's edit did not reach its processor";
    return ::testing::AssertionSuccess();
}

// Component and controller find each other through the host. Where the host keeps them apart, in
// either order of connection, the controller sends its address in a message and the component
// takes it, and the controller's edits reach its own processor. An address in a message is taken
// only from the component's own controller: not where no controller lives (the component called
// through it, a crash), and not another instance's controller (the component took it over, and
// that instance's edits stopped reaching its own processor while this one played).
TEST(HostileHost, ComponentsTakeTheAddressOfTheirOwnControllerOnly)
{
    for (const auto connection : { Connection::throughHost, Connection::throughHostControllerFirst })
    {
        Plugin relayed(builtBundle(), 48000.0, 512, connection);
        EXPECT_GT(relayed.controller->getParameterCount(), 82) << "the relayed controller found no processor";
        EXPECT_TRUE(controllerEditReachesProcessor(relayed));
    }

    Plugin other(builtBundle(), 48000.0, 512, Connection::throughHost);
    ASSERT_NE(other.toComponent.controllerAddress, 0);

    auto plugin = makePlugin();
    plugin->componentPoint->disconnect(plugin->controllerPoint);
    int notAController = 0;
    for (const Steinberg::int64 address : { Steinberg::int64 { 0x1234 }, Steinberg::int64 { 0x7fffdeadbeef },
                                            static_cast<Steinberg::int64>(reinterpret_cast<std::intptr_t>(&notAController)),
                                            other.toComponent.controllerAddress })
    {
        auto* forged = new HostMessage;
        forged->setInt("JuceVST3EditController", address);
        plugin->componentPoint->notify(forged);
        forged->release();
    }
    makeAudible(*plugin);
    vst::ProcessContext playing {};
    playing.state = vst::ProcessContext::kPlaying;
    playing.sampleRate = 48000.0;
    EventList note;
    note.noteOn(0, 60);
    EXPECT_EQ(plugin->process(512, &note, nullptr, &playing), Steinberg::kResultOk);
    EXPECT_GT(peakOf(*plugin), 1.0e-3);

    EXPECT_TRUE(controllerEditReachesProcessor(other)) << "the other instance";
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

