/*
 * Carries out the component, controller, unit and MIDI-mapping operations of one instance, mostly
 * by passing them to the processor held in core. Optional abilities of the processor are found by
 * dynamic_cast at the time of the call, and a missing one leads to a fallback, a refusal or a
 * plain success, depending on the operation. State crosses a memory buffer in both directions, so
 * a host stream is read in full before a load and written only after a complete save. Initialize
 * caches the bus configuration that ActivateBus needs, while SetActive and Terminate change their
 * flags under core.mu.
 */
#include "tessel/bridge/component_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "tessel/base/io.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/editor.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/bridge/programs.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/registry.h"
#include "tessel/state/manager.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/stream.h"
#include "tessel/vst3/text.h"

namespace tessel::bridge {

using namespace tessel::vst3;

namespace {

// The sample rate initialize passes; the host's own comes with
// setupProcessing.
constexpr double kInitialSampleRate = 48000.0;

// Built afresh for each load or save. The two lambdas keep a raw pointer to the processor, so the
// manager must not outlive it; a processor without custom state leaves both callbacks unset.
Result<state::Manager> stateManager(Processor& p) {
    state::Manager m;
    m.registry = p.GetParameters();
    if (!m.registry) return ErrNoParameterRegistry;
    if (auto* s = dynamic_cast<StatefulProcessor*>(&p)) {
        m.customSave = [s](Writer& w) { return s->SaveCustomState(w); };
        m.customLoad = [s](Reader& r) { return s->LoadCustomState(r); };
    }
    return m;
}

// Hands a whole buffer to the host stream.
Status writeAll(IBStream* stream, const std::vector<uint8_t>& bytes) {
    if (stream == nullptr) return ErrNilStream;
    StreamWrapper sw(stream);
    size_t done = 0;
    // The stream may take less than it is offered, so the rest is offered again: if 60 of 100
    // bytes are accepted, the next round starts at byte 60 with 40 left.
    while (done < bytes.size()) {
        IOResult r = sw.Write(std::span<const uint8_t>(bytes).subspan(done));
        if (!r.err.ok()) return r.err;
        // A write that reports no error but takes nothing would otherwise keep this loop running
        // forever.
        if (r.n == 0) return ErrShortWrite;
        done += r.n;
    }
    return OK();
}

}  // namespace

// The audio bridge keeps a reference to core, which works because core is declared before audio:
// it is built first and destroyed last.
componentImpl::componentImpl(std::unique_ptr<Processor> processor) : core(std::move(processor)), audio(core) {}
componentImpl::~componentImpl() = default;

void componentImpl::observe(std::string_view method, int64_t a, int64_t b, int64_t c, double f) {
    core.observe(method, a, b, c, f);
}

// IComponent.

Status componentImpl::Initialize() {
    observe("IComponent.initialize");
    {
        // Each initialize is answered by its own terminate: a terminate that
        // ran before arms the processor's Terminate again.
        std::lock_guard<std::mutex> lock(core.mu);
        core.terminated = false;
    }
    // The lock is already released here, so the processor's own Initialize runs outside core.mu.
    // If it fails, the cached bus configuration stays as it was.
    if (Status st = core.processor->Initialize(kInitialSampleRate, core.maxBlockSize); !st.ok()) return st;
    core.busConfig = core.processor->GetBuses();
    return OK();
}

// A processor without TerminatingProcessor has nothing to do and succeeds. Otherwise its Terminate
// succeeds at most once per initialize: repeated calls return ok without reaching it, while a
// failed one leaves the flag clear, so that the next call tries again.
Status componentImpl::Terminate() {
    observe("IComponent.terminate");
    auto* t = dynamic_cast<TerminatingProcessor*>(core.processor.get());
    if (t == nullptr) return OK();
    std::lock_guard<std::mutex> lock(core.mu);
    if (core.terminated) return OK();
    if (Status st = t->Terminate(); !st.ok()) return st;
    core.terminated = true;
    return OK();
}

void componentImpl::SetIOMode(int32_t mode) { observe("IComponent.setIoMode", mode); }

int32_t componentImpl::GetBusCount(int32_t type, int32_t dir) {
    observe("IComponent.getBusCount", type, dir);
    auto buses = core.buses();
    return buses ? buses->GetBusCount(type, dir) : 0;
}

Status componentImpl::GetBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* info) {
    observe("IComponent.getBusInfo", type, dir, index);
    auto buses = core.buses();
    std::optional<bus::Info> b;
    if (buses) b = buses->GetBusInfo(type, dir, index);
    // The bus lookup is judged before the output pointer, so an unknown bus is reported as not
    // found even when info is null.
    if (!b) return Errorf("{}: type {} direction {} index {}", bus::ErrBusNotFound, type, dir, index);
    if (info == nullptr) return ErrNilArgument;
    info->mediaType = int32(b->MediaType);
    info->direction = int32(b->Direction);
    info->channelCount = b->ChannelCount;
    CopyToString128(b->Name, info->name);
    info->busType = int32(b->BusType);
    info->flags = b->DefaultActive() ? kDefaultActive : 0;
    return OK();
}

// Works on the cached configuration only, unlike the bus queries, which fall back to GetBuses.
// Before anything has filled the cache, every activation is therefore refused as bus not found.
Status componentImpl::ActivateBus(int32_t type, int32_t dir, int32_t index, bool state) {
    // The three integer slots are taken by the bus address, so the state travels in the
    // floating-point one.
    observe("IComponent.activateBus", type, dir, index, state ? 1.0 : 0.0);
    if (!core.busConfig) return Errorf("{}: type {} direction {} index {}", bus::ErrBusNotFound, type, dir, index);
    return core.busConfig->SetBusActive(type, dir, index, state);
}

Status componentImpl::SetActive(bool state) {
    observe("IComponent.setActive", state ? 1 : 0);
    std::lock_guard<std::mutex> lock(core.mu);
    core.active = state;
    // ResetForDeactivate relies on the caller holding core.mu, which this method does until the
    // processor has answered.
    if (!state) audio.ResetForDeactivate();
    return core.processor->SetActive(state);
}

// Reads the whole stream before touching the processor, so a failed read changes nothing. The
// observer hears of the call only after that read, because the report carries the byte count.
Status componentImpl::SetState(IBStream* stream) {
    if (stream == nullptr) return ErrNilStream;
    Result<std::vector<uint8_t>> bytes = StreamWrapper(stream).ReadAll();
    if (!bytes.ok()) return Errorf("set component state: {}", bytes.error());

    auto* latency = dynamic_cast<LatencyChangeProcessor*>(core.processor.get());
    // Taken before the load, since the loaded state may change the latency and the old value is
    // needed for comparison below.
    const int32_t latencyBefore = latency != nullptr ? core.processor->GetLatencySamples() : 0;

    observe("IComponent.setState", int64_t(bytes->size()));
    Result<state::Manager> m = stateManager(*core.processor);
    if (!m.ok()) return Errorf("set component state: {}", m.error());
    MemoryReader r(*bytes);
    if (Status st = m->Load(r); !st.ok()) return Errorf("set component state: {}", st.error());

    // Reached only after a successful load; a failed one leaves the pending program selection
    // alone.
    if (core.programs) core.programs->clearPending();
    // The host is told only about a real difference: going from 0 to 64 samples notifies, staying
    // at 64 does not. The wrapper is null until buildComponentObject links it.
    if (latency != nullptr && core.processor->GetLatencySamples() != latencyBefore && wrapper != nullptr)
        notifyLatencyChanged(*wrapper);
    return OK();
}

// Saves into memory first, so a save that fails halfway sends no partial state to the host. A null
// stream is noticed only afterwards, in writeAll.
Status componentImpl::GetState(IBStream* stream) {
    observe("IComponent.getState");
    Result<state::Manager> m = stateManager(*core.processor);
    if (!m.ok()) return Errorf("get component state: {}", m.error());
    MemoryWriter w;
    if (Status st = m->Save(w); !st.ok()) return Errorf("get component state: {}", st.error());
    return writeAll(stream, w.bytes());
}

// IEditController.

Status componentImpl::SetComponentState(IBStream* stream) {
    observe("IEditController.setComponentState");
    // SetState reports to the observer too, so one successful host call shows up there twice,
    // under both names.
    return SetState(stream);
}

Status componentImpl::SetControllerState(IBStream* stream) {
    observe("IEditController.setState");
    auto* editor = dynamic_cast<EditorStateProvider*>(core.processor.get());
    // Without an editor state of its own, the controller shares the component's state.
    // GetControllerState decides by the same cast, and the two must agree, or a saved state would
    // be read back in the wrong format.
    if (editor == nullptr) return SetState(stream);
    if (stream == nullptr) return ErrNilStream;
    Result<std::vector<uint8_t>> bytes = StreamWrapper(stream).ReadAll();
    if (!bytes.ok()) return bytes.error();
    MemoryReader r(*bytes);
    return editor->LoadEditorState(r);
}

Status componentImpl::GetControllerState(IBStream* stream) {
    observe("IEditController.getState");
    auto* editor = dynamic_cast<EditorStateProvider*>(core.processor.get());
    if (editor == nullptr) return GetState(stream);
    MemoryWriter w;
    if (Status st = editor->SaveEditorState(w); !st.ok()) return st;
    return writeAll(stream, w.bytes());
}

int32_t componentImpl::GetParameterCount() {
    observe("IEditController.getParameterCount");
    auto params = core.processor->GetParameters();
    return params ? params->Count() : 0;
}

Status componentImpl::GetParameterInfo(int32_t index, ParameterInfo* info) {
    observe("IEditController.getParameterInfo", index);
    auto params = core.processor->GetParameters();
    // The index is a position in the registry, not a parameter id. A missing registry and an index
    // without a parameter end in the same not-found error.
    std::shared_ptr<param::Parameter> p = params ? params->GetByIndex(index) : nullptr;
    if (!p) return Errorf("{}: index {}", ErrParameterNotFound, index);
    if (info == nullptr) return ErrNilArgument;
    info->id = p->ID;
    CopyToString128(p->Name, info->title);
    CopyToString128(p->ShortName, info->shortTitle);
    CopyToString128(p->Unit, info->units);
    info->stepCount = p->StepCount;
    info->defaultNormalizedValue = p->DefaultValue;
    info->unitId = p->UnitID;
    info->flags = int32(p->Flags);
    return OK();
}

namespace {

// Gives null both for a missing registry and for an unknown id, so callers handle the two alike.
std::shared_ptr<param::Parameter> parameterOf(Processor& p, uint32_t id) {
    auto params = p.GetParameters();
    if (!params) return nullptr;
    return params->GetOK(id).first;
}

}  // namespace

bool componentImpl::HasParameter(uint32_t id) { return parameterOf(*core.processor, id) != nullptr; }

Status componentImpl::GetParamStringByValue(uint32_t id, double value, char16* string) {
    observe("IEditController.getParamStringByValue", id, 0, 0, value);
    auto p = parameterOf(*core.processor, id);
    if (!p) return Errorf("{}: {}", ErrParameterNotFound, id);
    // A null string is accepted: the call then only confirms that the parameter exists.
    if (string != nullptr) CopyToString128(p->FormatValue(value), string);
    return OK();
}

Status componentImpl::GetParamValueByString(uint32_t id, const char16* string, double* value) {
    observe("IEditController.getParamValueByString", id);
    // A null string is parsed as empty text, leaving the parameter to accept or reject it. On any
    // error the host's value is not written.
    const std::string text = string != nullptr ? FromString128(string) : std::string();
    auto p = parameterOf(*core.processor, id);
    if (!p) return Errorf("{}: {}", ErrParameterNotFound, id);
    Result<double> v = p->ParseValue(text);
    if (!v.ok()) return v.error();
    if (value == nullptr) return ErrNilArgument;
    *value = *v;
    return OK();
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double value) {
    observe("IEditController.normalizedParamToPlain", id, 0, 0, value);
    auto p = parameterOf(*core.processor, id);
    // An unknown id passes the value through unchanged, so 0.25 comes back as 0.25;
    // PlainParamToNormalized does the same. Neither has a way to report an error.
    return p ? p->Denormalize(value) : value;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
    observe("IEditController.plainParamToNormalized", id, 0, 0, plain);
    auto p = parameterOf(*core.processor, id);
    return p ? p->Normalize(plain) : plain;
}

double componentImpl::GetParamNormalized(uint32_t id) {
    auto params = core.processor->GetParameters();
    // Read before the report, because the observer is given the resulting value. Without a
    // registry the result is 0.
    const double v = params ? params->GetNormalized(id).first : 0.0;
    observe("IEditController.getParamNormalized", id, 0, 0, v);
    return v;
}

Status componentImpl::SetParamNormalized(uint32_t id, double value) {
    observe("IEditController.setParamNormalized", id, 0, 0, value);
    // The program parameter is handled before the registry lookup and bypasses the finite check
    // and clamp below, so selectFromController receives the host's raw value.
    if (core.programs && id == core.programs->list.ParameterID) return core.programs->selectFromController(value);
    auto p = parameterOf(*core.processor, id);
    if (!p) return Errorf("{}: {}", ErrParameterNotFound, id);
    // Must come before the clamp, which would let NaN through and turn infinity into 1. Such
    // values are ignored, yet the host still gets ok.
    if (!std::isfinite(value)) return OK();
    const double v = std::clamp(value, 0.0, 1.0);
    // The registry holds the clamped value before the processor hears of it: 1.3 is stored and
    // announced as 1.0, -0.2 as 0.0.
    p->SetNormalized(v);
    if (auto* c = dynamic_cast<ControllerParameterProcessor*>(core.processor.get())) c->ControllerParameterChanged(id, v);
    return OK();
}

bool componentImpl::CreateViewAllowed() {
    observe("IEditController.createView");
    return dynamic_cast<EditorProvider*>(core.processor.get()) != nullptr;
}

// IUnitInfo.

bool componentImpl::HasPrograms() const { return core.programs != nullptr; }

int32_t componentImpl::GetProgramListCount() const { return core.programs ? 1 : 0; }

tresult componentImpl::GetProgramListInfo(int32_t index, ProgramListInfo* info) {
    // The arguments are judged first: index 1 is invalid with or without programs, while index 0
    // without programs gives kResultFalse.
    if (index != 0 || info == nullptr) return kInvalidArgument;
    if (!core.programs) return kResultFalse;
    const FactoryProgramList& list = core.programs->list;
    std::memset(info, 0, sizeof *info);
    info->id = list.ID;
    CopyToString128(list.Name, info->name);
    info->programCount = int32(list.Names.size());
    return kResultOk;
}

tresult componentImpl::GetUnitInfo(int32_t index, UnitInfo* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    ProgramListInfo listInfo{};
    // The single root unit exists only to carry the program list, so without programs this passes
    // on kResultFalse. Success also proves core.programs non-null for the name copied below.
    if (tresult r = GetProgramListInfo(0, &listInfo); r != kResultOk) return r;
    std::memset(info, 0, sizeof *info);
    info->id = kRootUnitId;
    info->parentUnitId = kNoParentUnitId;
    CopyToString128(core.programs->list.Name, info->name);
    info->programListId = listInfo.id;
    return kResultOk;
}

tresult componentImpl::GetProgramName(int32_t listId, int32_t programIndex, char16* name) {
    if (name == nullptr) return kInvalidArgument;
    if (!core.programs) return kResultFalse;
    const FactoryProgramList& list = core.programs->list;
    // With three names, indices 0 to 2 are accepted, while -1 and 3 are refused.
    if (listId != list.ID || programIndex < 0 || size_t(programIndex) >= list.Names.size()) return kResultFalse;
    CopyToString128(list.Names[size_t(programIndex)], name);
    return kResultOk;
}

// IMidiMapping.

bool componentImpl::HasMidiMapping() const { return dynamic_cast<MIDIControllerMapper*>(core.processor.get()) != nullptr; }

// Each refusal leaves the host's id unwritten. The ranges are checked before the mapper is asked,
// so it sees only existing event inputs, channels 0 to 15 and controllers below kCountCtrlNumber.
tresult componentImpl::GetMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller, ParamID* id) {
    if (id == nullptr) return kInvalidArgument;
    auto* mapper = dynamic_cast<MIDIControllerMapper*>(core.processor.get());
    if (mapper == nullptr) return kResultFalse;
    auto buses = core.buses();
    // No bus configuration counts as no event inputs, which refuses every bus index; with one
    // input only index 0 passes.
    const int32_t eventInputs = buses ? buses->GetBusCount(kEvent, kInput) : 0;
    if (busIndex < 0 || busIndex >= eventInputs) return kResultFalse;
    if (channel < 0 || channel > 15) return kResultFalse;
    if (controller < 0 || controller >= kCountCtrlNumber) return kResultFalse;
    const MIDIAssignment a = mapper->MIDIControllerAssignment(busIndex, channel, controller);
    // An assignment to an id the registry does not know is treated as none, so the host is never
    // pointed at a parameter it cannot look up.
    if (!a.found || a.id == kNoParamId || !HasParameter(a.id)) return kResultFalse;
    *id = a.id;
    return kResultOk;
}

}  // namespace tessel::bridge
