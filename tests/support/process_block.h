#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tests/support/event_list.h"
#include "tests/support/parameter_changes.h"
#include "tessel/vst3/records.h"

namespace testhost {

enum class Direction { Input = 0, Output = 1 };

// Everything one process() call needs, owned and wired up front:
//   block.setNumSamples(512);
//   block.inputChanges().add(0, 100, 0.25);
//   TESTHOST_CALL(processor, process, &block.data());
// The options below change the wiring until they are undone; data() may
// also be edited directly for a single call (rewire() restores it).
class ProcessBlock {
public:
    struct Config {
        std::vector<int32_t> inputs{2};   // channels per input bus
        std::vector<int32_t> outputs{2};  // channels per output bus
        int32_t maxSamples = 8192;
        size_t maxQueues = 32;
        size_t maxPointsPerQueue = 512;
        size_t maxEvents = 512;
    };

    ProcessBlock() : ProcessBlock(Config{}) {}
    explicit ProcessBlock(Config config);
    ProcessBlock(std::vector<int32_t> inputs, std::vector<int32_t> outputs, int32_t maxSamples = 8192);
    ProcessBlock(const ProcessBlock&) = delete;
    ProcessBlock& operator=(const ProcessBlock&) = delete;

    vst3::ProcessData& data() { return data_; }
    int32_t maxSamples() const { return maxSamples_; }
    // Up to maxSamples (beyond it the plug-in would run off the buffers:
    // std::out_of_range); 0 and negative counts are passed on as they are.
    void setNumSamples(int32_t n);
    int32_t numSamples() const { return data_.numSamples; }

    ParameterChanges& inputChanges() { return inChanges; }
    ParameterChanges& outputChanges() { return outChanges; }
    EventList& inputEvents() { return inEvents; }
    EventList& outputEvents() { return outEvents; }
    vst3::ProcessContext& context() { return ctx; }
    // Transport running at tempo, with a valid musical position.
    void setPlaying(double tempo, double projectTimeMusic, int64_t projectTimeSamples);

    int32_t busCount(Direction dir) const { return int32_t(side(dir).channels.size()); }
    int32_t channelCount(Direction dir, int32_t bus) const { return side(dir).channels[size_t(bus)]; }
    // The storage of a channel (maxSamples long), whatever the wiring.
    std::span<float> samples(Direction dir, int32_t bus, int32_t channel);
    std::span<double> samples64(Direction dir, int32_t bus, int32_t channel);
    void fill(Direction dir, int32_t bus, int32_t channel, float value);
    // Every channel of a direction: f(bus, channel, index).
    void fill(Direction dir, const std::function<float(int32_t, int32_t, int32_t)>& f);

    // Options.
    void setNullChannel(Direction dir, int32_t bus, int32_t channel, bool isNull = true);
    // numChannels reported for a bus differs from its storage; extra
    // channel pointers are null.
    void setReportedChannels(Direction dir, int32_t bus, int32_t numChannels);
    // kSample64 wires the 64-bit buffers and reports that size.
    void setSampleSize(int32_t symbolicSampleSize);
    // inputs / outputs pointer null while the bus count stays.
    void setNullBuses(Direction dir, bool isNull = true);
    void setNullContext(bool isNull = true);
    // Output channels alias the input channel of the same bus and index
    // where there is one.
    void setInPlace(bool inPlace = true);
    // Back to the wiring the options describe.
    void rewire();

    // Empties the changes and both event lists for the next block; keeps
    // every storage and option.
    void nextBlock();

private:
    struct Side {
        std::vector<int32_t> channels;
        std::vector<int32_t> reported;
        std::vector<std::vector<std::vector<float>>> buffers;
        std::vector<std::vector<std::vector<double>>> buffers64;
        std::vector<std::vector<float*>> pointers;
        std::vector<std::vector<double*>> pointers64;
        std::vector<std::vector<bool>> nulls;
        std::vector<vst3::AudioBusBuffers> buses;
        bool nullBuses = false;
    };
    Side& side(Direction dir) { return dir == Direction::Input ? in : out; }
    const Side& side(Direction dir) const { return dir == Direction::Input ? in : out; }
    void setUp(Side& s, const std::vector<int32_t>& channels);
    void ensure64();

    int32_t maxSamples_;
    Side in;
    Side out;
    ParameterChanges inChanges;
    ParameterChanges outChanges;
    EventList inEvents;
    EventList outEvents;
    vst3::ProcessContext ctx{};
    vst3::ProcessData data_{};
    int32_t sampleSize = 0;
    bool nullContext = false;
    bool inPlace = false;
};

}  // namespace testhost
