#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bridge/component_core.h"
#include "tessel/bus/info.h"
#include "tessel/midi/event.h"
#include "tessel/process/context.h"
#include "tessel/vst3/records.h"
#include "tessel/vst3/types.h"

namespace tessel::bridge {

// Errors of the audio face. The host sees each of them as kResultFalse.
inline const Error& ErrNilProcessData = Error::Sentinel("process: nil process data");
inline const Error& ErrProcessingNotSetUp = Error::Sentinel("process: processing not set up");
inline const Error& ErrUnsupportedSampleSize = Error::Sentinel("process: host requested an unsupported sample size");
inline const Error& ErrNilProcessSetup = Error::Sentinel("setup processing: nil process setup");
inline const Error& ErrBusArrangementMismatch = Error::Sentinel("bus arrangements differ from the plug-in's own");

// The speaker arrangement the host sees for an audio bus of n channels.
// A negative count throws std::invalid_argument (a programming error of the
// bus configuration; the entry point contains it).
vst3::SpeakerArrangement SpeakerArrangementFor(int32_t channelCount);

// Velocity of a host note event as a MIDI velocity: v * 127 rounded half
// away from zero, clamped to 0..127 (NaN gives 0).
uint8_t MidiVelocity(float velocity);

// [audio] Writes silence into every output channel the host gave (numSamples
// samples of the block's sample size) and sets every output bus's silence
// flags. What the host gets for a block that is not processed: while
// processing is off, and after a contained failure. Allocates nothing.
void SilenceOutputs(const vst3::ProcessData& data);

// The IAudioProcessor face of one component, working on the component's
// shared core. The component object forwards each host call here after its
// own id lookup and containment.
//
// Results: operations that can fail return Status, and every error becomes
// kResultFalse for the host. CanProcessSampleSize answers the tresult
// itself; latency and tail are plain counts. Process answers ok with silent
// outputs while processing is off. A refused SetupProcessing leaves the
// previous rate, block size and context in force.
//
// Threads: SetupProcessing takes core.mu itself; ResetForDeactivate expects
// the caller (setActive) to hold it. Process takes no lock besides the
// event queues' and the parameter registry's own, allocates nothing in the
// steady state and may run on another thread than every other method.
class AudioBridge {
public:
    explicit AudioBridge(ComponentCore& core);
    ~AudioBridge();
    AudioBridge(const AudioBridge&) = delete;
    AudioBridge& operator=(const AudioBridge&) = delete;

    Status SetBusArrangements(const vst3::SpeakerArrangement* inputs, int32_t numIns,
                              const vst3::SpeakerArrangement* outputs, int32_t numOuts);
    Status GetBusArrangement(int32_t dir, int32_t index, vst3::SpeakerArrangement* arr);
    vst3::tresult CanProcessSampleSize(int32_t symbolicSampleSize);
    uint32_t GetLatencySamples();
    uint32_t GetTailSamples();
    Status SetupProcessing(const vst3::ProcessSetup* setup);
    Status SetProcessing(bool state);
    Status Process(vst3::ProcessData* data);

    // setActive(false): zero the change counters and clear the event queues
    // of the current context. The caller holds core.mu.
    void ResetForDeactivate();

    bool Processing() const { return processing.load(std::memory_order_acquire); }
    // The rate of the last setupProcessing; 0 before.
    double SampleRate() const;
    // The current context. For the thread that runs setup (and tests): a
    // concurrent setup may replace it.
    process::Context* CurrentContext() const;

private:
    // Everything setup sizes and process works in, published as one unit so
    // a setup that replaces it never resizes storage a running block uses.
    struct State {
        State(int32_t maxBlockSize, int32_t changeCapacity, std::shared_ptr<param::Registry> params);

        process::Context ctx;
        // One piece of a block: channel views and per-bus records.
        std::vector<process::Channel> chunkInput;
        std::vector<process::Channel> chunkOutput;
        std::vector<process::BusBuffers> chunkInputBuses;
        std::vector<process::BusBuffers> chunkOutputBuses;
        std::vector<midi::Event> blockEvents;   // the block's input notes, host order
        std::vector<midi::Event> outputEvents;  // scratch for the processor's output notes
        std::optional<bus::Info> noteOutputBus;
        // Cells the host's queues are read into.
        int32_t scratchOffset = 0;
        double scratchValue = 0;
        vst3::Event scratchEvent{};
    };

    // Holds the current state against reclamation for the duration of one
    // process call (see audio_bridge.cpp).
    State* acquire();
    void release();
    void retireAndReclaim(State* old);

    void mapAudio(State& s, const vst3::ProcessData& data, int32_t n);
    void readInputEvents(State& s, vst3::IEventList* events);
    void readParameterChanges(State& s, vst3::IParameterChanges* changes);
    void publishInputEvents(State& s, int32_t start, int32_t end);
    void processSampleAccurate(State& s, vst3::IEventList* out, int32_t n);
    void applyGroup(State& s, const process::ParameterChange* first, const process::ParameterChange* last);
    void processChunk(State& s, vst3::IEventList* out, int32_t start, int32_t end, int32_t n);
    void sendOutputNotes(State& s, vst3::IEventList* out, int32_t start);

    ComponentCore& core;
    std::atomic<State*> processCtx{nullptr};
    // The state the running process call holds, or null.
    std::atomic<State*> hazard{nullptr};
    // Replaced states not yet proven free; touched only under core.mu (and
    // by the destructor).
    std::vector<std::unique_ptr<State>> retired;
    std::atomic<uint64_t> sampleRateBits{0};
    std::atomic<bool> processing{false};
};

}  // namespace tessel::bridge
