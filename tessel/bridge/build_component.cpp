#include "tessel/bridge/build_component.h"

namespace tessel::bridge {

// The component object does not exist yet: no processor can become an
// instance, so createInstance answers kNoInterface for every class.
vst3::FUnknown* buildComponentObject(std::unique_ptr<Processor> processor) {
    processor.reset();
    return nullptr;
}

}  // namespace tessel::bridge
