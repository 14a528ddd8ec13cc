#pragma once

#include <atomic>
#include <cstdint>

namespace kestavon
{

// The oscilloscope capture ring and each display frame hold this many (decimated) samples.
constexpr int scopeRingSize = 2048;
constexpr int scopeFrameCount = 3;

// The trigger search starts this far into a freshly filled ring, so a frame shows a
// stretch of signal from before the trigger at its end.
constexpr int scopeSearchStart = 512;

// Bit of the ready slot set while the published frame has not been taken by the reader.
constexpr int scopeFreshFrame = 4;

// The trigger level for the view's vertical scale and the TRIGGER_LEVEL setting.
double scopeTriggerLevel(float verticalScale, float triggerLevel) noexcept;

// The oscilloscope's capture: a ring the audio thread fills with the voices' sum, and three
// display frames handed between the audio thread and one reader thread (the editor's).
// Neither side ever waits. Only the ready slot is shared between the threads; the writer owns
// the back frame, the reader the front frame, and the frame in the ready slot is nobody's.
class ScopeCapture
{
public:
    // Audio thread. Adds a sample to the point being averaged (decimation samples make a point
    // of the ring); true when the ring has just filled, and a frame is due (showFrame).
    bool add(float x, int decimation) noexcept;

    // Audio thread, on a full ring: publishes a frame that starts at the first rising crossing
    // of the trigger level after scopeSearchStart; with no voice sounding, the ring from there.
    // Without a crossing but with a signal between zero and the level, the ring as it stands.
    void showFrame(double triggerLevel, bool anyVoiceSounding) noexcept;

    // Reader thread: takes the newest published frame, if there is one, and reads it.
    void acquireFrame() noexcept;
    float sample(int index) const noexcept { return frames[frontFrame][index & (scopeRingSize - 1)]; }

private:
    void publishFrame() noexcept;

    float ring[scopeRingSize] = {};
    int32_t writeIndex = 0;
    float frames[scopeFrameCount][scopeRingSize] = {};
    int32_t triggerArmed = 0;
    int32_t decimationCount = 0;
    float accumulator = 0;
    int32_t backFrame = 0;
    std::atomic<int32_t> readyFrame { 1 };
    int32_t frontFrame = 2;
};

} // namespace kestavon
