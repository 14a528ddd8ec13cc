#pragma once

#include "Filter.h"

#include <cstdint>

namespace kestavon
{

// Each delay channel is a tape-like ring of one second of audio, swept by a write head once
// per delay time. The rings are fixed arrays inside the engine, long enough for every rate
// below delayMaximumRate; at that rate and above the delay is bypassed.
constexpr int delayLineCells = 202000;
constexpr float delayMaximumRate = 201999.0f;

// The feedback gain at the top of the feedback knob (100 % would be exactly 1, a loop that
// keeps adding its input up for ever): just under 1, above the gain of every lower setting.
constexpr float delayMaximumFeedbackGain = 0.9995f;

// The most a ring cell holds, 48 dB above a full-scale input: far above what ordinary patches
// leave in the ring (a full-scale input at 90 % feedback adds up to 10 at most). Near full
// feedback a held note whose period fits the echo period adds up pass after pass, toward 2000
// times its level at the top of the knob; the cells stop here instead.
constexpr float delayCellLimit = 256.0f;

// With Scatter off the left channel's time is this much longer than the right's.
constexpr float delayLeftOffsetSeconds = 0.04f;

// The tape-style stereo delay: two rings of cells, each swept by a write head, and a fixed,
// strongly damped low-pass on each wet output. Audio thread only.
struct StereoDelay
{
    float lineRight[delayLineCells] = {};
    float lineLeft[delayLineCells] = {};
    int32_t indexRight = 0;
    float carryRight = 0;
    int32_t indexLeft = 0;
    float carryLeft = 0;
    Biquad filterLeft, filterRight;

    // The output filters are made once, for 18 kHz at 44.1 kHz, whatever rate follows.
    StereoDelay() noexcept;

    // One sample pair through the delay, in place: time in seconds, feedback and mix in percent.
    // With offsetLeft the left channel's time is delayLeftOffsetSeconds longer.
    void process(float& left, float& right, float time, float feedback, float mix, float sampleRate,
                 bool offsetLeft) noexcept;

    // Empties both rings and brings the heads back to their start.
    void clear() noexcept;
};

} // namespace kestavon
