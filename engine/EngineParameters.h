#pragma once

// Engine indices of the 82 parameters and the range each is clamped to on entry.
// The processor's parameter table maps every parameter ID onto one of these indices.

namespace kestavon
{
namespace param
{
enum Index : int
{
    LFO_1 = 0, LFO_2 = 1, LFO_3 = 2, LFO_4 = 3,
    LFODEST_1 = 4, LFODEST_2 = 5, LFODEST_3 = 6, LFODEST_4 = 7,
    OSC1_1 = 8, OSC1_2 = 9, OSC1_3 = 10, OSC1_4 = 11, OSC1_5 = 12,
    RING_MOD = 13, SYNC = 14,
    OSC2_1 = 15, OSC2_2 = 16, OSC2_3 = 17, OSC2_4 = 18, OSC2_5 = 19,
    OSC3_1 = 20, OSC3_2 = 21, OSC3_3 = 22, OSC3_4 = 23, OSC3_5 = 24,
    NOISE = 25, MIX_1 = 26, MIX_2 = 27, MIX_4 = 28,
    FILTER_1 = 29, FILTER_2 = 30, FILTER_3 = 31, FILTER_4 = 32, FILTER_5 = 33, FILTER_6 = 34,
    ENV1_1 = 35, ENV1_2 = 36, ENV1_3 = 37, ENV1_4 = 38,
    ENV2_1 = 39, ENV2_2 = 40, ENV2_3 = 41, ENV2_4 = 42,
    OUTPUT_1 = 43, OUTPUT_2 = 44, OUTPUT_3 = 45, PAN = 46, MODE = 47, GLIDE_MODE = 48,
    DELAY_1 = 49, DELAY_2 = 50, DELAY_3 = 51, DELAY_4 = 52,
    PITCH_BEND = 53, TRACKING = 54, VELOCITY_1 = 55, VELOCITY_2 = 56, MOD_AMOUNT = 57,
    AFTERTOUCH_1 = 58, AFTERTOUCH_2 = 59, FILTER_TYPE = 60, NOISE_TYPE = 61,
    LFO_PITCH = 62, LFO_FILTER = 63, LFO_SHAPER = 64, LFO_AMP = 65, LFO_SELECT = 66,
    NOISE_FREQ = 67, ENV1_5 = 68, ENV1LOOP = 69, ENV2_5 = 70, ENV2LOOP = 71,
    VOICE_COUNT = 72, HP_SWITCH = 73, H_SCALE = 74, V_SCALE = 75,
    TRIGGER_LEVEL = 76, TRIGGER_POS = 77, LFO_3b = 78, LFO_BPM = 79, GLOBAL_TUNE = 80,
    LINEAR_FM = 81,
};
} // namespace param

constexpr int numEngineParameters = 82;

struct EngineRange
{
    float minimum, maximum;
};

// Indexed by engine index. These follow the host ranges except the three fine tunings,
// which the engine accepts from -100 to 100 although the host range is -50 to 50.
inline constexpr EngineRange engineRanges[numEngineParameters] = {
    { 0, 7 }, { 0, 2 }, { 0, 880 }, { 0, 10 },                      // LFO_1 .. LFO_4
    { -100, 100 }, { -100, 100 }, { -100, 100 }, { -100, 100 },      // LFODEST_1 .. 4
    { 0, 100 }, { 0, 100 }, { -24, 24 }, { -100, 100 }, { -180, 180 }, // OSC1
    { 0, 100 }, { 0, 1 },                                            // RING_MOD, SYNC
    { 0, 100 }, { 0, 100 }, { -24, 24 }, { -100, 100 }, { -180, 180 }, // OSC2
    { 0, 100 }, { 0, 100 }, { -24, 24 }, { -100, 100 }, { -180, 180 }, // OSC3
    { 0, 10 }, { 0, 10 }, { 0, 10 }, { 0, 10 },                      // NOISE, MIX_1, MIX_2, MIX_4
    { 20, 12000 }, { 20, 12000 }, { 0, 100 }, { -10, 10 }, { 0, 100 }, { -10, 10 }, // FILTER_1 .. 6
    { 0.001f, 9 }, { 0.001f, 9 }, { 0, 100 }, { 0.001f, 9 },         // ENV1 attack, decay, sustain, release
    { 0.001f, 9 }, { 0.001f, 9 }, { 0, 100 }, { 0.001f, 9 },         // ENV2 attack, decay, sustain, release
    { 0, 100 }, { 0, 20 }, { 0, 10 }, { 0, 1 }, { 0, 2 }, { 0, 1 },  // OUTPUT_1 .. 3, PAN, MODE, GLIDE_MODE
    { 0.05f, 1 }, { 0, 100 }, { 0, 100 }, { 0, 100 },                // DELAY_1 .. 4
    { 0, 5 }, { 0, 2 }, { 0, 4 }, { 0, 100 }, { 0, 100 },            // PITCH_BEND, TRACKING, VELOCITY_1, VELOCITY_2, MOD_AMOUNT
    { 0, 5 }, { 0, 100 }, { 0, 1 }, { 0, 1 },                        // AFTERTOUCH_1, AFTERTOUCH_2, FILTER_TYPE, NOISE_TYPE
    { 0, 6 }, { 0, 2 }, { 0, 6 }, { 0, 6 }, { 0, 1 },                // LFO_PITCH, LFO_FILTER, LFO_SHAPER, LFO_AMP, LFO_SELECT
    { 0, 127 }, { 0.001f, 9 }, { 0, 1 }, { 0.001f, 9 }, { 0, 1 },    // NOISE_FREQ, ENV1_5, ENV1LOOP, ENV2_5, ENV2LOOP
    { 0, 3 }, { 0, 1 }, { 1, 10 }, { 0.01f, 10 },                    // VOICE_COUNT, HP_SWITCH, H_SCALE, V_SCALE
    { -10, 10 }, { 0, 100 }, { 0, 13 }, { 0, 3 }, { 0, 20 },         // TRIGGER_LEVEL, TRIGGER_POS, LFO_3b, LFO_BPM, GLOBAL_TUNE
    { 0, 1 },                                                        // LINEAR_FM
};

} // namespace kestavon
