#include "SynthEngine.h"

#include <algorithm>

namespace kestavon
{

namespace
{
// The trigger level for a vertical scale; 0.0631... is the view's amplitude unit.
double scopeTriggerLevel(float verticalScale, float triggerLevel) noexcept
{
    return 0.06312328720092773 / static_cast<double>(std::max(verticalScale, 0.01f)) * static_cast<double>(triggerLevel);
}
} // namespace

void SynthEngine::captureScopeSample(float x) noexcept
{
    // Before the first parameter push the stored scale is 0; one sample per point then.
    const int decimation = std::max(static_cast<int>(stored(param::H_SCALE)), 1);

    ++scopeDecimationCount;
    scopeAccumulator += x;
    if (scopeDecimationCount < decimation)
        return;

    scopeBuffer[scopeWriteIndex] = scopeAccumulator / static_cast<float>(decimation);
    scopeDecimationCount = 0;
    scopeAccumulator = 0;
    if (++scopeWriteIndex < scopeRingSize)
        return;
    scopeWriteIndex = 0;

    // The ring is full: look for a rising crossing of the trigger level, starting a little
    // into the ring so that the frame ends with what came just before the trigger.
    int sounding = 0;
    for (int i = 0; i < activeVoiceLimit; ++i)
        sounding += voices[i].isSounding() ? 1 : 0;
    const double level = scopeTriggerLevel(stored(param::V_SCALE), stored(param::TRIGGER_LEVEL));

    bool rawRefresh = false;
    float* const frame = scopeFrames[scopeBackFrame];
    for (int j = 0; j < scopeRingSize; ++j)
    {
        const int start = (j + scopeSearchStart) & (scopeRingSize - 1);
        const double v = scopeBuffer[start];
        if ((v > level && scopeTriggerArmed == 1) || sounding == 0)
        {
            std::copy(scopeBuffer + start, scopeBuffer + scopeRingSize, frame);
            std::copy(scopeBuffer, scopeBuffer + start, frame + (scopeRingSize - start));
            scopeTriggerArmed = 0;
            publishScopeFrame();
            return;
        }
        if (v < level && scopeTriggerArmed == 0)
            scopeTriggerArmed = 1;
        else if ((0.0 < v && v < level) || (level < v && v < 0.0))
            rawRefresh = true;
    }

    // No trigger, but a signal between zero and the level: show the ring as it stands.
    if (rawRefresh)
    {
        std::copy(scopeBuffer, scopeBuffer + scopeRingSize, frame);
        publishScopeFrame();
    }
}

// The writer's exchange acquires the frame the reader handed back (its reads of that frame
// are finished before we refill it) and releases the frame just written.
void SynthEngine::publishScopeFrame() noexcept
{
    const int32_t previous = scopeReadyFrame.exchange(scopeBackFrame | scopeFreshFrame, std::memory_order_acq_rel);
    scopeBackFrame = previous & 3;
}

void SynthEngine::acquireScopeFrame() noexcept
{
    if ((scopeReadyFrame.load(std::memory_order_acquire) & scopeFreshFrame) == 0)
        return;
    const int32_t previous = scopeReadyFrame.exchange(scopeFrontFrame, std::memory_order_acq_rel);
    scopeFrontFrame = previous & 3;
}

} // namespace kestavon
