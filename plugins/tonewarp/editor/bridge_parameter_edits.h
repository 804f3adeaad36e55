#pragma once

#include "plugins/tonewarp/editor/parameter_edits.h"
#include "tessel/bridge/editor_parameters.h"

namespace tonewarp {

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
