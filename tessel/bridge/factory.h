#pragma once

// The factory object the host sees: the IPluginFactory face with exactly
// its seven slots, a second face for IPluginFactory2 and IPluginFactory3
// (ten slots, the first seven doing what the first face does), one atomic
// reference count, and the host's context once setHostContext gave one.

#include <atomic>
#include <cstdint>

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct factoryObject;

struct factory3Face {
    const vst3::IPluginFactory3Vtbl* vtbl;
    factoryObject* object;
};

struct factoryObject {
    const vst3::IPluginFactoryVtbl* vtbl;  // the IPluginFactory face is the object
    factory3Face factory3;
    std::atomic<uint32_t> refs;
    // One reference of ours; released when replaced and at the end.
    std::atomic<vst3::FUnknown*> hostContext;
};

extern const vst3::IPluginFactoryVtbl factoryVtbl;
extern const vst3::IPluginFactory3Vtbl factory3Vtbl;

// The current factory with one more reference, or a new one with count 1;
// null only when it cannot be allocated. What GetPluginFactory returns.
vst3::IPluginFactory* acquireFactory();

// The current factory object or null.
factoryObject* currentFactory();

}  // namespace tessel::bridge
