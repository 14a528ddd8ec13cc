/*
 * Defines the 82 host parameters as one constant table and builds JUCE's parameter layout from it.
 * createParameterLayout walks the rows in order, makeParameter turns each row into an int, bool or
 * float parameter, and rangeFor chooses either the row's own range or one of the shared range
 * builders. Two more arrays give other orders over the same parameters: the IDs in the order of
 * listener registration, and the engine indices in the order of the prepare push. findParameter
 * and findParameterByEngineIndex map an ID or an engine index back to a row position.
 */
#include "ParameterTable.h"

namespace kestavon
{

namespace
{
// Short aliases keep each table row inside its aligned columns. They are local to this file.
constexpr auto F = ParameterType::Float;
constexpr auto I = ParameterType::Int;
constexpr auto B = ParameterType::Bool;
constexpr auto plain = RangeShape::Plain;
constexpr auto delayTime = RangeShape::DelayTime;
constexpr auto envTime = RangeShape::EnvelopeTime;
constexpr auto cutoff = RangeShape::Cutoff;
} // namespace

// clang-format off
const ParameterEntry parameterTable[numParameters] = {
    // id             name                              type  min     max     step   skew  shape      default hint auto  engine index
    { "LFO_1",        "LFO Shape",                      I,    0,      7,      1,     1,    plain,     6,      1,   true,  param::LFO_1 },
    { "LFO_2",        "LFO Delay",                      F,    0,      2,      0.001f,1,    plain,     0,      1,   true,  param::LFO_2 },
    { "LFO_3",        "LFO Rate",                       F,    0,      880,    0.01f, 0.5f, plain,     0,      1,   true,  param::LFO_3 },
    { "LFO_3b",       "LFO BMP",                        I,    0,      13,     1,     1,    plain,     8,      2,   true,  param::LFO_3b },
    { "LFO_4",        "LFO Drift",                      F,    0,      10,     0.1f,  1,    plain,     0,      1,   true,  param::LFO_4 },
    { "LFODEST_1",    "Dest Pitch",                     F,    -100,   100,    0.1f,  1,    plain,     0,      1,   true,  param::LFODEST_1 },
    { "LFODEST_2",    "Dest Filter",                    F,    -100,   100,    0.1f,  1,    plain,     0,      1,   true,  param::LFODEST_2 },
    { "LFODEST_3",    "Dest Shape",                     F,    -100,   100,    0.1f,  1,    plain,     0,      1,   true,  param::LFODEST_3 },
    { "LFODEST_4",    "Dest Amp",                       F,    -100,   100,    0.1f,  1,    plain,     0,      1,   true,  param::LFODEST_4 },
    { "OSC1_1",       "OSC 1 Wave Shape",               F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC1_1 },
    { "OSC1_2",       "OSC 1 Unison",                   F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC1_2 },
    { "OSC1_3",       "OSC 1 Coarse",                   F,    -24,    24,     1,     1,    plain,     0,      1,   true,  param::OSC1_3 },
    { "OSC1_4",       "OSC 1 Fine",                     F,    -50,    50,     1,     1,    plain,     0,      1,   true,  param::OSC1_4 },
    { "OSC1_5",       "OSC 1 Phase",                    F,    -180,   180,    0.1f,  1,    plain,     0,      1,   true,  param::OSC1_5 },
    { "RING_MOD",     "Ring Modulation Amt",            F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::RING_MOD },
    { "OSC2_1",       "OSC 2 Wave Shape",               F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC2_1 },
    { "OSC2_2",       "OSC 2 Unison",                   F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC2_2 },
    { "OSC2_3",       "OSC 2 Coarse",                   F,    -24,    24,     1,     1,    plain,     0,      1,   true,  param::OSC2_3 },
    { "OSC2_4",       "OSC 2 Fine",                     F,    -50,    50,     1,     1,    plain,     0,      1,   true,  param::OSC2_4 },
    { "OSC2_5",       "OSC 2 Phase",                    F,    -180,   180,    0.1f,  1,    plain,     0,      1,   true,  param::OSC2_5 },
    { "OSC3_1",       "OSC 3 Wave Shape",               F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC3_1 },
    { "OSC3_2",       "OSC 3 Unison",                   F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OSC3_2 },
    { "OSC3_3",       "OSC 3 Coarse",                   F,    -24,    24,     1,     1,    plain,     0,      1,   true,  param::OSC3_3 },
    { "OSC3_4",       "OSC 3 Fine",                     F,    -50,    50,     1,     1,    plain,     0,      1,   true,  param::OSC3_4 },
    { "OSC3_5",       "OSC 3 Phase",                    F,    -180,   180,    0.1f,  1,    plain,     0,      1,   true,  param::OSC3_5 },
    { "NOISE",        "Mix Noise",                      F,    0,      10,     0.01f, 1,    plain,     0,      1,   true,  param::NOISE },
    { "NOISE_FREQ",   "Mix Noise Freq",                 F,    0,      127,    0.01f, 0.4f, plain,     89,     1,   true,  param::NOISE_FREQ },
    { "MIX_1",        "Mix OSC 1",                      F,    0,      10,     0.01f, 1,    plain,     5,      1,   true,  param::MIX_1 },
    { "MIX_2",        "Mix OSC 2",                      F,    0,      10,     0.01f, 1,    plain,     0,      1,   true,  param::MIX_2 },
    { "MIX_4",        "Mix OSC 3",                      F,    0,      10,     0.01f, 1,    plain,     0,      1,   true,  param::MIX_4 },
    { "FILTER_1",     "Low Pass Cutoff",                F,    20,     12000,  1,     1,    cutoff,    12000,  1,   true,  param::FILTER_1 },
    { "FILTER_2",     "High Pass Cutoff",               F,    20,     12000,  1,     1,    cutoff,    20,     1,   true,  param::FILTER_2 },
    { "FILTER_3",     "Low Pass Resonance",             F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::FILTER_3 },
    { "FILTER_4",     "Low Pass Env Amount",            F,    -10,    10,     0.1f,  1,    plain,     0,      1,   true,  param::FILTER_4 },
    { "FILTER_5",     "High Pass Resonance",            F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::FILTER_5 },
    { "FILTER_6",     "High Pass Env Amount",           F,    -10,    10,     0.1f,  1,    plain,     0,      1,   true,  param::FILTER_6 },
    { "ENV1_1",       "Amp Env Attack",                 F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV1_1 },
    { "ENV1_2",       "Amp Env Decay",                  F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV1_2 },
    { "ENV1_3",       "Amp Env Sustain",                F,    0,      100,    0.01f, 1,    plain,     100,    1,   true,  param::ENV1_3 },
    { "ENV1_4",       "Amp Env Release",                F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV1_4 },
    { "ENV1_5",       "Amp Env Hold",                   F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV1_5 },
    { "ENV1LOOP",     "Amp Env Loop",                   B,    0,      1,      1,     1,    plain,     0,      1,   true,  param::ENV1LOOP },
    { "ENV2_1",       "Filter Env Attack",              F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV2_1 },
    { "ENV2_2",       "Filter Env Decay",               F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV2_2 },
    { "ENV2_3",       "Filter Env Sustain",             F,    0,      100,    0.01f, 1,    plain,     100,    1,   true,  param::ENV2_3 },
    { "ENV2_4",       "Filter Env Release",             F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV2_4 },
    { "ENV2_5",       "Filter Env Hold",                F,    0.001f, 9,      0.001f,1,    envTime,   0.001f, 1,   true,  param::ENV2_5 },
    { "ENV2LOOP",     "Filter Env Loop",                B,    0,      1,      1,     1,    plain,     0,      1,   true,  param::ENV2LOOP },
    { "OUTPUT_1",     "Glide",                          F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::OUTPUT_1 },
    { "OUTPUT_2",     "Volume",                         F,    0,      20,     0.1f,  4,    plain,     10,     1,   true,  param::OUTPUT_2 },
    { "OUTPUT_3",     "Vintage",                        F,    0,      10,     0.1f,  1,    plain,     0,      1,   true,  param::OUTPUT_3 },
    { "PAN",          "Scatter",                        B,    0,      1,      1,     1,    plain,     0,      1,   false, param::PAN },
    { "SYNC",         "Oscillator Sync",                B,    0,      1,      1,     1,    plain,     0,      1,   false, param::SYNC },
    { "LINEAR_FM",    "Linear FM Switch",               B,    0,      1,      1,     1,    plain,     0,      2,   false, param::LINEAR_FM },
    { "MODE",         "Mode",                           I,    0,      2,      1,     1,    plain,     0,      1,   false, param::MODE },
    { "GLIDE_MODE",   "Glide Mode",                     B,    0,      1,      1,     1,    plain,     0,      1,   false, param::GLIDE_MODE },
    { "DELAY_1",      "Delay Time",                     F,    0.05f,  1,      0.001f,1,    delayTime, 0.05f,  1,   true,  param::DELAY_1 },
    { "DELAY_2",      "Delay Feedback",                 F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::DELAY_2 },
    { "DELAY_3",      "Delay Mix",                      F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::DELAY_3 },
    { "DELAY_4",      "Delay Wideness",                 F,    0,      100,    0.1f,  1,    plain,     0,      1,   true,  param::DELAY_4 },
    { "PITCH_BEND",   "Pitch Bend",                     I,    0,      5,      1,     1,    plain,     1,      1,   false, param::PITCH_BEND },
    { "TRACKING",     "Tracking",                       I,    0,      2,      1,     1,    plain,     0,      1,   false, param::TRACKING },
    { "HP_SWITCH",    "High Pass Bypass",               I,    0,      1,      1,     1,    plain,     0,      1,   false, param::HP_SWITCH },
    { "VELOCITY_1",   "Velocity Destination",           I,    0,      4,      1,     1,    plain,     0,      1,   false, param::VELOCITY_1 },
    { "VELOCITY_2",   "Velocity Amount",                F,    0,      100,    0.1f,  1,    plain,     100,    1,   false, param::VELOCITY_2 },
    { "MOD_AMOUNT",   "Modulation Amount",              F,    0,      100,    0.1f,  1,    plain,     100,    1,   false, param::MOD_AMOUNT },
    { "AFTERTOUCH_1", "Aftertouch Destination",         I,    0,      5,      1,     1,    plain,     4,      1,   false, param::AFTERTOUCH_1 },
    { "AFTERTOUCH_2", "Aftertouch Amount",              F,    0,      100,    0.1f,  1,    plain,     100,    1,   false, param::AFTERTOUCH_2 },
    { "FILTER_TYPE",  "Low Pass Slope",                 B,    0,      1,      1,     1,    plain,     1,      1,   false, param::FILTER_TYPE },
    { "NOISE_TYPE",   "Noise Type",                     B,    0,      1,      1,     1,    plain,     0,      1,   false, param::NOISE_TYPE },
    { "LFO_PITCH",    "LFO Pitch Dest",                 I,    0,      6,      1,     1,    plain,     0,      1,   false, param::LFO_PITCH },
    { "LFO_FILTER",   "LFO Filter Dest",                I,    0,      2,      1,     1,    plain,     0,      1,   false, param::LFO_FILTER },
    { "LFO_SHAPER",   "LFO Shaper Dest",                I,    0,      6,      1,     1,    plain,     0,      1,   false, param::LFO_SHAPER },
    { "LFO_AMP",      "LFO Amplitude Dest",             I,    0,      6,      1,     1,    plain,     0,      1,   false, param::LFO_AMP },
    { "LFO_SELECT",   "LFO Dest Select",                B,    0,      1,      1,     1,    plain,     0,      1,   false, param::LFO_SELECT },
    { "VOICE_COUNT",  "Max Voices",                     I,    0,      3,      1,     1,    plain,     1,      1,   false, param::VOICE_COUNT },
    { "LFO_BPM",      "LFO BPM Select",                 I,    0,      3,      1,     1,    plain,     0,      2,   false, param::LFO_BPM },
    { "GLOBAL_TUNE",  "Tuning",                         I,    0,      20,     1,     1,    plain,     10,     2,   false, param::GLOBAL_TUNE },
    { "H_SCALE",      "Oscilloscope H Scale",           F,    1,      10,     1,     1,    plain,     6,      1,   false, param::H_SCALE },
    { "V_SCALE",      "Oscilloscope V Scale",           F,    0.01f,  10,     0.01f, 1,    plain,     1,      1,   false, param::V_SCALE },
    { "TRIGGER_LEVEL","Oscilloscope Trigger Level",     F,    -10,    10,     0.1f,  1,    plain,     0,      1,   false, param::TRIGGER_LEVEL },
    { "TRIGGER_POS",  "Oscilloscope Trigger Position",  F,    0,      100,    1,     1,    plain,     50,     1,   false, param::TRIGGER_POS },
};

// The same IDs as the table, in another order. Each ID must appear exactly once, or a parameter
// would get no listener or two. An ID missing from the table would never match a parameter.
const char* const listenerRegistrationOrder[numParameters] = {
    "LFO_1", "LFO_2", "LFO_3", "LFO_3b", "LFO_4",
    "LFODEST_1", "LFODEST_2", "LFODEST_3", "LFODEST_4",
    "RING_MOD", "SYNC", "NOISE", "NOISE_FREQ",
    "OSC1_1", "OSC1_2", "OSC1_3", "OSC1_4", "OSC1_5",
    "OSC2_1", "OSC2_2", "OSC2_3", "OSC2_4", "OSC2_5",
    "OSC3_1", "OSC3_2", "OSC3_3", "OSC3_4", "OSC3_5",
    "MIX_1", "MIX_2", "MIX_4",
    "DELAY_1", "DELAY_2", "DELAY_3", "DELAY_4",
    "OUTPUT_1", "OUTPUT_2", "OUTPUT_3", "PAN",
    "ENV2_1", "ENV2_2", "ENV2_3", "ENV2_4", "ENV2_5", "ENV2LOOP",
    "ENV1_1", "ENV1_2", "ENV1_3", "ENV1_4", "ENV1_5", "ENV1LOOP",
    "FILTER_1", "FILTER_2", "FILTER_3", "FILTER_4", "FILTER_5", "FILTER_6",
    "LINEAR_FM", "PITCH_BEND", "TRACKING", "HP_SWITCH", "VELOCITY_1", "VELOCITY_2", "MOD_AMOUNT",
    "MODE", "GLIDE_MODE", "AFTERTOUCH_1", "AFTERTOUCH_2", "FILTER_TYPE", "VOICE_COUNT", "NOISE_TYPE",
    "LFO_BPM", "GLOBAL_TUNE", "LFO_PITCH", "LFO_FILTER", "LFO_SHAPER", "LFO_AMP", "LFO_SELECT",
    "H_SCALE", "V_SCALE", "TRIGGER_LEVEL", "TRIGGER_POS",
};

// These are engine indices, not table positions; findParameterByEngineIndex maps one back to its
// row. Each engine index must appear exactly once, or prepareToPlay would skip a value or push one
// twice.
const int preparePushOrder[numParameters] = {
    0, 1, 2, 78, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 81,
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 67,
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 68, 69,
    39, 40, 41, 42, 70, 71, 43, 44, 45, 46,
    49, 50, 51, 52, 53, 54, 73, 55, 56, 57, 47, 48, 58, 59, 60, 72, 61, 79, 80,
    62, 63, 64, 65, 66, 74, 75, 76, 77,
};
// clang-format on

int findParameter(const juce::String& parameterID) noexcept
{
    // IDs are compared exactly, case included, and the first match wins. An empty or unknown ID
    // gives -1, which callers must check before they index the table.
    for (int i = 0; i < numParameters; ++i)
        if (parameterID == parameterTable[i].id)
            return i;
    return -1;
}

int findParameterByEngineIndex(int engineIndex) noexcept
{
    // This scans the engine-index column, so it finds a row even when its engine index differs
    // from its table position. An index that no row holds gives -1.
    for (int i = 0; i < numParameters; ++i)
        if (parameterTable[i].engineIndex == engineIndex)
            return i;
    return -1;
}

juce::NormalisableRange<float> makeDelayTimeRange()
{
    // The arguments are start, end, step and skew. A skew below 1 gives more travel to short
    // times: normalised 0.5 maps to 0.05 + 0.95 × 0.5^(1/0.4448542) ≈ 0.05 + 0.95 × 0.2105 ≈ 0.25
    // s, which is then snapped to the 0.001 step.
    return { 0.05f, 1.0f, 0.001f, 0.4448542f };
}

juce::NormalisableRange<float> makeEnvelopeTimeRange()
{
    // Normalised 0.5 maps to 0.001 + 8.999 × 0.5^(1/0.31533724) ≈ 0.001 + 8.999 × 0.111 ≈ 1.0 s.
    // So the first half of the travel covers up to about one second, and the second half covers
    // the rest up to 9 s.
    return { 0.001f, 9.0f, 0.001f, 0.31533724f };
}

juce::NormalisableRange<float> makeCutoffRange()
{
    juce::NormalisableRange<float> range { 20.0f, 12000.0f, 1.0f };
    // This derives the skew as log 0.5 / log((500 − 20) / (12000 − 20)) ≈ −0.693 / −3.217 ≈ 0.215.
    // That skew puts normalised 0.5 at 500 Hz. Changing cutoffCentre moves the skew of both filter
    // cutoffs together.
    range.setSkewForCentre(cutoffCentre);
    return range;
}

namespace
{
juce::NormalisableRange<float> rangeFor(const ParameterEntry& entry)
{
    // For a shaped row, the range comes wholly from its builder, and the row's minimum, maximum,
    // step and skew are not read. Those columns only describe the range, so editing them alone
    // changes nothing for such a row.
    switch (entry.shape)
    {
        case RangeShape::DelayTime: return makeDelayTimeRange();
        case RangeShape::EnvelopeTime: return makeEnvelopeTimeRange();
        case RangeShape::Cutoff: return makeCutoffRange();
        case RangeShape::Plain: break;
    }
    // Plain rows, and any shape not named above, use the row's own columns. For example, LFO Rate
    // gives 0 to 880 with step 0.01 and skew 0.5.
    return { entry.minimum, entry.maximum, entry.step, entry.skew };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterEntry& entry)
{
    // The row's version hint (1 or 2 in the table) travels with the ID that JUCE hands to the
    // host.
    const juce::ParameterID id { entry.id, entry.versionHint };

    switch (entry.type)
    {
        case ParameterType::Int:
            // The float columns are truncated to int here. For example, LFO Shape becomes 0 to 7
            // with default 6, and its step and skew are ignored.
            return std::make_unique<juce::AudioParameterInt>(
                id, entry.name, static_cast<int>(entry.minimum), static_cast<int>(entry.maximum),
                static_cast<int>(entry.defaultValue),
                juce::AudioParameterIntAttributes().withAutomatable(entry.automatable));

        case ParameterType::Bool:
            // A bool keeps only its default from the row: 0.5 or above means on. FILTER_TYPE's
            // default of 1 therefore starts on, and every other bool row starts off.
            return std::make_unique<juce::AudioParameterBool>(
                id, entry.name, entry.defaultValue >= 0.5f,
                juce::AudioParameterBoolAttributes().withAutomatable(entry.automatable));

        // Float rows drop out of the switch and are built below, because they alone need a range.
        case ParameterType::Float: break;
    }

    // The default is passed as written; for a shaped row, it is read against the builder's range
    // rather than the row's minimum and maximum.
    return std::make_unique<juce::AudioParameterFloat>(
        id, entry.name, rangeFor(entry), entry.defaultValue,
        juce::AudioParameterFloatAttributes().withAutomatable(entry.automatable));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Reserving 82 slots keeps push_back from reallocating while the unique pointers are added.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.reserve(numParameters);
    // Parameters are created in table order, and that order is the one the host and the state tree
    // list them in. Reordering rows therefore reorders the host's list.
    for (const auto& entry : parameterTable)
        parameters.push_back(makeParameter(entry));
    // The layout takes ownership of every parameter built here, so nothing in this function keeps
    // a pointer to them.
    return { parameters.begin(), parameters.end() };
}

} // namespace kestavon
