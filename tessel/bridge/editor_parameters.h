#pragma once

// The editor's handle for edit gestures on one instance's parameters: each
// gesture changes the shared registry (perform) and tells the host.

#include <cstdint>

#include "tessel/base/error.h"

namespace tessel::bridge {

struct componentWrapper;

class EditorParameters {
public:
    explicit EditorParameters(componentWrapper& w) : wrapper(&w) {}

    // An unregistered id, or a value that is not finite, is an error
    // wrapping vst3::ErrInvalidArgument.
    Status BeginEdit(uint32_t id);
    // Sets the clamped value as setParamNormalized does, then sends it.
    Status PerformEdit(uint32_t id, double value);
    Status EndEdit(uint32_t id);

private:
    componentWrapper* wrapper;
};

}  // namespace tessel::bridge
