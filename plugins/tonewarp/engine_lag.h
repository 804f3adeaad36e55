#pragma once

#include <cstdint>

namespace tonewarp {

// The engine's stretcher timing at a sample rate, as the engine derives it
// for its automatic sequence and seek window.
struct StretchTiming {
    int32_t overlapFrames = 0;
    int32_t sequenceFrames = 0;
    int32_t seekFrames = 0;
    int32_t inputNeeded = 0;
};
StretchTiming stretchTiming(uint32_t sampleRate, double tempo);

// An upper bound on the engine's lag (frames fed minus frames returned,
// after any call) for a stream at this rate; see engine_lag.cpp.
int32_t engineLagBound(uint32_t sampleRate);

}  // namespace tonewarp
