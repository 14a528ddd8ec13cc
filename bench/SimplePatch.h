#pragma once

// The cheapest patch a user plays: one saw (oscillator 1 alone), a 12 dB low-pass, sixteen
// voices, no LFO destination, no noise, no high-pass, scatter or delay. Values are in each
// parameter's own units, by engine index; they cover every value the engine starts at zero but
// the processor's defaults set, so the engine alone and the processor play the same sound.

#include "EngineParameters.h"

#include <utility>

namespace kestavon
{

inline constexpr std::pair<param::Index, float> simplePatch[] = {
    { param::MODE, 0 },          { param::VOICE_COUNT, 0 },   { param::OUTPUT_2, 18.5f },  { param::OSC1_1, 50 },
    { param::MIX_1, 5 },         { param::MIX_2, 0 },         { param::MIX_4, 0 },         { param::NOISE, 0 },
    { param::NOISE_FREQ, 89 },   { param::LFO_1, 6 },         { param::LFO_3b, 8 },        { param::FILTER_1, 2400 },
    { param::FILTER_2, 20 },     { param::FILTER_3, 10 },     { param::FILTER_TYPE, 0 },   { param::HP_SWITCH, 0 },
    { param::TRACKING, 1 },      { param::ENV1_1, 0.01f },    { param::ENV1_5, 0.001f },   { param::ENV1_2, 0.5f },
    { param::ENV1_3, 85 },       { param::ENV1_4, 0.25f },    { param::ENV2_1, 0.01f },    { param::ENV2_5, 0.001f },
    { param::ENV2_2, 0.6f },     { param::ENV2_3, 40 },       { param::ENV2_4, 0.3f },     { param::DELAY_1, 0.05f },
    { param::VELOCITY_2, 100 },  { param::MOD_AMOUNT, 100 },  { param::AFTERTOUCH_1, 4 },  { param::AFTERTOUCH_2, 100 },
    { param::PITCH_BEND, 1 },    { param::H_SCALE, 6 },       { param::V_SCALE, 1 },
};

} // namespace kestavon
