#pragma once

#include <cstdint>

namespace tessel::process {

// One automation point of a block.
struct ParameterChange {
    uint32_t ParamID = 0;
    double Value = 0;           // normalised 0..1
    int32_t SampleOffset = 0;   // 0 = first sample of the block
};

}  // namespace tessel::process
