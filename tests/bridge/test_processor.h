#pragma once

#include <atomic>
#include <memory>

#include "tessel/bridge/processor.h"

namespace tessel::bridge::testing {

// Does nothing; counts how many are alive so tests see when one is freed.
class NullProcessor : public Processor {
public:
    static inline std::atomic<int> alive{0};
    NullProcessor() { ++alive; }
    ~NullProcessor() override { --alive; }

    std::shared_ptr<bus::Configuration> GetBuses() override { return nullptr; }
    int32_t GetLatencySamples() override { return 0; }
    std::shared_ptr<param::Registry> GetParameters() override { return nullptr; }
    int32_t GetTailSamples() override { return 0; }
    Status Initialize(double, int32_t) override { return Status(); }
    void ProcessAudio(process::Context&) override {}
    Status SetActive(bool) override { return Status(); }
};

}  // namespace tessel::bridge::testing
