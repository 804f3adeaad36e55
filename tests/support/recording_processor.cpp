/*
 * Records what a bridge does to its processor and injects faults, so a test can drive the bridge
 * and then check the traffic. Each processor or mixin entry point passes through enter(), which
 * counts the call and may throw or hand back an error. Calls off the audio path are mostly
 * appended to a mutex-guarded log, while audio blocks, automation and observed host calls go into
 * storage sized in the constructor, with an atomic counter marking how much is used. The mixins in
 * caps keep little state of their own and reach the shared recorder through core(). Watches, hooks
 * and latency sources are plain members, so set them before other threads call in.
 */
#include "tests/support/recording_processor.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tessel/bus/builder.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/builder.h"

namespace testhost {

using namespace tessel;

// The enum value is the index, so the names must stay in CallKind order. The array size is fixed
// by kCallKindCount: one name too many fails to compile, one too few leaves an empty name at the
// end.
std::string_view CallKindName(CallKind kind) {
    static constexpr std::array<std::string_view, kCallKindCount> names = {
        "GetBuses",
        "GetLatencySamples",
        "GetParameters",
        "GetTailSamples",
        "Initialize",
        "ProcessAudio",
        "SetActive",
        "LoadCustomState",
        "SaveCustomState",
        "Terminate",
        "SetProcessing",
        "SetLatencyChangeNotifier",
        "OutputEventCapacity",
        "AutomationParameterChanged",
        "ControllerParameterChanged",
        "MIDIControllerAssignment",
        "FactoryPrograms",
        "ApplyFactoryProgram",
        "LoadEditorState",
        "SaveEditorState",
        "ObserveHostCall",
    };
    return names[size_t(kind)];
}

std::shared_ptr<bus::Configuration> StereoWithNoteBuses() {
    return std::make_shared<bus::Configuration>(bus::Builder()
                                                    .AddAudioBus("Input", bus::Direction::Input, 2)
                                                    .AddAudioBus("Output", bus::Direction::Output, 2)
                                                    .AddEventBus("Notes In", bus::Direction::Input, 16)
                                                    .AddEventBus("Notes Out", bus::Direction::Output, 16)
                                                    .MustBuild());
}

// The latency and tail initialisers read the member config, not the moved-from argument, which
// works because config is declared before them in the class.
RecordingProcessor::RecordingProcessor(Config c)
    : config(std::move(c)), latency(config.latency), tail(config.tail) {
    // With noRegistry the specs in config.params are ignored and params stays null; param() and
    // the watch step below both allow for that.
    if (!config.noRegistry) {
        params = std::make_shared<param::Registry>();
        for (const auto& spec : config.params) {
            param::Builder b(spec.id, spec.name);
            b.Range(spec.min, spec.max).Default(spec.defaultPlain).Steps(spec.steps).Flags(spec.flags);
            if (!spec.unit.empty()) b.Unit(spec.unit);
            if (!spec.shortName.empty()) b.ShortName(spec.shortName);
            Must(params->Add(b.MustBuild()));
        }
    }
    if (!config.noBuses) {
        buses = config.buses ? config.buses : std::make_shared<bus::Configuration>(bus::NewEffectStereo());
    }
    // The pieces are created first and reserved one by one, because copying a prepared Piece would
    // not carry over the capacity of its vectors. ProcessAudio later clears and refills them in
    // place.
    pieceStore.resize(config.maxPieces);
    for (Piece& p : pieceStore) {
        p.events.reserve(config.maxEventsPerPiece);
        p.inputs.reserve(config.maxChannels);
        p.outputs.reserve(config.maxChannels);
        p.inputBusChannels.reserve(config.maxChannels);
        p.outputBusChannels.reserve(config.maxChannels);
    }
    // Skipped without a registry, since watch() throws on any id it can't find.
    std::vector<uint32_t> all;
    for (const auto& spec : config.params) all.push_back(spec.id);
    if (params) watch(std::move(all));
    automationStore.resize(config.maxAutomation);
    // A slot holds an atomic and so can't be moved, which vector::resize would require; a plain
    // array builds the slots in place.
    observedStore.reset(new ObservedSlot[config.maxObserved]);
}

// The callback runs before the recorder's own members are destroyed, but in a TestProcessor the
// mixins are already gone, so it may use only the recorder's records. An exception leaving it ends
// the program, as destructors are noexcept by default.
RecordingProcessor::~RecordingProcessor() {
    if (config.onDestroy) config.onDestroy(*this);
}

std::shared_ptr<param::Parameter> RecordingProcessor::param(uint32_t id) const {
    if (!params) return nullptr;
    return params->GetOK(id).first;
}

// Resolves the ids once and keeps the parameters, so ProcessAudio needs no lookup. An id given
// twice is recorded twice. An unknown id throws and leaves the list holding only the ids before
// it.
void RecordingProcessor::watch(std::vector<uint32_t> ids) {
    watchedParams.clear();
    for (uint32_t id : ids) {
        auto p = param(id);
        if (!p) throw std::invalid_argument("watch: parameter " + std::to_string(id) + " is not registered");
        watchedParams.push_back(std::move(p));
    }
    // Grows each piece to the new list now, so that recording the values doesn't allocate on the
    // audio thread.
    for (Piece& p : pieceStore) p.watched.reserve(watchedParams.size());
}

void RecordingProcessor::setProcessHook(std::function<void(process::Context&, size_t)> h) { hook = std::move(h); }

// Each kind has one fault slot, shared with throwIn(), so the later call of the two decides what
// happens. The counter is stored last because enter() looks at it first: a fault that was not
// armed becomes visible only once its error is in place.
void RecordingProcessor::failWith(CallKind kind, Error err, int times) {
    Fault& f = faults[size_t(kind)];
    f.err = std::move(err);
    f.throws.store(false);
    f.remaining.store(times);
}

void RecordingProcessor::throwIn(CallKind kind, std::string what, int times, Throw how) {
    Fault& f = faults[size_t(kind)];
    f.what = std::move(what);
    f.how = how;
    f.throws.store(true);
    f.remaining.store(times);
}

// A zero counter is enough to disarm a fault; the old error and text stay but are not looked at.
void RecordingProcessor::clearFaults() {
    for (Fault& f : faults) f.remaining.store(0);
}

// Counts the call before anything can throw, so count() includes faulted calls.
Status RecordingProcessor::enter(CallKind kind) {
    size_t i = size_t(kind);
    counts[i].fetch_add(1);
    Fault& f = faults[i];
    int r = f.remaining.load();
    // Claims one use of the fault. r keeps the value from before the decrement: with times = 2 two
    // calls see 2 and 1 and fail, the third sees 0 and passes. A negative count skips the loop and
    // never runs out. A failed exchange reloads r, so two threads can't claim the same use.
    while (r > 0 && !f.remaining.compare_exchange_weak(r, r - 1)) {
    }
    if (r == 0) return OK();
    if (f.throws.load()) {
        if (f.how == Throw::NonStandard) throw 42;  // not a std::exception
        throw std::runtime_error(f.what);
    }
    return f.err ? Status(*f.err) : OK();
}

// Locks and may allocate, so audio-path records use the reserved stores instead.
void RecordingProcessor::log(ProcessorCall call) {
    std::lock_guard lock(mu);
    callLog.push_back(std::move(call));
}

// Expects a single writing thread, hence the relaxed load. The release store publishes the entry
// to automation(), which loads the counter with acquire.
void RecordingProcessor::recordAutomation(uint32_t id, double value) {
    size_t i = automationUsed.load(std::memory_order_relaxed);
    if (i >= automationStore.size()) {
        dropped.fetch_add(1);
        return;
    }
    // The piece is the number of ProcessAudio calls so far: a change arriving after two blocks
    // gets 2, the index of the block that follows it. Blocks that were not recorded count too.
    automationStore[i] = {id, value, size_t(count(CallKind::ProcessAudio))};
    automationUsed.store(i + 1, std::memory_order_release);
}

// May run on several threads at once: fetch_add gives each call a slot of its own. The counter
// keeps rising when the store is full, so readers clamp it to maxObserved.
void RecordingProcessor::recordObserved(const bridge::HostCall& call) {
    size_t i = observedUsed.fetch_add(1);
    if (i >= config.maxObserved) {
        dropped.fetch_add(1);
        return;
    }
    ObservedSlot& slot = observedStore[i];
    // Names longer than the 96-byte buffer are cut, and no terminator is stored, so length must go
    // with the characters.
    slot.length = std::min(call.Method.size(), slot.method.size());
    std::memcpy(slot.method.data(), call.Method.data(), slot.length);
    slot.ints = call.Int;
    slot.value = call.Float;
    // Set last, so a reader that sees ready also sees the finished fields.
    slot.ready.store(true, std::memory_order_release);
}

// There is no Status to return, so an error from failWith() is dropped here, while one from
// throwIn() still gets out. The other getters behave the same way.
std::shared_ptr<bus::Configuration> RecordingProcessor::GetBuses() {
    (void)enter(CallKind::GetBuses);
    return buses;
}

// A latency source takes precedence over any value given to setLatency().
int32_t RecordingProcessor::GetLatencySamples() {
    (void)enter(CallKind::GetLatencySamples);
    return latencySource ? latencySource() : latency.load();
}

std::shared_ptr<param::Registry> RecordingProcessor::GetParameters() {
    (void)enter(CallKind::GetParameters);
    return params;
}

int32_t RecordingProcessor::GetTailSamples() {
    (void)enter(CallKind::GetTailSamples);
    return tail.load();
}

// Logged before enter(), so a call that is made to fail or throw still shows in the log.
Status RecordingProcessor::Initialize(double sampleRate, int32_t maxBlockSize) {
    ProcessorCall c;
    c.kind = CallKind::Initialize;
    c.sampleRate = sampleRate;
    c.maxBlockSize = maxBlockSize;
    log(std::move(c));
    return enter(CallKind::Initialize);
}

Status RecordingProcessor::SetActive(bool active) {
    ProcessorCall c;
    c.kind = CallKind::SetActive;
    c.state = active;
    log(std::move(c));
    return enter(CallKind::SetActive);
}

// An injected throw leaves before anything is recorded or copied, so such a call is counted but
// has no piece.
void RecordingProcessor::ProcessAudio(process::Context& ctx) {
    (void)enter(CallKind::ProcessAudio);
    // The count already includes this call, so the first block gets index 0. It also advances when
    // recording is off or the store is full, so the hook's index can run ahead of pieceCount().
    size_t index = size_t(count(CallKind::ProcessAudio) - 1);
    if (recordPieces.load(std::memory_order_relaxed)) {
        size_t used = piecesUsed.load(std::memory_order_relaxed);
        if (used < pieceStore.size()) {
            Piece& p = pieceStore[used];
            p.numSamples = ctx.NumSamples();
            p.sampleRate = ctx.SampleRate;
            p.watched.clear();
            for (const auto& param : watchedParams) p.watched.push_back(param->Normalized());
            p.events.clear();
            ctx.Events().inputQueue.AppendAllEvents(p.events);
            p.transport = ctx.Transport;
            p.inputs.clear();
            // Only the pointer and length are kept, not the samples. They show how the channels
            // were wired; the data behind them may have changed or gone by the time a test reads
            // the piece.
            for (const auto& ch : ctx.Input) p.inputs.push_back({ch.data(), ch.size()});
            p.outputs.clear();
            for (const auto& ch : ctx.Output) p.outputs.push_back({ch.data(), ch.size()});
            p.hasBuses = ctx.Buses.has_value();
            p.inputBusChannels.clear();
            p.outputBusChannels.clear();
            if (ctx.Buses) {
                for (const auto& b : ctx.Buses->InputBuses) p.inputBusChannels.push_back(b.Channels.size());
                for (const auto& b : ctx.Buses->OutputBuses) p.outputBusChannels.push_back(b.Channels.size());
            }
            p.changeCount = ctx.ChangeCount();
            p.coalescedCount = ctx.CoalescedCount();
            p.droppedCount = ctx.DroppedCount();
            // Published only after every field is written; pieces() and blockLengths() pair with
            // this through their acquire loads.
            piecesUsed.store(used + 1, std::memory_order_release);
        } else {
            dropped.fetch_add(1);
        }
    }
    // Outputs without an input of the same index are left untouched: with one input and two
    // outputs, only the first output is written.
    size_t n = std::min(ctx.Input.size(), ctx.Output.size());
    for (size_t i = 0; i < n; ++i) {
        const auto& in = ctx.Input[i];
        const auto& out = ctx.Output[i];
        // In-place channels already hold the result, and std::copy_n must not be given a
        // destination that starts inside its source range.
        if (in.data() != out.data()) std::copy_n(in.data(), std::min(in.size(), out.size()), out.data());
    }
    // Runs after the copy, so it can change the output, and after the piece is published, so its
    // changes don't show in this piece.
    if (hook) hook(ctx, index);
}

// Copies only the used front of the store; the rest are spare pieces that may hold old data after
// clearRecords().
std::vector<Piece> RecordingProcessor::pieces() const {
    size_t n = piecesUsed.load(std::memory_order_acquire);
    return {pieceStore.begin(), pieceStore.begin() + ptrdiff_t(n)};
}

size_t RecordingProcessor::pieceCount() const { return piecesUsed.load(std::memory_order_acquire); }

std::vector<int32_t> RecordingProcessor::blockLengths() const {
    std::vector<int32_t> out;
    size_t n = piecesUsed.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i) out.push_back(pieceStore[i].numSamples);
    return out;
}

std::vector<AutomationCall> RecordingProcessor::automation() const {
    size_t n = automationUsed.load(std::memory_order_acquire);
    return {automationStore.begin(), automationStore.begin() + ptrdiff_t(n)};
}

std::vector<ObservedCall> RecordingProcessor::observed() const {
    std::vector<ObservedCall> out;
    size_t n = std::min(observedUsed.load(), config.maxObserved);
    for (size_t i = 0; i < n; ++i) {
        const ObservedSlot& slot = observedStore[i];
        // A slot can be claimed but not yet filled by another thread, so it is left out rather
        // than read half written.
        if (!slot.ready.load(std::memory_order_acquire)) continue;
        out.push_back({std::string(slot.method.data(), slot.length), slot.ints, slot.value});
    }
    return out;
}

std::vector<ObservedCall> RecordingProcessor::observed(std::string_view method) const {
    std::vector<ObservedCall> out;
    for (auto& c : observed()) {
        if (c.method == method) out.push_back(std::move(c));
    }
    return out;
}

std::vector<ProcessorCall> RecordingProcessor::calls() const {
    std::lock_guard lock(mu);
    return callLog;
}

std::vector<ProcessorCall> RecordingProcessor::callsOf(CallKind kind) const {
    std::lock_guard lock(mu);
    std::vector<ProcessorCall> out;
    for (const auto& c : callLog) {
        if (c.kind == kind) out.push_back(c);
    }
    return out;
}

// Faults, hooks and watched parameters stay as they are, as does what the mixins keep themselves.
// Resetting the counts also restarts the hook index and AutomationCall::piece at 0.
void RecordingProcessor::clearRecords() {
    piecesUsed.store(0);
    automationUsed.store(0);
    size_t n = std::min(observedUsed.load(), config.maxObserved);
    // The flags must drop before the slots are handed out again, or a reused slot would count as
    // ready while it still holds the old call.
    for (size_t i = 0; i < n; ++i) observedStore[i].ready.store(false);
    observedUsed.store(0);
    dropped.store(0);
    for (auto& c : counts) c.store(0);
    std::lock_guard lock(mu);
    callLog.clear();
}

namespace caps {

namespace {

// Everything r gives, at most limit bytes (-1: no limit).
Result<std::vector<uint8_t>> readAll(Reader& r, int64_t limit) {
    std::vector<uint8_t> out;
    uint8_t buf[256];
    while (limit < 0 || int64_t(out.size()) < limit) {
        size_t want = sizeof buf;
        // Never asks for more than is left, so the reader isn't moved past the limit: a limit of
        // 300 asks for 256 bytes and, if they all come, then 44. A limit of 0 doesn't touch the
        // reader.
        if (limit >= 0) want = std::min<size_t>(want, size_t(limit - int64_t(out.size())));
        IOResult res = r.Read({buf, want});
        // Kept before the error is examined, since a read may deliver its last bytes together with
        // the end of the stream.
        out.insert(out.end(), buf, buf + res.n);
        if (!res.err.ok()) {
            if (is(res.err, ErrEOF)) break;
            return res.err.error();
        }
        // An empty read without an error also counts as the end; otherwise a reader that keeps
        // doing this would loop forever.
        if (res.n == 0) break;
    }
    return out;
}

Status writeAll(Writer& w, const std::vector<uint8_t>& bytes) {
    IOResult res = w.Write(bytes);
    if (!res.err.ok()) return res.err;
    // A writer that takes fewer bytes without reporting an error still counts as a failure.
    if (res.n != bytes.size()) return Error("short write");
    return OK();
}

}  // namespace

// Reads before applying a fault, so the stream is consumed and its bytes logged even when the call
// is made to fail. An injected error wins over a read error, and loaded changes only when both
// steps succeed.
Status Stateful::LoadCustomState(Reader& r) {
    RecordingProcessor& p = core();
    auto bytes = readAll(r, readLimit);
    ProcessorCall c;
    c.kind = CallKind::LoadCustomState;
    // Copied, because the same bytes are moved into loaded further down. A failed read is logged
    // with no bytes.
    if (bytes.ok()) c.bytes = bytes.value();
    p.log(std::move(c));
    Status st = p.enter(CallKind::LoadCustomState);
    if (!st.ok()) return st;
    if (!bytes.ok()) return bytes.error();
    loaded = std::move(bytes.value());
    return OK();
}

// An injected fault returns before the writer is touched, so no partial state is written.
Status Stateful::SaveCustomState(Writer& w) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::SaveCustomState;
    p.log(std::move(c));
    Status st = p.enter(CallKind::SaveCustomState);
    if (!st.ok()) return st;
    return writeAll(w, state);
}

Status Terminating::Terminate() {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::Terminate;
    p.log(std::move(c));
    return p.enter(CallKind::Terminate);
}

Status ProcessingState::SetProcessing(bool processing) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::SetProcessing;
    c.state = processing;
    p.log(std::move(c));
    return p.enter(CallKind::SetProcessing);
}

// The logged state tells whether a callable notifier was passed, false meaning an empty one. An
// injected throw keeps the previous notifier in place.
void LatencyChange::SetLatencyChangeNotifier(std::function<void()> notify) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::SetLatencyChangeNotifier;
    c.state = bool(notify);
    p.log(std::move(c));
    (void)p.enter(CallKind::SetLatencyChangeNotifier);
    notifier = std::move(notify);
}

// Stores the value first, so a host that asks for the latency from inside the notification gets
// the new one, unless a latency source is set.
void LatencyChange::notifyLatency(int32_t samples) {
    core().setLatency(samples);
    if (notifier) notifier();
}

int32_t OutputEvents::OutputEventCapacity(int32_t maxBlockSize) {
    (void)core().enter(CallKind::OutputEventCapacity);
    askedWith = maxBlockSize;
    return capacity;
}

// Skips the locking log and uses the reserved store. An injected throw comes first, so that call
// is counted but not recorded.
void AutomationParameters::AutomationParameterChanged(uint32_t id, double normalized) {
    RecordingProcessor& p = core();
    (void)p.enter(CallKind::AutomationParameterChanged);
    p.recordAutomation(id, normalized);
}

void ControllerParameters::ControllerParameterChanged(uint32_t id, double normalized) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::ControllerParameterChanged;
    c.id = id;
    c.value = normalized;
    p.log(std::move(c));
    (void)p.enter(CallKind::ControllerParameterChanged);
}

bridge::MIDIAssignment MidiMapper::MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::MIDIControllerAssignment;
    c.index = busIndex;
    // The call record has no MIDI fields of its own, so id carries the controller and value the
    // channel. A negative controller wraps: -1 is logged as 4294967295.
    c.id = uint32_t(controller);
    c.value = channel;
    p.log(std::move(c));
    (void)p.enter(CallKind::MIDIControllerAssignment);
    // The first match wins, so an entry for one bus and channel must stand before an
    // anyBusAndChannel entry for the same controller.
    for (const auto& a : assignments) {
        if (a.controller != controller) continue;
        if (a.anyBusAndChannel || (a.bus == busIndex && a.channel == channel)) return {a.id, true};
    }
    return {};
}

bridge::FactoryProgramList Programs::FactoryPrograms() {
    (void)core().enter(CallKind::FactoryPrograms);
    return list;
}

void Programs::ApplyFactoryProgram(int32_t index) {
    RecordingProcessor& p = core();
    (void)p.enter(CallKind::ApplyFactoryProgram);
    // Both lists grow together, so appliedBefore[i] belongs to applied[i]. Stopping at the
    // capacity avoids an allocation on the audio thread.
    if (applied.size() < applied.capacity()) {
        applied.push_back(index);
        appliedBefore.push_back(size_t(p.count(CallKind::ProcessAudio)));
    }
    // An index outside values is still recorded above but sets nothing. With the default values,
    // index 1 sets the target to 0.5 normalized.
    if (index >= 0 && size_t(index) < values.size()) {
        if (auto param = p.registry() ? p.registry()->GetOK(target).first : nullptr) {
            param->SetNormalized(values[size_t(index)]);
        }
    }
}

// Follows the same order as LoadCustomState, but always reads to the end of the stream.
Status EditorState::LoadEditorState(Reader& r) {
    RecordingProcessor& p = core();
    auto bytes = readAll(r, -1);
    ProcessorCall c;
    c.kind = CallKind::LoadEditorState;
    if (bytes.ok()) c.bytes = bytes.value();
    p.log(std::move(c));
    Status st = p.enter(CallKind::LoadEditorState);
    if (!st.ok()) return st;
    if (!bytes.ok()) return bytes.error();
    loaded = std::move(bytes.value());
    return OK();
}

Status EditorState::SaveEditorState(Writer& w) {
    RecordingProcessor& p = core();
    ProcessorCall c;
    c.kind = CallKind::SaveEditorState;
    p.log(std::move(c));
    Status st = p.enter(CallKind::SaveEditorState);
    if (!st.ok()) return st;
    return writeAll(w, state);
}

// Recorded before enter(), so unlike an automation change, an observed call is kept even when a
// throw is injected.
void Observer::ObserveHostCall(const bridge::HostCall& call) {
    RecordingProcessor& p = core();
    p.recordObserved(call);
    (void)p.enter(CallKind::ObserveHostCall);
}

}  // namespace caps

}  // namespace testhost
