#pragma once

// The factory object the host sees: a table of the seven IPluginFactory
// slots and an atomic reference count.

#include <atomic>
#include <cstdint>

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct factoryObject {
    const vst3::IPluginFactoryVtbl* vtbl;
    std::atomic<uint32_t> refs;
};

extern const vst3::IPluginFactoryVtbl factoryVtbl;

// The current factory with one more reference, or a new one with count 1;
// null only when it cannot be allocated. What GetPluginFactory returns.
vst3::IPluginFactory* acquireFactory();

// The current factory object or null.
factoryObject* currentFactory();

}  // namespace tessel::bridge
