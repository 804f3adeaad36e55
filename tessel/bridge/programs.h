#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "tessel/base/error.h"
#include "tessel/bridge/processor.h"
#include "tessel/param/parameter.h"
#include "tessel/param/registry.h"
#include "tessel/process/parameter_change.h"

namespace tessel::bridge {

// The selection word: bit 31 says processing runs; bits 0-30 hold the
// pending program index + 1 (0 = nothing pending).
inline constexpr int32_t kSelectionProcessing = INT32_MIN;
inline constexpr int32_t kSelectionPendingMask = INT32_MAX;

// A processor's factory programs as a program-change parameter. The
// controller thread and the audio thread hand a selection over through one
// atomic word, without a lock.
struct factoryPrograms {
    FactoryProgramList list;
    std::shared_ptr<param::Parameter> parameter;
    std::function<void(int32_t)> apply;
    std::atomic<int32_t> selection{0};

    // None for NaN or infinities; else the denormalised value, truncated.
    std::optional<int32_t> programIndex(double normalized) const;
    // Applies program n unless it is the current one.
    void applyIndex(int32_t n);
    // Applies at once while processing is stopped; otherwise leaves the
    // selection for the audio thread. A value that names no program is an
    // invalid argument and changes nothing.
    Status selectFromController(double normalized);
    // Audio thread, after the block's changes are collected and before its
    // audio: hands a pending selection over. Allocates nothing.
    void applyPending(std::span<const process::ParameterChange> changes);

    void setProcessing(bool processing);
    // Drops a pending selection, keeping the processing bit.
    void clearPending();
};

// Builds the program-change parameter from the provider's list and adds it
// to the registry.
Result<std::shared_ptr<factoryPrograms>> newFactoryPrograms(FactoryProgramProvider& provider,
                                                            const std::shared_ptr<param::Registry>& registry);

}  // namespace tessel::bridge
