#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tessel/base/error.h"
#include "tessel/bridge/processor.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/registry.h"

namespace tessel::plugin {

// The ready-made half of a processor: it owns the parameter registry and
// the bus configuration, remembers the sample rate and answers the
// non-audio operations with neutral defaults. A concrete processor derives
// from it and adds ProcessAudio and whatever capabilities it needs.
class BaseProcessor : public bridge::Processor {
public:
    // No configuration means one stereo input and one stereo output.
    explicit BaseProcessor(std::shared_ptr<bus::Configuration> buses = nullptr);

    Status Initialize(double sampleRate, int32_t maxBlockSize) override;
    Status SetActive(bool active) override;
    std::shared_ptr<param::Registry> GetParameters() override { return params; }
    std::shared_ptr<bus::Configuration> GetBuses() override { return buses; }
    int32_t GetLatencySamples() override { return 0; }
    int32_t GetTailSamples() override { return 0; }

    void OnInitialize(std::function<Status(double, int32_t)> hook) { onInitialize = std::move(hook); }
    void OnSetActive(std::function<Status(bool)> hook) { onSetActive = std::move(hook); }
    // Runs when the processor is deactivated, before the activation hook.
    void OnReset(std::function<void()> hook) { onReset = std::move(hook); }

    double SampleRate() const { return sampleRate; }

protected:
    std::shared_ptr<param::Registry> params;
    std::shared_ptr<bus::Configuration> buses;
    double sampleRate = 0;

private:
    std::function<Status(double, int32_t)> onInitialize;
    std::function<Status(bool)> onSetActive;
    std::function<void()> onReset;
};

}  // namespace tessel::plugin
