#pragma once

namespace kestavon
{

// Each delay channel is a tape-like ring of one second of audio, swept by a write head once
// per delay time. The rings are fixed arrays inside the engine, long enough for every rate
// below delayMaximumRate; at that rate and above the delay is bypassed.
constexpr int delayLineCells = 202000;
constexpr float delayMaximumRate = 201999.0f;

// With Scatter off the left channel's time is this much longer than the right's.
constexpr float delayLeftOffsetSeconds = 0.04f;

} // namespace kestavon
