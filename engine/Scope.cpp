#include "Scope.h"

#include <algorithm>

namespace kestavon
{

// 0.0631... is the view's amplitude unit.
double scopeTriggerLevel(float verticalScale, float triggerLevel) noexcept
{
    return 0.06312328720092773 / static_cast<double>(std::max(verticalScale, 0.01f)) * static_cast<double>(triggerLevel);
}

bool ScopeCapture::add(float x, int decimation) noexcept
{
    ++decimationCount;
    accumulator += x;
    if (decimationCount < decimation)
        return false;

    ring[writeIndex] = accumulator / static_cast<float>(decimation);
    decimationCount = 0;
    accumulator = 0;
    if (++writeIndex < scopeRingSize)
        return false;
    writeIndex = 0;
    return true;
}

void ScopeCapture::showFrame(double level, bool anyVoiceSounding) noexcept
{
    // Look for a rising crossing of the trigger level, starting a little into the ring so that
    // the frame ends with what came just before the trigger.
    bool rawRefresh = false;
    float* const frame = frames[backFrame];
    for (int j = 0; j < scopeRingSize; ++j)
    {
        const int start = (j + scopeSearchStart) & (scopeRingSize - 1);
        const double v = ring[start];
        if ((v > level && triggerArmed == 1) || !anyVoiceSounding)
        {
            std::copy(ring + start, ring + scopeRingSize, frame);
            std::copy(ring, ring + start, frame + (scopeRingSize - start));
            triggerArmed = 0;
            publishFrame();
            return;
        }
        if (v < level && triggerArmed == 0)
            triggerArmed = 1;
        else if ((0.0 < v && v < level) || (level < v && v < 0.0))
            rawRefresh = true;
    }

    // No trigger, but a signal between zero and the level: show the ring as it stands.
    if (rawRefresh)
    {
        std::copy(ring, ring + scopeRingSize, frame);
        publishFrame();
    }
}

// The writer's exchange acquires the frame the reader handed back (its reads of that frame
// are finished before we refill it) and releases the frame just written.
void ScopeCapture::publishFrame() noexcept
{
    const int32_t previous = readyFrame.exchange(backFrame | scopeFreshFrame, std::memory_order_acq_rel);
    backFrame = previous & 3;
}

void ScopeCapture::acquireFrame() noexcept
{
    if ((readyFrame.load(std::memory_order_acquire) & scopeFreshFrame) == 0)
        return;
    const int32_t previous = readyFrame.exchange(frontFrame, std::memory_order_acq_rel);
    frontFrame = previous & 3;
}

} // namespace kestavon
