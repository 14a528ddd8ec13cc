#pragma once

namespace kestavon
{

// The oscilloscope capture ring and each display frame hold this many (decimated) samples.
constexpr int scopeRingSize = 2048;
constexpr int scopeFrameCount = 3;

// The trigger search starts this far into a freshly filled ring, so a frame shows a
// stretch of signal from before the trigger at its end.
constexpr int scopeSearchStart = 512;

// Bit of scopeReadyFrame set while the published frame has not been taken by the reader.
constexpr int scopeFreshFrame = 4;

} // namespace kestavon
