#include "tessel/bridge/editor_parameters.h"

#include <algorithm>
#include <cmath>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/vst3/stream.h"

namespace tessel::bridge {

Status EditorParameters::BeginEdit(uint32_t id) {
    if (!wrapper->component->HasParameter(id)) return Errorf("begin edit: parameter {}: {}", id, vst3::ErrInvalidArgument);
    notifyParamBeginEdit(*wrapper, id);
    return OK();
}

Status EditorParameters::PerformEdit(uint32_t id, double value) {
    if (!wrapper->component->HasParameter(id)) return Errorf("perform edit: parameter {}: {}", id, vst3::ErrInvalidArgument);
    if (!std::isfinite(value)) return Errorf("perform edit: value {}: {}", value, vst3::ErrInvalidArgument);
    const double v = std::clamp(value, 0.0, 1.0);
    if (Status st = wrapper->component->SetParamNormalized(id, v); !st.ok()) return st;
    notifyParamPerformEdit(*wrapper, id, v);
    return OK();
}

Status EditorParameters::EndEdit(uint32_t id) {
    if (!wrapper->component->HasParameter(id)) return Errorf("end edit: parameter {}: {}", id, vst3::ErrInvalidArgument);
    notifyParamEndEdit(*wrapper, id);
    return OK();
}

}  // namespace tessel::bridge
