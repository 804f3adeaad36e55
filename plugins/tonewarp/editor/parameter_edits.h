#pragma once

// Where the editor sends its edit gestures.

#include <cstdint>

#include "tessel/base/error.h"
#include "tessel/bridge/editor_parameters.h"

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

// The instance's edit gestures, as the bridge hands them to an editor.
class bridgeParameterEdits final : public ParameterEdits {
public:
    explicit bridgeParameterEdits(tessel::bridge::EditorParameters p) : params(p) {}
    tessel::Status BeginEdit(uint32_t id) override { return params.BeginEdit(id); }
    tessel::Status PerformEdit(uint32_t id, double value) override { return params.PerformEdit(id, value); }
    tessel::Status EndEdit(uint32_t id) override { return params.EndEdit(id); }

private:
    tessel::bridge::EditorParameters params;
};

}  // namespace tonewarp
