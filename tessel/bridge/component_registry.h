#pragma once

// Instances by id. Readers take no lock: they load the current array with
// one atomic load. Writers copy the array, change the copy and publish it;
// a published array is never changed. Ids start at 1 and are never reused.

#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

class componentImpl;

// One instance as the registry holds it.
struct componentWrapper {
    std::unique_ptr<componentImpl> component;
    vst3::FUnknown* handle = nullptr;  // the component object, once made
    uintptr_t id = 0;
    // The host's handler, with one reference of ours; guarded by handlerMu.
    vst3::IComponentHandler* componentHandler = nullptr;
    std::shared_mutex handlerMu;

    explicit componentWrapper(std::unique_ptr<componentImpl> impl);
    ~componentWrapper();
    componentWrapper(const componentWrapper&) = delete;
    componentWrapper& operator=(const componentWrapper&) = delete;
};

// Takes the wrapper, gives it the next id and stores it; returns the id.
uintptr_t registerComponent(std::unique_ptr<componentWrapper> wrapper);
// Removes the entry and hands back its ownership; none for an id that holds
// nothing.
std::unique_ptr<componentWrapper> unregisterComponent(uintptr_t id);
// The entry for id, or null. Lock-free and allocation-free. The pointer stays
// valid while the caller holds a reference to the instance's object, since
// only the final release unregisters it.
componentWrapper* lookupComponent(uintptr_t id);

}  // namespace tessel::bridge
