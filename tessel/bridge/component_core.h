#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "tessel/bridge/processor.h"

namespace tessel::bridge {

struct factoryPrograms;

// The per-instance state that the component, audio and controller faces
// share. The component implementation owns one; the audio bridge and the
// controller operations work on it.
struct ComponentCore {
    explicit ComponentCore(std::unique_ptr<Processor> p)
        : processor(std::move(p)), hostCallObserver(dynamic_cast<HostCallObserver*>(processor.get())) {}

    std::unique_ptr<Processor> processor;
    HostCallObserver* hostCallObserver = nullptr;
    std::shared_ptr<factoryPrograms> programs;  // none without FactoryProgramProvider

    // Cached from GetBuses by initialize (or setupProcessing); queries
    // made earlier read GetBuses directly.
    std::shared_ptr<bus::Configuration> busConfig;

    int32_t maxBlockSize = 8192;
    bool active = false;
    bool terminated = false;

    // Serialises setActive, terminate and setupProcessing.
    std::mutex mu;

    std::shared_ptr<bus::Configuration> buses() {
        return busConfig ? busConfig : processor->GetBuses();
    }

    // Reports one host call to the processor's observer, if it has one.
    void observe(std::string_view method, int64_t a = 0, int64_t b = 0, int64_t c = 0, double f = 0) {
        if (hostCallObserver != nullptr) hostCallObserver->ObserveHostCall(HostCall{method, {a, b, c}, f});
    }
};

}  // namespace tessel::bridge
