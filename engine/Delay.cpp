#include "Delay.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestavon
{

namespace
{
// A cell as the head passes it: feedback x its old content + the input, held within the limit.
inline float nextCell(float feedback, float cell, float input) noexcept
{
    return std::min(std::max(feedback * cell + input, -delayCellLimit), delayCellLimit);
}

struct DelayChannel
{
    float* ring;
    int32_t& index;
    float& carry;
    Biquad& outputFilter;
};

// Sweeps one channel's write head over the cells it passes in this sample: each cell takes
// feedback x its old content + the input, and the wet value is their mean, smoothed by the
// channel's output filter. ringLength cells are in use; the head wraps once per delayCells
// samples.
float sweepChannel(DelayChannel channel, float input, float feedback, float ringLength, int delayCells) noexcept
{
    const float cellsPerSample = ringLength / static_cast<float>(delayCells);
    channel.carry = (channel.carry - std::trunc(channel.carry)) + cellsPerSample;
    const int passed = std::max(static_cast<int>(channel.carry), 1);
    const int count = static_cast<int>(std::min(static_cast<float>(passed), (ringLength - 1.0f) * 0.5f));

    // The head wraps where its index reaches the ring length; between wraps the cells are
    // written first and then added up one by one, in the order the head passes them.
    const int wrapAt = static_cast<int>(std::ceil(ringLength));
    float* const ring = channel.ring;
    float sum = 0;
    int index = channel.index;
    for (int done = 0; done < count;)
    {
        if (index >= wrapAt)
        {
            index = static_cast<int>(static_cast<float>(index) - ringLength);
            const float cell = nextCell(feedback, ring[index], input);
            ring[index] = cell;
            sum += cell;
            ++index;
            ++done;
            continue;
        }
        const int run = std::min(count - done, wrapAt - index);
        float* const cells = ring + index;
        for (int i = 0; i < run; ++i)
            cells[i] = nextCell(feedback, cells[i], input);
        for (int i = 0; i < run; ++i)
            sum += cells[i];
        index += run;
        done += run;
    }
    channel.index = index;
    return channel.outputFilter.process(sum / static_cast<float>(count));
}
} // namespace

StereoDelay::StereoDelay() noexcept
{
    const double angle = filterAngle(18000.0f, 44100.0f);
    filterLeft.setLowPass(angle, filterSine(angle) * 8.891397);
    filterRight = filterLeft;
}

void StereoDelay::process(float& left, float& right, float time, float feedback, float mix, float sampleRate,
                          bool offsetLeft) noexcept
{
    const float wetShare = mix * 0.01f;
    if (wetShare == 0.0f)
        return;

    // Bypassed (left dry, rings untouched) where the ring could not hold the echo: a delay
    // under one cell, a rate whose second does not fit the ring, or a ring too short to sweep.
    const float ringLength = sampleRate;
    if (!(ringLength >= 3.0f && ringLength < delayMaximumRate))
        return;
    const float leftOffset = offsetLeft ? delayLeftOffsetSeconds : 0.0f;
    const float rightSpan = sampleRate * time;
    const float leftSpan = sampleRate * (time + leftOffset);
    if (!(rightSpan >= 1.0f && leftSpan >= 1.0f && std::isfinite(feedback) && std::isfinite(wetShare)))
        return;

    const float g = std::min(feedback * 0.01f, delayMaximumFeedbackGain);
    const auto cellsFor = [ringLength](float span) {
        const float cells = std::trunc(span);
        return static_cast<int>(cells < ringLength ? cells : ringLength - 1.0f);
    };

    // A non-finite voice sum would stay in the ring for as long as feedback keeps it.
    const float inputRight = std::isfinite(right) ? right : 0.0f;
    const float inputLeft = std::isfinite(left) ? left : 0.0f;

    const float wetRight = sweepChannel({ lineRight, indexRight, carryRight, filterRight }, inputRight, g, ringLength,
                                        cellsFor(rightSpan));
    const float wetLeft = sweepChannel({ lineLeft, indexLeft, carryLeft, filterLeft }, inputLeft, g, ringLength,
                                       cellsFor(leftSpan));

    left = (1.0f - wetShare) * left + wetShare * wetLeft;
    right = (1.0f - wetShare) * right + wetShare * wetRight;
}

void StereoDelay::clear() noexcept
{
    std::fill(std::begin(lineRight), std::end(lineRight), 0.0f);
    std::fill(std::begin(lineLeft), std::end(lineLeft), 0.0f);
    indexRight = 0;
    indexLeft = 0;
}

} // namespace kestavon
