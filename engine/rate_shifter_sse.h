#pragma once

#include <cstdint>

namespace pitchengine {

// The main loop of RateShifterFloat's linear interpolation, from `phase` as
// the first frames left it, in runs: the phases of a run first, with the same
// single-precision recurrence in the same order, then the run's frames four
// at a time. Writes exactly what the one-frame-at-a-time loop writes and
// leaves `phase` as it would; returns the frames written. frames >= 2.
uint32_t interpolateStereoRuns(float* destination, const float* source, uint32_t frames, float rate, float& phase);
uint32_t interpolateMonoRuns(float* destination, const float* source, uint32_t frames, float rate, float& phase);

}  // namespace pitchengine
