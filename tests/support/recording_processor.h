#pragma once

// A processor for driving the bridge: it records what every call sees,
// can be told to fail or throw in any kind of call, and takes its optional
// capabilities as mixins, so a test picks exactly the set it needs:
//
//   auto p = std::make_shared<TestProcessor<caps::Observer, caps::Terminating>>();
//
// Recording on the audio path (pieces, automation, observer calls) goes
// into storage reserved at construction, so it allocates nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/base/io.h"
#include "tessel/bridge/processor.h"
#include "tessel/bus/configuration.h"
#include "tessel/midi/event.h"
#include "tessel/param/parameter.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"
#include "tessel/process/transport_info.h"

namespace testhost {

enum class CallKind {
    GetBuses,
    GetLatencySamples,
    GetParameters,
    GetTailSamples,
    Initialize,
    ProcessAudio,
    SetActive,
    LoadCustomState,
    SaveCustomState,
    Terminate,
    SetProcessing,
    SetLatencyChangeNotifier,
    OutputEventCapacity,
    AutomationParameterChanged,
    ControllerParameterChanged,
    MIDIControllerAssignment,
    FactoryPrograms,
    ApplyFactoryProgram,
    LoadEditorState,
    SaveEditorState,
    ObserveHostCall,
};
inline constexpr size_t kCallKindCount = 21;

std::string_view CallKindName(CallKind kind);

// A call that is not on the audio path, with its arguments.
struct ProcessorCall {
    CallKind kind = CallKind::Initialize;
    double sampleRate = 0;     // Initialize
    int32_t maxBlockSize = 0;  // Initialize
    bool state = false;        // SetActive, SetProcessing
    uint32_t id = 0;           // ControllerParameterChanged
    double value = 0;          // ControllerParameterChanged
    int32_t index = 0;         // ApplyFactoryProgram; bus index for MIDIControllerAssignment
    std::vector<uint8_t> bytes;  // LoadCustomState, LoadEditorState: what was read
};

struct ChannelView {
    const float* data = nullptr;
    size_t size = 0;
};

// What one ProcessAudio call saw.
struct Piece {
    int32_t numSamples = 0;
    double sampleRate = 0;
    std::vector<double> watched;  // values of the watched parameters, in watch() order
    std::vector<tessel::midi::Event> events;
    tessel::process::TransportInfo transport;
    std::vector<ChannelView> inputs;   // flat lists
    std::vector<ChannelView> outputs;
    bool hasBuses = false;
    std::vector<size_t> inputBusChannels;  // channels of each bus record
    std::vector<size_t> outputBusChannels;
    int32_t changeCount = 0;
    int32_t coalescedCount = 0;
    int32_t droppedCount = 0;
};

// An AutomationParameterChanged call; `piece` is the number of pieces run
// before it.
struct AutomationCall {
    uint32_t id = 0;
    double value = 0;
    size_t piece = 0;
};

// A HostCall as observed, its method copied.
struct ObservedCall {
    std::string method;
    std::array<int64_t, 3> ints{};
    double value = 0;
    bool operator==(const ObservedCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ObservedCall& c) {
    return os << c.method << "(" << c.ints[0] << ", " << c.ints[1] << ", " << c.ints[2] << "; " << c.value << ")";
}

struct ParamSpec {
    uint32_t id = 0;
    std::string name;
    double defaultPlain = 0;
    double min = 0;
    double max = 1;
    int32_t steps = 0;
    uint32_t flags = tessel::param::kCanAutomate;
    std::string unit{};
    std::string shortName{};  // the name when empty
};

// Stereo audio in and out plus one event bus each way (16 channels), all
// active: the shape for note input and output tests.
std::shared_ptr<tessel::bus::Configuration> StereoWithNoteBuses();

class RecordingProcessor : public tessel::bridge::Processor {
public:
    enum class Throw { Runtime, NonStandard };

    struct Config {
        // Two continuous parameters, ids 0 and 1.
        std::vector<ParamSpec> params{{0, "Gain", 0.5}, {1, "Mix", 0.0}};
        bool noRegistry = false;
        // Stereo effect buses when null, unless noBuses.
        std::shared_ptr<tessel::bus::Configuration> buses;
        bool noBuses = false;
        int32_t latency = 0;
        int32_t tail = 0;
        // Reserved record storage; past it records are dropped (counted),
        // except events beyond maxEventsPerPiece, which grow the piece.
        size_t maxPieces = 1024;
        size_t maxEventsPerPiece = 32;
        size_t maxChannels = 8;
        size_t maxAutomation = 4096;
        size_t maxObserved = 4096;
        // Called from the destructor, the records still readable: what a
        // test reads once the instance that owned the processor is gone.
        std::function<void(const RecordingProcessor&)> onDestroy;
    };

    RecordingProcessor() : RecordingProcessor(Config{}) {}
    explicit RecordingProcessor(Config config);
    ~RecordingProcessor() override;

    // Processor.
    std::shared_ptr<tessel::bus::Configuration> GetBuses() override;
    int32_t GetLatencySamples() override;
    std::shared_ptr<tessel::param::Registry> GetParameters() override;
    int32_t GetTailSamples() override;
    tessel::Status Initialize(double sampleRate, int32_t maxBlockSize) override;
    // Records the piece, copies each input channel to the output channel of
    // the same index (unless they share memory), then runs the process hook.
    void ProcessAudio(tessel::process::Context& ctx) override;
    tessel::Status SetActive(bool active) override;

    // Configuration, before the processor is shared with other threads.
    // The parameters whose values each piece records; all registered ones,
    // in registration order, until this is called.
    void watch(std::vector<uint32_t> ids);
    void setLatency(int32_t samples) { latency.store(samples); }
    // GetLatencySamples asks this on every call instead of using the set
    // value (a latency that follows parameters).
    void setLatencySource(std::function<int32_t()> source) { latencySource = std::move(source); }
    void setTail(int32_t samples) { tail.store(samples); }
    // Runs at the end of every ProcessAudio (e.g. to add output events).
    void setProcessHook(std::function<void(tessel::process::Context&, size_t piece)> hook);
    void setRecordPieces(bool on) { recordPieces.store(on); }

    // Calls of that kind return this error (Status calls only), `times`
    // times (-1: until cleared).
    void failWith(CallKind kind, tessel::Error err, int times = -1);
    // Calls of that kind throw, `times` times (-1: until cleared).
    void throwIn(CallKind kind, std::string what = "injected failure", int times = -1,
                 Throw how = Throw::Runtime);
    void clearFaults();

    // Records. Read them while no other thread calls the processor.
    std::vector<Piece> pieces() const;
    size_t pieceCount() const;
    std::vector<int32_t> blockLengths() const;
    std::vector<AutomationCall> automation() const;
    std::vector<ObservedCall> observed() const;
    // Only the observed calls with that method.
    std::vector<ObservedCall> observed(std::string_view method) const;
    std::vector<ProcessorCall> calls() const;
    std::vector<ProcessorCall> callsOf(CallKind kind) const;
    // Every call of the kind, recorded or not, faulted or not.
    int count(CallKind kind) const { return counts[size_t(kind)].load(); }
    // Records dropped because the reserved storage was full.
    size_t droppedRecords() const { return dropped.load(); }
    void clearRecords();

    std::shared_ptr<tessel::param::Registry> registry() const { return params; }
    std::shared_ptr<tessel::param::Parameter> param(uint32_t id) const;

    // For the capability mixins.
    // Counts the call and applies an injected fault: throws, or returns the
    // error to give back.
    tessel::Status enter(CallKind kind);
    void log(ProcessorCall call);
    void recordAutomation(uint32_t id, double value);
    void recordObserved(const tessel::bridge::HostCall& call);

private:
    struct Fault {
        std::atomic<int> remaining{0};
        std::atomic<bool> throws{false};
        Throw how = Throw::Runtime;
        std::string what;
        std::optional<tessel::Error> err;
    };
    struct ObservedSlot {
        std::atomic<bool> ready{false};
        std::array<char, 96> method{};
        size_t length = 0;
        std::array<int64_t, 3> ints{};
        double value = 0;
    };

    Config config;
    std::shared_ptr<tessel::param::Registry> params;
    std::shared_ptr<tessel::bus::Configuration> buses;
    std::atomic<int32_t> latency;
    std::function<int32_t()> latencySource;
    std::atomic<int32_t> tail;
    std::vector<std::shared_ptr<tessel::param::Parameter>> watchedParams;
    std::function<void(tessel::process::Context&, size_t)> hook;
    std::atomic<bool> recordPieces{true};

    std::array<std::atomic<int>, kCallKindCount> counts{};
    std::array<Fault, kCallKindCount> faults;
    std::atomic<size_t> dropped{0};

    // Audio thread only.
    std::vector<Piece> pieceStore;
    std::atomic<size_t> piecesUsed{0};
    std::vector<AutomationCall> automationStore;
    std::atomic<size_t> automationUsed{0};
    // Any thread.
    std::unique_ptr<ObservedSlot[]> observedStore;
    std::atomic<size_t> observedUsed{0};

    mutable std::mutex mu;
    std::vector<ProcessorCall> callLog;
};

// Capability mixins. Each reaches the recorder through core(), which
// TestProcessor supplies once for all of them.
namespace caps {

class Base {
public:
    virtual ~Base() = default;
    virtual RecordingProcessor& core() = 0;
};

// Saves `state` and keeps what it loads in `loaded`.
class Stateful : public tessel::bridge::StatefulProcessor, public virtual Base {
public:
    tessel::Status LoadCustomState(tessel::Reader& r) override;
    tessel::Status SaveCustomState(tessel::Writer& w) override;
    std::vector<uint8_t> state{'c', 'u', 's', 't'};
    std::vector<uint8_t> loaded;
    // LoadCustomState reads only this many bytes (-1: to the end).
    int64_t readLimit = -1;
};

class Terminating : public tessel::bridge::TerminatingProcessor, public virtual Base {
public:
    tessel::Status Terminate() override;
};

class ProcessingState : public tessel::bridge::ProcessingStateProcessor, public virtual Base {
public:
    tessel::Status SetProcessing(bool processing) override;
};

// Keeps the notifier; notifyLatency() changes the latency and calls it.
class LatencyChange : public tessel::bridge::LatencyChangeProcessor, public virtual Base {
public:
    void SetLatencyChangeNotifier(std::function<void()> notify) override;
    void notifyLatency(int32_t samples);
    bool hasNotifier() const { return bool(notifier); }

private:
    std::function<void()> notifier;
};

class OutputEvents : public tessel::bridge::OutputEventCapacityProvider, public virtual Base {
public:
    int32_t OutputEventCapacity(int32_t maxBlockSize) override;
    int32_t capacity = 256;
    int32_t askedWith = -1;
};

class AutomationParameters : public tessel::bridge::AutomationParameterProcessor, public virtual Base {
public:
    void AutomationParameterChanged(uint32_t id, double normalized) override;
};

class ControllerParameters : public tessel::bridge::ControllerParameterProcessor, public virtual Base {
public:
    void ControllerParameterChanged(uint32_t id, double normalized) override;
};

struct MidiAssignmentEntry {
    int32_t bus = 0;
    int16_t channel = 0;
    int16_t controller = 0;
    uint32_t id = 0;
    // Matches the controller on every bus and channel, so that what the
    // bridge refuses before asking shows.
    bool anyBusAndChannel = false;
};

class MidiMapper : public tessel::bridge::MIDIControllerMapper, public virtual Base {
public:
    tessel::bridge::MIDIAssignment MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                            int16_t controller) override;
    std::vector<MidiAssignmentEntry> assignments;
};

// Programs "Init", "Bright", "Dark" on parameter 100, list id 1; applying
// program i sets parameter `target` to values[i] (when both exist). Applied
// indexes are kept in `applied`, and with each the number of pieces run
// before it in `appliedBefore` (as AutomationCall::piece), so a test can
// place it among the pieces (reserved: no allocation on the audio thread;
// beyond the reserve they are dropped).
class Programs : public tessel::bridge::FactoryProgramProvider, public virtual Base {
public:
    Programs() {
        applied.reserve(1024);
        appliedBefore.reserve(1024);
    }
    tessel::bridge::FactoryProgramList FactoryPrograms() override;
    void ApplyFactoryProgram(int32_t index) override;
    tessel::bridge::FactoryProgramList list{1, "Factory", 100, {"Init", "Bright", "Dark"}, 0};
    uint32_t target = 0;
    std::vector<double> values{0.0, 0.5, 1.0};
    std::vector<int32_t> applied;
    std::vector<size_t> appliedBefore;
};

class EditorState : public tessel::bridge::EditorStateProvider, public virtual Base {
public:
    tessel::Status LoadEditorState(tessel::Reader& r) override;
    tessel::Status SaveEditorState(tessel::Writer& w) override;
    std::vector<uint8_t> state{'e', 'd'};
    std::vector<uint8_t> loaded;
};

class Observer : public tessel::bridge::HostCallObserver, public virtual Base {
public:
    void ObserveHostCall(const tessel::bridge::HostCall& call) override;
};

}  // namespace caps

template <class... Caps>
class TestProcessor final : public RecordingProcessor, public virtual caps::Base, public Caps... {
public:
    TestProcessor() = default;
    explicit TestProcessor(Config config) : RecordingProcessor(std::move(config)) {}
    RecordingProcessor& core() override { return *this; }
};

// Every capability at once.
using FullProcessor =
    TestProcessor<caps::Stateful, caps::Terminating, caps::ProcessingState, caps::LatencyChange,
                  caps::OutputEvents, caps::AutomationParameters, caps::ControllerParameters,
                  caps::MidiMapper, caps::Programs, caps::EditorState, caps::Observer>;

}  // namespace testhost
