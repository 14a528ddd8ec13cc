#pragma once

// The most expensive patch the synth can play: every voice busy with every oscillator in
// unison, sync, linear FM and ring modulation, pink noise at the highest hold rate, a sine
// LFO with drift on every destination, vintage drift, a resonant 24 dB low-pass plus the
// high-pass, scatter, and the shortest delay time (the most ring cells per sample) at 50/50.
// Values are in each parameter's own units, by engine index.

#include "EngineParameters.h"

#include <utility>

namespace kestavon
{

inline constexpr std::pair<param::Index, float> worstCasePatch[] = {
    { param::MODE, 0 },          { param::VOICE_COUNT, 0 },   { param::OUTPUT_2, 14 },     { param::OUTPUT_3, 10 },
    { param::OSC1_1, 70 },       { param::OSC1_2, 60 },       { param::MIX_1, 5 },         { param::OSC2_1, 85 },
    { param::OSC2_2, 60 },       { param::OSC2_3, 7 },        { param::MIX_2, 5 },         { param::OSC3_1, 60 },
    { param::OSC3_2, 60 },       { param::OSC3_3, -12 },      { param::MIX_4, 5 },         { param::SYNC, 1 },
    { param::LINEAR_FM, 1 },     { param::RING_MOD, 50 },     { param::NOISE, 3 },         { param::NOISE_TYPE, 1 },
    { param::NOISE_FREQ, 127 },  { param::LFO_1, 6 },         { param::LFO_3, 5 },         { param::LFO_4, 5 },
    { param::LFODEST_1, 20 },    { param::LFODEST_2, 30 },    { param::LFODEST_3, 40 },    { param::LFODEST_4, 30 },
    { param::LFO_PITCH, 0 },     { param::LFO_FILTER, 0 },    { param::LFO_SHAPER, 0 },    { param::LFO_AMP, 0 },
    { param::LFO_SELECT, 0 },    { param::MOD_AMOUNT, 100 },  { param::FILTER_1, 2000 },   { param::FILTER_3, 80 },
    { param::FILTER_4, 2 },      { param::FILTER_TYPE, 1 },   { param::HP_SWITCH, 1 },     { param::FILTER_2, 200 },
    { param::FILTER_5, 50 },     { param::FILTER_6, 1 },      { param::TRACKING, 0 },      { param::VELOCITY_1, 3 },
    { param::AFTERTOUCH_1, 3 },  { param::ENV1_1, 0.01f },    { param::ENV1_5, 0.001f },   { param::ENV1_2, 1 },
    { param::ENV1_3, 80 },       { param::ENV1_4, 1 },        { param::ENV2_1, 0.5f },     { param::ENV2_2, 1 },
    { param::ENV2_3, 50 },       { param::ENV2_4, 1 },        { param::ENV2LOOP, 1 },      { param::PAN, 1 },
    { param::DELAY_1, 0.05f },   { param::DELAY_2, 50 },      { param::DELAY_3, 50 },      { param::DELAY_4, 80 },
};

// The 16 keys held down.
inline constexpr int worstCaseKeys[16] = { 36, 40, 43, 47, 48, 52, 55, 59, 60, 64, 67, 71, 72, 76, 79, 83 };

} // namespace kestavon
