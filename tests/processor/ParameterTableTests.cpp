/*
 * Checks the parameter list a host sees against a fixed table of expected rows: id, display name,
 * version hint, automatability, range, default, step and JUCE parameter class, in creation order.
 * Each row also names the engine slot the parameter feeds, and the tests check that
 * kestavon::parameterTable agrees, that no slot is shared, and that a change through the tree or a
 * prepareToPlay lands in engine.stored under that slot. The remaining tests check the centres of
 * skewed ranges, the listener-registration and prepare-push orders, and the processor's buses and
 * identity.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// One expected parameter. `type` picks the class checked in the switch of the first test, `hint`
// is the version hint the host sees, and `engineIndex` is the slot in the engine that must receive
// the value. `minimum` and `maximum` are the tree's range; the engine's own minimum matches it for
// every row except the three oscillator Fine rows.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    char type; // 'F' float, 'I' int, 'B' bool
    float minimum, maximum, step;
    float defaultValue;
    int hint;
    bool automatable;
    int engineIndex;
};

// The published parameter list, in creation order.
// clang-format off
const ExpectedParameter expected[] = {
    { "LFO_1", "LFO Shape", 'I', 0, 7, 1, 6, 1, true, 0 },
    { "LFO_2", "LFO Delay", 'F', 0, 2, 0.001f, 0, 1, true, 1 },
    { "LFO_3", "LFO Rate", 'F', 0, 880, 0.01f, 0, 1, true, 2 },
    { "LFO_3b", "LFO BMP", 'I', 0, 13, 1, 8, 2, true, 78 },
    { "LFO_4", "LFO Drift", 'F', 0, 10, 0.1f, 0, 1, true, 3 },
    { "LFODEST_1", "Dest Pitch", 'F', -100, 100, 0.1f, 0, 1, true, 4 },
    { "LFODEST_2", "Dest Filter", 'F', -100, 100, 0.1f, 0, 1, true, 5 },
    { "LFODEST_3", "Dest Shape", 'F', -100, 100, 0.1f, 0, 1, true, 6 },
    { "LFODEST_4", "Dest Amp", 'F', -100, 100, 0.1f, 0, 1, true, 7 },
    { "OSC1_1", "OSC 1 Wave Shape", 'F', 0, 100, 0.1f, 0, 1, true, 8 },
    { "OSC1_2", "OSC 1 Unison", 'F', 0, 100, 0.1f, 0, 1, true, 9 },
    { "OSC1_3", "OSC 1 Coarse", 'F', -24, 24, 1, 0, 1, true, 10 },
    { "OSC1_4", "OSC 1 Fine", 'F', -50, 50, 1, 0, 1, true, 11 },
    { "OSC1_5", "OSC 1 Phase", 'F', -180, 180, 0.1f, 0, 1, true, 12 },
    { "RING_MOD", "Ring Modulation Amt", 'F', 0, 100, 0.1f, 0, 1, true, 13 },
    { "OSC2_1", "OSC 2 Wave Shape", 'F', 0, 100, 0.1f, 0, 1, true, 15 },
    { "OSC2_2", "OSC 2 Unison", 'F', 0, 100, 0.1f, 0, 1, true, 16 },
    { "OSC2_3", "OSC 2 Coarse", 'F', -24, 24, 1, 0, 1, true, 17 },
    { "OSC2_4", "OSC 2 Fine", 'F', -50, 50, 1, 0, 1, true, 18 },
    { "OSC2_5", "OSC 2 Phase", 'F', -180, 180, 0.1f, 0, 1, true, 19 },
    { "OSC3_1", "OSC 3 Wave Shape", 'F', 0, 100, 0.1f, 0, 1, true, 20 },
    { "OSC3_2", "OSC 3 Unison", 'F', 0, 100, 0.1f, 0, 1, true, 21 },
    { "OSC3_3", "OSC 3 Coarse", 'F', -24, 24, 1, 0, 1, true, 22 },
    { "OSC3_4", "OSC 3 Fine", 'F', -50, 50, 1, 0, 1, true, 23 },
    { "OSC3_5", "OSC 3 Phase", 'F', -180, 180, 0.1f, 0, 1, true, 24 },
    { "NOISE", "Mix Noise", 'F', 0, 10, 0.01f, 0, 1, true, 25 },
    { "NOISE_FREQ", "Mix Noise Freq", 'F', 0, 127, 0.01f, 89, 1, true, 67 },
    { "MIX_1", "Mix OSC 1", 'F', 0, 10, 0.01f, 5, 1, true, 26 },
    { "MIX_2", "Mix OSC 2", 'F', 0, 10, 0.01f, 0, 1, true, 27 },
    { "MIX_4", "Mix OSC 3", 'F', 0, 10, 0.01f, 0, 1, true, 28 },
    { "FILTER_1", "Low Pass Cutoff", 'F', 20, 12000, 1, 12000, 1, true, 29 },
    { "FILTER_2", "High Pass Cutoff", 'F', 20, 12000, 1, 20, 1, true, 30 },
    { "FILTER_3", "Low Pass Resonance", 'F', 0, 100, 0.1f, 0, 1, true, 31 },
    { "FILTER_4", "Low Pass Env Amount", 'F', -10, 10, 0.1f, 0, 1, true, 32 },
    { "FILTER_5", "High Pass Resonance", 'F', 0, 100, 0.1f, 0, 1, true, 33 },
    { "FILTER_6", "High Pass Env Amount", 'F', -10, 10, 0.1f, 0, 1, true, 34 },
    { "ENV1_1", "Amp Env Attack", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 35 },
    { "ENV1_2", "Amp Env Decay", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 36 },
    { "ENV1_3", "Amp Env Sustain", 'F', 0, 100, 0.01f, 100, 1, true, 37 },
    { "ENV1_4", "Amp Env Release", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 38 },
    { "ENV1_5", "Amp Env Hold", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 68 },
    { "ENV1LOOP", "Amp Env Loop", 'B', 0, 1, 1, 0, 1, true, 69 },
    { "ENV2_1", "Filter Env Attack", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 39 },
    { "ENV2_2", "Filter Env Decay", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 40 },
    { "ENV2_3", "Filter Env Sustain", 'F', 0, 100, 0.01f, 100, 1, true, 41 },
    { "ENV2_4", "Filter Env Release", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 42 },
    { "ENV2_5", "Filter Env Hold", 'F', 0.001f, 9, 0.001f, 0.001f, 1, true, 70 },
    { "ENV2LOOP", "Filter Env Loop", 'B', 0, 1, 1, 0, 1, true, 71 },
    { "OUTPUT_1", "Glide", 'F', 0, 100, 0.1f, 0, 1, true, 43 },
    { "OUTPUT_2", "Volume", 'F', 0, 20, 0.1f, 10, 1, true, 44 },
    { "OUTPUT_3", "Vintage", 'F', 0, 10, 0.1f, 0, 1, true, 45 },
    { "PAN", "Scatter", 'B', 0, 1, 1, 0, 1, false, 46 },
    { "SYNC", "Oscillator Sync", 'B', 0, 1, 1, 0, 1, false, 14 },
    { "LINEAR_FM", "Linear FM Switch", 'B', 0, 1, 1, 0, 2, false, 81 },
    { "MODE", "Mode", 'I', 0, 2, 1, 0, 1, false, 47 },
    { "GLIDE_MODE", "Glide Mode", 'B', 0, 1, 1, 0, 1, false, 48 },
    { "DELAY_1", "Delay Time", 'F', 0.05f, 1, 0.001f, 0.05f, 1, true, 49 },
    { "DELAY_2", "Delay Feedback", 'F', 0, 100, 0.1f, 0, 1, true, 50 },
    { "DELAY_3", "Delay Mix", 'F', 0, 100, 0.1f, 0, 1, true, 51 },
    { "DELAY_4", "Delay Wideness", 'F', 0, 100, 0.1f, 0, 1, true, 52 },
    { "PITCH_BEND", "Pitch Bend", 'I', 0, 5, 1, 1, 1, false, 53 },
    { "TRACKING", "Tracking", 'I', 0, 2, 1, 0, 1, false, 54 },
    { "HP_SWITCH", "High Pass Bypass", 'I', 0, 1, 1, 0, 1, false, 73 },
    { "VELOCITY_1", "Velocity Destination", 'I', 0, 4, 1, 0, 1, false, 55 },
    { "VELOCITY_2", "Velocity Amount", 'F', 0, 100, 0.1f, 100, 1, false, 56 },
    { "MOD_AMOUNT", "Modulation Amount", 'F', 0, 100, 0.1f, 100, 1, false, 57 },
    { "AFTERTOUCH_1", "Aftertouch Destination", 'I', 0, 5, 1, 4, 1, false, 58 },
    { "AFTERTOUCH_2", "Aftertouch Amount", 'F', 0, 100, 0.1f, 100, 1, false, 59 },
    { "FILTER_TYPE", "Low Pass Slope", 'B', 0, 1, 1, 1, 1, false, 60 },
    { "NOISE_TYPE", "Noise Type", 'B', 0, 1, 1, 0, 1, false, 61 },
    { "LFO_PITCH", "LFO Pitch Dest", 'I', 0, 6, 1, 0, 1, false, 62 },
    { "LFO_FILTER", "LFO Filter Dest", 'I', 0, 2, 1, 0, 1, false, 63 },
    { "LFO_SHAPER", "LFO Shaper Dest", 'I', 0, 6, 1, 0, 1, false, 64 },
    { "LFO_AMP", "LFO Amplitude Dest", 'I', 0, 6, 1, 0, 1, false, 65 },
    { "LFO_SELECT", "LFO Dest Select", 'B', 0, 1, 1, 0, 1, false, 66 },
    { "VOICE_COUNT", "Max Voices", 'I', 0, 3, 1, 1, 1, false, 72 },
    { "LFO_BPM", "LFO BPM Select", 'I', 0, 3, 1, 0, 2, false, 79 },
    { "GLOBAL_TUNE", "Tuning", 'I', 0, 20, 1, 10, 2, false, 80 },
    { "H_SCALE", "Oscilloscope H Scale", 'F', 1, 10, 1, 6, 1, false, 74 },
    { "V_SCALE", "Oscilloscope V Scale", 'F', 0.01f, 10, 0.01f, 1, 1, false, 75 },
    { "TRIGGER_LEVEL", "Oscilloscope Trigger Level", 'F', -10, 10, 0.1f, 0, 1, false, 76 },
    { "TRIGGER_POS", "Oscilloscope Trigger Position", 'F', 0, 100, 1, 50, 1, false, 77 },
};
// clang-format on

std::unique_ptr<KestavonAudioProcessor> makeProcessor()
{
    // Each test builds its own instance, so a parameter moved in one test never carries into
    // another.
    return std::make_unique<KestavonAudioProcessor>();
}
} // namespace

// Host order is creation order: params[i] must match expected[i], and findParameter(id) must
// return the same i, so this table, the tree and kestavon::parameterTable share one row numbering.
TEST(ParameterTable, HostSeesTheDocumentedParametersInOrder)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameters();
    // Both counts are asserted before the loop indexes 0 to 81, so a parameter added on either
    // side stops the test here instead of reading past the end of `expected`.
    ASSERT_EQ(params.size(), 82);
    ASSERT_EQ(std::size(expected), 82u);

    std::set<int> engineIndices;
    for (int i = 0; i < 82; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        // The null check fails a row that is no RangedAudioParameter before its range is read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), e.id);
        // 100 characters is longer than every expected name, so no name is compared after
        // truncation.
        EXPECT_EQ(p->getName(100), e.name);
        EXPECT_EQ(p->getVersionHint(), e.hint);
        EXPECT_EQ(p->isAutomatable(), e.automatable);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, e.minimum);
        EXPECT_FLOAT_EQ(range.end, e.maximum);
        // The default is checked two ways: the parameter's normalised default mapped back into its
        // range, and the raw value a fresh tree holds. For example, FILTER_1 must read 12000 both
        // ways, the end of its 20 to 12000 range.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), e.defaultValue);
        EXPECT_FLOAT_EQ(processor->apvts.getRawParameterValue(e.id)->load(), e.defaultValue);

        switch (e.type)
        {
            case 'F':
                EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
                // Only float rows check the step; for int and bool rows only the class is checked.
                EXPECT_FLOAT_EQ(range.interval, e.step);
                break;
            case 'I': EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr); break;
            case 'B': EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr); break;
            // Catches a row whose type letter is none of 'F', 'I' or 'B'.
            default: FAIL();
        }

        const int row = kestavon::findParameter(e.id);
        ASSERT_EQ(row, i);
        EXPECT_EQ(kestavon::parameterTable[row].engineIndex, e.engineIndex);
        // std::set::insert returns false in `.second` when the index is already present, so two
        // rows that feed the same engine slot fail here.
        EXPECT_TRUE(engineIndices.insert(e.engineIndex).second) << "engine index used twice";
        // The engine's minimum must equal the tree's minimum, except for OSC1_4, OSC2_4 and
        // OSC3_4, whose engine range starts at -100 while the tree's starts at -50.
        EXPECT_FLOAT_EQ(kestavon::engineRanges[e.engineIndex].minimum, e.id == std::string_view("OSC1_4") || e.id == std::string_view("OSC2_4") || e.id == std::string_view("OSC3_4") ? -100.0f : e.minimum);
    }
}

// For each skewed range, the middle of the normalised 0 to 1 range must map to the documented
// centre within 0.2%. For example, FILTER_1 spans 20 to 12000 Hz, yet a slider at 0.5 must give
// 500 Hz, within 1 Hz either way.
TEST(ParameterTable, SkewedRangesPutTheirCentreWhereDocumented)
{
    auto processor = makeProcessor();
    const std::pair<const char*, float> centres[] = {
        { "ENV1_1", 1.0f }, { "ENV2_5", 1.0f }, { "DELAY_1", 0.25f }, { "FILTER_1", 500.0f }, { "FILTER_2", 500.0f },
    };
    for (const auto& [id, centre] : centres)
    {
        auto* p = processor->apvts.getParameter(id);
        EXPECT_NEAR(p->convertFrom0to1(0.5f), centre, centre * 0.002f) << id;
    }
}

// listenerRegistrationOrder holds ids and preparePushOrder holds engine indices. Both are compared
// as sets, so the check is coverage rather than order.
TEST(ParameterTable, RegistrationAndPushOrdersCoverEveryParameterOnce)
{
    std::set<std::string> listened;
    for (const auto* id : kestavon::listenerRegistrationOrder)
    {
        // findParameter returns a negative value for an id that is not in the table.
        EXPECT_GE(kestavon::findParameter(id), 0) << id;
        listened.insert(id);
    }
    // 82 distinct ids, each found in the table, means every parameter's id appears in the list.
    EXPECT_EQ(listened.size(), 82u);

    std::set<int> pushed(std::begin(kestavon::preparePushOrder), std::end(kestavon::preparePushOrder));
    // 82 distinct integers whose smallest is 0 and largest is 81 can only be exactly 0 to 81, so
    // every engine slot is pushed.
    EXPECT_EQ(pushed.size(), 82u);
    EXPECT_EQ(*pushed.begin(), 0);
    EXPECT_EQ(*pushed.rbegin(), 81);
}

// Every parameter, moved through the tree to a legal value other than its default, lands in
// the engine under its own index.
TEST(ParameterTable, EveryChangeReachesTheEngineUnderItsIndex)
{
    // Every row is moved on the same instance, so each parameter is checked after all earlier ones
    // have already left their defaults.
    auto processor = makeProcessor();
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.id);
        auto* p = processor->apvts.getParameter(e.id);
        // The target is the maximum unless the default already is the maximum, in which case it is
        // the minimum. FILTER_1, whose default is 12000, goes to 20; MIX_1 goes from 5 to 10;
        // FILTER_TYPE, a bool defaulting to 1, goes to 0.
        const float target = e.defaultValue == e.maximum ? e.minimum : e.maximum;
        p->setValueNotifyingHost(p->convertTo0to1(target));
        // Changes reach the engine as pending requests, so stored() is read only after
        // applyPendingRequests has taken them in.
        processor->engine.applyPendingRequests();
        EXPECT_FLOAT_EQ(processor->engine.stored(e.engineIndex), target);
    }

    // Spot checks named in the documentation.
    processor->apvts.getParameter("OSC2_4")->setValueNotifyingHost(processor->apvts.getParameter("OSC2_4")->convertTo0to1(30.0f));
    // OSC2_4 feeds engine slot 18, and LFO_3b, fourth in host order, feeds slot 78.
    EXPECT_FLOAT_EQ(processor->engine.stored(18), 30.0f);
    processor->apvts.getParameter("LFO_3b")->setValueNotifyingHost(processor->apvts.getParameter("LFO_3b")->convertTo0to1(5.0f));
    EXPECT_FLOAT_EQ(processor->engine.stored(78), 5.0f);
}

TEST(Processor, BusLayoutsAcceptMonoOrStereoOutputOnly)
{
    auto processor = makeProcessor();
    // A default-constructed AudioChannelSet is disabled, so the layout gets an input bus only when
    // one is passed.
    auto layoutWith = [](juce::AudioChannelSet output, juce::AudioChannelSet input = {}) {
        juce::AudioProcessor::BusesLayout layout;
        if (!input.isDisabled())
            layout.inputBuses.add(input);
        layout.outputBuses.add(output);
        return layout;
    };
    EXPECT_TRUE(processor->checkBusesLayoutSupported(layoutWith(juce::AudioChannelSet::stereo())));
    // A mono output is accepted even with a 5.1 input bus in the layout.
    EXPECT_TRUE(processor->isBusesLayoutSupported(layoutWith(juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE(processor->checkBusesLayoutSupported(layoutWith(juce::AudioChannelSet::create5point1())));
    // An output bus with no channels is refused, and so is a 5.1 output.
    EXPECT_FALSE(processor->isBusesLayoutSupported(layoutWith(juce::AudioChannelSet::disabled())));

    // The instance is checked in its default layout: no inputs and a stereo output named "Output".
    EXPECT_EQ(processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor->getName(), "Kestavon");
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
}

TEST(Processor, PrepareToPlayPushesEveryParameterIntoTheEngine)
{
    auto processor = makeProcessor();
    // prepareToPlay records the sample rate on both the processor and the engine and queues every
    // parameter for the engine. After applyPendingRequests, each slot must hold its parameter's
    // default.
    processor->prepareToPlay(48000.0, 512);
    processor->engine.applyPendingRequests();
    EXPECT_EQ(processor->sampleRate, 48000.0f);
    EXPECT_EQ(processor->engine.sampleRate(), 48000.0f);
    for (const auto& e : expected)
        EXPECT_FLOAT_EQ(processor->engine.stored(e.engineIndex), e.defaultValue) << e.id;
}
