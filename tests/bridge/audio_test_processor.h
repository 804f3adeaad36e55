/*
 * Captures what the bridge hands to a processor so that a test can compare it afterwards.
 * ProcessAudio copies the context into a Piece, fills the outputs with a constant and stores the
 * piece, while host calls go to a separate list and the order of pieces, programs and automation
 * goes to one text log. Derived classes share that storage and add a capability interface on top,
 * so one test can read all of it from a single object. Turning record off skips the copying and
 * logging but keeps the call count, the planned throw and the output events.
 */
#pragma once

// Processors for the audio bridge tests: one that records what every
// ProcessAudio call sees, and variants that add the optional capabilities
// the bridge looks for.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tessel/bridge/processor.h"
#include "tessel/bus/builder.h"
#include "tessel/bus/configuration.h"
#include "tessel/midi/event.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"

namespace audiotest {

using namespace tessel;
using tessel::bridge::HostCall;

inline constexpr uint32_t kGain = 1;
inline constexpr uint32_t kMix = 2;
inline constexpr uint32_t kProgramParam = 100;

// What one ProcessAudio call saw.
struct Piece {
    int32_t numSamples = 0;
    double gain = 0;
    double mix = 0;
    std::vector<midi::Event> events;
    process::TransportInfo transport;
    double sampleRate = 0;
    size_t inputs = 0;
    size_t outputs = 0;
    // Both bus lists stay empty when the context carries no bus records, while the flat counts
    // above are still filled.
    std::vector<size_t> inputBusChannels;   // per bus record
    std::vector<size_t> outputBusChannels;
    std::vector<size_t> inputLengths;       // per flat input channel
    // Kept for comparing addresses between pieces; it stays null when there are no outputs.
    const float* firstOutput = nullptr;     // start of the first output view
    int32_t changeCount = 0;
    int32_t coalesced = 0;
    int32_t dropped = 0;
};

// The method name is copied into a string, so an entry does not depend on the lifetime of the
// HostCall it came from.
struct Observed {
    std::string method;
    std::array<int64_t, 3> ints{};
    double value = 0;
};

inline std::shared_ptr<bus::Configuration> StereoBuses() {
    return std::make_shared<bus::Configuration>(bus::NewEffectStereo());
}

inline std::shared_ptr<bus::Configuration> StereoWithNoteOutput(bool noteBusActive = true) {
    bus::Builder b;
    b.AddAudioBus("In", bus::Direction::Input, 2);
    b.AddAudioBus("Out", bus::Direction::Output, 2);
    b.AddEventBus("Notes Out", bus::Direction::Output, 16, bus::Type::Main, noteBusActive);
    return std::make_shared<bus::Configuration>(b.MustBuild());
}

inline std::shared_ptr<param::Registry> TwoParameters() {
    auto r = std::make_shared<param::Registry>();
    Must(r->Add({param::Builder(kGain, "Gain").MustBuild(), param::Builder(kMix, "Mix").MustBuild()}));
    return r;
}

class RecordingProcessor : public bridge::Processor, public bridge::HostCallObserver {
public:
    // Default arguments are evaluated on each construction, so two processors made without
    // arguments do not share buses or parameter values.
    RecordingProcessor(std::shared_ptr<bus::Configuration> b = StereoBuses(),
                       std::shared_ptr<param::Registry> r = TwoParameters())
        : buses(std::move(b)), registry(std::move(r)) {}

    std::shared_ptr<bus::Configuration> GetBuses() override { return buses; }
    int32_t GetLatencySamples() override { return latency; }
    std::shared_ptr<param::Registry> GetParameters() override { return registry; }
    int32_t GetTailSamples() override { return tail; }
    Status Initialize(double rate, int32_t maxBlock) override {
        // The rate and block size are stored even when initError makes the call fail.
        inits.emplace_back(rate, maxBlock);
        return initError;
    }
    Status SetActive(bool) override { return Status(); }

    void ProcessAudio(process::Context& ctx) override {
        // Counted before the throw, so a refused call uses up its number: with throwAtCall = 2 the
        // first call runs, the second throws and the third runs again. A call that throws leaves
        // no Piece.
        ++calls;
        if (calls == throwAtCall) throw std::runtime_error("piece refused");
        // Without recording, the outputs are left as they came and the index passed here has no
        // effect.
        if (!record) {
            emitFor(ctx, 0);
            return;
        }
        Piece p;
        p.numSamples = ctx.NumSamples();
        // Read from the registry during the call, so the piece holds the values in force at that
        // moment.
        p.gain = registry->GetNormalized(kGain).first;
        p.mix = registry->GetNormalized(kMix).first;
        ctx.Events().inputQueue.AppendAllEvents(p.events);
        p.transport = ctx.Transport;
        p.sampleRate = ctx.SampleRate;
        p.inputs = ctx.Input.size();
        p.outputs = ctx.Output.size();
        if (ctx.Buses) {
            for (const auto& b : ctx.Buses->InputBuses) p.inputBusChannels.push_back(b.Channels.size());
            for (const auto& b : ctx.Buses->OutputBuses) p.outputBusChannels.push_back(b.Channels.size());
        }
        for (const auto& ch : ctx.Input) p.inputLengths.push_back(ch.size());
        if (!ctx.Output.empty()) p.firstOutput = ctx.Output.front().data();
        p.changeCount = ctx.ChangeCount();
        p.coalesced = ctx.CoalescedCount();
        p.dropped = ctx.DroppedCount();
        log.push_back("process " + std::to_string(p.numSamples));
        // The piece is stored only below, so the current size is the index it will get: 0 for the
        // first piece.
        emitFor(ctx, pieces.size());
        for (auto& ch : ctx.Output) std::fill(ch.begin(), ch.end(), outputValue);
        pieces.push_back(std::move(p));
    }

    void ObserveHostCall(const HostCall& call) override {
        if (record) observed.push_back({std::string(call.Method), call.Int, call.Float});
    }

    std::vector<Observed> observedNamed(std::string_view method) const {
        std::vector<Observed> out;
        for (const auto& o : observed)
            if (o.method == method) out.push_back(o);
        return out;
    }

    std::shared_ptr<bus::Configuration> buses;
    std::shared_ptr<param::Registry> registry;
    int32_t latency = 0;
    int32_t tail = 0;
    Status initError;
    bool record = true;
    float outputValue = 0.5f;
    std::vector<std::pair<double, int32_t>> inits;
    std::vector<Piece> pieces;
    std::vector<Observed> observed;
    std::vector<std::string> log;  // order of process pieces, programs, automation
    int64_t calls = 0;
    // The count is raised before it is compared, so -1 matches no call.
    int64_t throwAtCall = -1;  // ProcessAudio throws on this call (1 = first)
    // Output events added to the output queue in the piece of that index.
    std::vector<std::pair<size_t, midi::Event>> emit;

private:
    // With recording on, entries for pieces 0 and 2 go out in the first and third piece; with it
    // off, both go out in every call.
    void emitFor(process::Context& ctx, size_t piece) {
        for (const auto& [at, ev] : emit)
            if (at == piece || !record) ctx.Events().outputQueue.Add(ev);
    }
};

// Adds the automation and factory-program capabilities.
class ProgramProcessor : public RecordingProcessor,
                         public bridge::AutomationParameterProcessor,
                         public bridge::FactoryProgramProvider {
public:
    using RecordingProcessor::RecordingProcessor;

    void AutomationParameterChanged(uint32_t id, double v) override {
        // std::to_string writes six decimals, so id 1 with value 0.5 logs "automation 1 0.500000".
        if (record) log.push_back("automation " + std::to_string(id) + " " + std::to_string(v));
    }
    bridge::FactoryProgramList FactoryPrograms() override {
        // The list refers to id 100, which TwoParameters does not register.
        return {1, "Factory", kProgramParam, {"Init", "Bright", "Dark", "Wide"}, 0};
    }
    void ApplyFactoryProgram(int32_t index) override {
        if (record) log.push_back("program " + std::to_string(index));
    }
};

class OutputCapacityProcessor : public RecordingProcessor, public bridge::OutputEventCapacityProvider {
public:
    using RecordingProcessor::RecordingProcessor;
    // Integer division rounds down: a block of 64 gives 32, and a block of 1 gives 0.
    int32_t OutputEventCapacity(int32_t maxBlock) override { return maxBlock / 2; }
};

class ProcessingStateRecorder : public RecordingProcessor, public bridge::ProcessingStateProcessor {
public:
    using RecordingProcessor::RecordingProcessor;
    Status SetProcessing(bool state) override {
        // Stored before the result is chosen, so a refused change still appears in the list.
        states.push_back(state);
        return failProcessing ? Status(Error("refused")) : Status();
    }
    std::vector<bool> states;
    bool failProcessing = false;
};

inline midi::Event Note(midi::EventType type, int32_t offset, uint8_t channel, uint8_t note, uint8_t velocity) {
    midi::Event e;
    e.Type = type;
    e.Offset = offset;
    e.Channel = channel;
    e.Data1 = note;
    e.Data2 = velocity;
    return e;
}

}  // namespace audiotest
