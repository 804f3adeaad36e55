#pragma once

#include <cstdint>

namespace tonewarp {

// An upper bound on the engine's lag (frames fed minus frames returned,
// after any call) for a stream at this rate in its exact mode, whatever
// the ratio does; see engine_lag.cpp.
int32_t engineLagBound(uint32_t sampleRate);

// Where the engine's content lands against a plain count of its output
// frames, in frames, at every ratio: frame j of its output carries input
// frame j + lead (negative: the content comes later).
double engineContentLead(uint32_t sampleRate);

}  // namespace tonewarp
