#pragma once

// Where the editor sends its edit gestures.

#include <cstdint>

#include "tessel/base/error.h"

namespace tonewarp {

class ParameterEdits {
public:
    virtual ~ParameterEdits() = default;
    // [main] Each may call back into the editor before it returns (a host
    // that re-enters); each returns the host's refusal as an error.
    virtual tessel::Status BeginEdit(uint32_t id) = 0;
    // [main] Stores the clamped value into the parameter, then tells the
    // host, so a read right after it returns sees the new value.
    virtual tessel::Status PerformEdit(uint32_t id, double value) = 0;
    virtual tessel::Status EndEdit(uint32_t id) = 0;
};

}  // namespace tonewarp
