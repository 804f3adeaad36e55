#pragma once

#include <memory>

#include "tessel/bridge/processor.h"
#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

// Builds the component around a new processor and returns its object with
// one reference owned by the caller, or null when it cannot be built.
vst3::FUnknown* buildComponentObject(std::unique_ptr<Processor> processor);

}  // namespace tessel::bridge
