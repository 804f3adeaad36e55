#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tessel/bus/configuration.h"
#include "tessel/midi/event_queue.h"
#include "tessel/process/parameter_change.h"
#include "tessel/process/transport_info.h"

namespace tessel::param {
class Registry;
}

namespace tessel::process {

class Context;

using Channel = std::span<float>;

// The channels of one bus.
struct BusBuffers {
    std::vector<Channel> Channels;
    bus::Info BusInfo;
};

// A per-bus view of a context.
struct MultiBusContext {
    Context* Ctx = nullptr;
    std::vector<BusBuffers> InputBuses;
    std::vector<BusBuffers> OutputBuses;
    std::shared_ptr<bus::Configuration> BusConfig;
};

// What one processing call sees. Made at set-up with every array sized for
// the largest block, so nothing here allocates per block unless a caller
// goes beyond those sizes. Belongs to the audio thread during a block.
class Context {
public:
    static constexpr int32_t kDefaultBlockSize = 8192;
    static constexpr size_t kSampleScratchSize = 32;
    static constexpr size_t kEventScratchSize = 64;

    // maxBlockSize sizes the work buffers (negative counts as 0);
    // changeCapacity is the fixed size of the parameter-change array.
    explicit Context(int32_t maxBlockSize = kDefaultBlockSize, int32_t changeCapacity = kDefaultBlockSize,
                     std::shared_ptr<param::Registry> params = nullptr);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // All input (output) channels of the active buses, bus after bus. Input
    // and output may share memory.
    std::vector<Channel> Input;
    std::vector<Channel> Output;
    double SampleRate = 0;
    std::optional<MultiBusContext> Buses;
    TransportInfo Transport;

    // One bus-buffer record per audio bus of each direction, in
    // configuration order, and room in Input/Output for all their channels.
    void AttachBuses(std::shared_ptr<bus::Configuration> config);

    // n if positive, else 0; marks the length as set.
    void SetNumSamples(int32_t n);
    bool HasNumSamples() const { return hasNumSamples; }
    // The set length; else the first input channel's length if it is not
    // empty; else the first output channel's; else 0.
    int32_t NumSamples() const;

    size_t ChangeCapacity() const { return paramChanges.size(); }
    int32_t ChangeCount() const { return changeCount; }
    int32_t CoalescedCount() const { return coalescedCount; }
    int32_t DroppedCount() const { return droppedCount; }
    std::span<const ParameterChange> ParameterChanges() const {
        return {paramChanges.data(), size_t(changeCount)};
    }
    // Empties the change array and zeroes its counters.
    void ResetParameterChanges();
    // Stores the point while there is room; when full, overwrites the
    // latest stored point of the same parameter (coalesced) or loses it
    // (dropped). Never grows the array.
    void AddParameterChange(const ParameterChange& change);
    // By SampleOffset; points at one offset keep their order of arrival.
    void SortParameterChanges();
    // Gives the value to the registry's parameter with that id, if any, and
    // says whether there was one (so the caller need not look it up again).
    // The offset is not used: the caller applies changes at their offset.
    bool ApplyParameterChange(uint32_t paramID, int32_t sampleOffset, double value);

    const std::shared_ptr<param::Registry>& Params() const { return params; }
    midi::EventBuffer& Events() { return eventBuffer; }
    const midi::EventBuffer& Events() const { return eventBuffer; }

    std::vector<float>& WorkBuffer() { return workBuffer; }
    std::vector<float>& TempBuffer() { return tempBuffer; }
    std::vector<float>& SampleIn() { return sampleIn; }
    std::vector<float>& SampleOut() { return sampleOut; }
    std::vector<midi::Event>& EventScratch() { return eventScratch; }
    std::vector<midi::Event>& DispatchScratch() { return dispatchScratch; }

private:
    int32_t numSamples = 0;
    bool hasNumSamples = false;
    std::vector<float> workBuffer;
    std::vector<float> tempBuffer;
    std::vector<float> sampleIn;
    std::vector<float> sampleOut;
    std::shared_ptr<param::Registry> params;
    std::vector<ParameterChange> paramChanges;
    std::vector<ParameterChange> sortBuffer;  // merge space, same size as paramChanges
    int32_t changeCount = 0;
    int32_t coalescedCount = 0;
    int32_t droppedCount = 0;
    midi::EventBuffer eventBuffer;
    std::vector<midi::Event> eventScratch;
    std::vector<midi::Event> dispatchScratch;
};

}  // namespace tessel::process
