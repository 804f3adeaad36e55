/*
 * Presents one plug-in instance to a VST3 host as a set of C-style function tables and forwards
 * the host's calls to its componentImpl. A call arrives with the address of a face, from which the
 * function recovers the componentObject; entry then finds the instance by id and runs a small
 * lambda on it, and result narrows a Status to a tresult. Calls whose answer does not depend on
 * the instance return a constant without a lookup. The faces share one interface query and one
 * reference count, and the release that brings the count to zero tears the instance down in
 * finalRelease. createComponent wires the tables to a new object, whose id must be in the registry
 * before forwarded calls can reach a component.
 */
#include "tessel/bridge/component_object.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "tessel/base/containment.h"
#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/bridge/host_transport.h"
#include "tessel/bridge/view_object.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

// The cast holds only because componentVtbl is the first member of componentObject, so the
// IComponent face and the object have the same address. A pointer to another face must go through
// fromFace or units.
componentObject* fromComponent(void* self) { return static_cast<componentObject*>(self); }

// Vtbl names the face that self points at, so each family of functions must pass the table type of
// its own face. The object is reached through the stored back pointer, not by offset arithmetic,
// so the faces can change places inside componentObject.
template <typename Vtbl>
componentObject* fromFace(void* self) {
    return static_cast<componentFace<Vtbl>*>(self)->object;
}

// Every failed Status becomes kResultFalse and its message is dropped. audio_process relies on
// this: an error reported by Process can never look like kInternalError.
tresult result(const Status& st) { return st.ok() ? kResultOk : kResultFalse; }

// Runs fn on the instance behind id under containment: an id that is not
// registered answers `unregistered`, a contained failure `failed`.
template <typename R, typename F>
R entry(uintptr_t id, std::string_view label, R unregistered, R failed, F&& fn) {
    return Contain(label, failed, [&]() -> R {
        // The lookup takes no lock. The wrapper stays valid for the call because the host holds a
        // reference while it calls, and only the final release unregisters the id.
        componentWrapper* w = lookupComponent(id);
        if (w == nullptr) return unregistered;
        return fn(*w->component, *w);
    });
}

// Shared by every face.
tresult component_queryInterface(componentObject* o, const char8* iid, void** obj) {
    // This test has to come before the store through obj. Clearing the output next, before iid is
    // examined, means that each later failure leaves the host with null and not a stale pointer.
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    void* face = nullptr;
    // These three ids give the object's own address whichever face was asked, so a host that
    // compares FUnknown pointers sees one identity for all faces.
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPluginBaseIID) || SameUID(iid, kIComponentIID)) {
        face = o;
    } else if (SameUID(iid, kIAudioProcessorIID)) {
        face = &o->audioProcessor;
    } else if (SameUID(iid, kIEditControllerIID)) {
        face = &o->editController;
    } else if (SameUID(iid, kIProcessContextRequirementsIID)) {
        face = &o->contextRequirements;
    } else if (SameUID(iid, kIUnitInfoIID)) {
        // The face exists in every object but is offered only when the component has programs. An
        // unregistered id or a contained failure counts as no, so the query ends in kNoInterface.
        if (entry(o->id, "component queryInterface", false, false,
                  [](componentImpl& c, componentWrapper&) { return c.HasPrograms(); }))
            face = &o->unitInfo;
    } else if (SameUID(iid, kIMidiMappingIID)) {
        if (entry(o->id, "component queryInterface", false, false,
                  [](componentImpl& c, componentWrapper&) { return c.HasMidiMapping(); }))
            face = &o->midiMapping;
    }
    if (face == nullptr) return kNoInterface;
    // The new reference goes on the shared count, whichever face is returned. Relaxed order is
    // enough, because the caller already holds a reference and the count cannot reach zero
    // meanwhile.
    o->refs.fetch_add(1, std::memory_order_relaxed);
    *obj = face;
    return kResultOk;
}

// Tears the instance down once the count is zero. Each step has its own containment, so a failure
// in Terminate, for example, still lets the handler be released and the object be deleted. The
// wrapper is held outside those steps so that its ownership survives from one to the next.
void finalRelease(componentObject* o) {
    std::unique_ptr<componentWrapper> w;
    // Unregistering comes first: from here on, a call that looks up this id gets the unregistered
    // answer, even one made while Terminate runs. If the id holds nothing, w stays null and only
    // the object is deleted.
    ContainVoid("component final release", [&] { w = unregisterComponent(o->id); });
    if (w) {
        // This runs whether or not the host has already called IComponent.terminate, so Terminate
        // can be called twice on one instance. An error is only logged, since a release has no way
        // to report it.
        ContainVoid("IComponent.terminate", [&] {
            if (Status st = w->component->Terminate(); !st.ok())
                std::fprintf(stderr, "tessel: terminate component on final release: %s\n", st.message().c_str());
        });
        ContainVoid("component final release", [&] { releaseComponentHandler(*w); });
    }
    delete o;
    // The explicit reset destroys the component inside containment. Left to the end of the
    // function, the destructor of w would run outside it.
    ContainVoid("component final release", [&] { w.reset(); });
}

// fetch_add returns the count before the addition, so one is added to report the new count: with 1
// stored, the call stores 2 and returns 2.
uint32 addRefObject(componentObject* o) { return o->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 releaseObject(componentObject* o) {
    // Release order publishes this thread's earlier writes, and acquire order lets the thread that
    // reaches zero see those of the others before it destroys the object. With a count of 2, two
    // releases get 1 and 0, and only the second calls finalRelease.
    const uint32 left = o->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) finalRelease(o);
    // left is a local copy, so it can still be returned after finalRelease has deleted o.
    return left;
}

// IComponent.

tresult c_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(fromComponent(self), iid, obj);
}
uint32 c_addRef(void* self) { return addRefObject(fromComponent(self)); }
uint32 c_release(void* self) { return releaseObject(fromComponent(self)); }

// A contained failure is a failed set-up: the host must not go on with the
// processor.
tresult component_initialize(void* self, FUnknown*) {
    // The host context passed as the second argument is not used or kept.
    return entry(fromComponent(self)->id, "IComponent.initialize", kResultFalse, kResultFalse,
                 [](componentImpl& c, componentWrapper&) { return result(c.Initialize()); });
}

// Ends the component's work but leaves the instance registered and the object allocated. Later
// calls still reach the component until the last reference goes.
tresult component_terminate(void* self) {
    return entry(fromComponent(self)->id, "IComponent.terminate", kResultFalse, kResultFalse,
                 [](componentImpl& c, componentWrapper&) { return result(c.Terminate()); });
}

// There is no separate controller class to name: the controller is the editController face of this
// same object, which the host gets through queryInterface.
tresult component_getControllerClassId(void*, char8*) { return kNotImplemented; }

// SetIOMode reports nothing, so the host sees a failure only for an unregistered id or a contained
// failure.
tresult component_setIoMode(void* self, IoMode mode) {
    return entry(fromComponent(self)->id, "IComponent.setIoMode", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) {
                     c.SetIOMode(mode);
                     return kResultOk;
                 });
}

int32 component_getBusCount(void* self, MediaType type, BusDirection dir) {
    // entry deduces R from both fallback values, so they must have the same type; int32{0} makes
    // them match the return type. An instance that cannot answer reports no buses.
    return entry(fromComponent(self)->id, "IComponent.getBusCount", int32{0}, int32{0},
                 [&](componentImpl& c, componentWrapper&) { return c.GetBusCount(type, dir); });
}

tresult component_getBusInfo(void* self, MediaType type, BusDirection dir, int32 index, BusInfo* info) {
    return entry(fromComponent(self)->id, "IComponent.getBusInfo", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetBusInfo(type, dir, index, info)); });
}

tresult component_getRoutingInfo(void*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult component_activateBus(void* self, MediaType type, BusDirection dir, int32 index, TBool state) {
    return entry(fromComponent(self)->id, "IComponent.activateBus", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) {
                     // TBool is an integer type, so any non-zero state counts as on; the
                     // comparison turns it into a real bool.
                     return result(c.ActivateBus(type, dir, index, state != 0));
                 });
}

tresult component_setActive(void* self, TBool state) {
    return entry(fromComponent(self)->id, "IComponent.setActive", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.SetActive(state != 0)); });
}

tresult component_setState(void* self, IBStream* stream) {
    return entry(fromComponent(self)->id, "IComponent.setState", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.SetState(stream)); });
}

tresult component_getState(void* self, IBStream* stream) {
    return entry(fromComponent(self)->id, "IComponent.getState", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetState(stream)); });
}

// IAudioProcessor.

using AP = IAudioProcessorVtbl;

tresult a_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(fromFace<AP>(self), iid, obj);
}
uint32 a_addRef(void* self) { return addRefObject(fromFace<AP>(self)); }
uint32 a_release(void* self) { return releaseObject(fromFace<AP>(self)); }

tresult audio_setBusArrangements(void* self, SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                 int32 numOuts) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.setBusArrangements", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) {
                     return result(c.audio.SetBusArrangements(inputs, numIns, outputs, numOuts));
                 });
}

tresult audio_getBusArrangement(void* self, BusDirection dir, int32 index, SpeakerArrangement* arr) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.getBusArrangement", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.audio.GetBusArrangement(dir, index, arr)); });
}

tresult audio_canProcessSampleSize(void* self, int32 size) {
    // CanProcessSampleSize already answers with a result code, so it is passed back without going
    // through result.
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.canProcessSampleSize", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return c.audio.CanProcessSampleSize(size); });
}

uint32 audio_getLatencySamples(void* self) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.getLatencySamples", uint32{0}, uint32{0},
                 [](componentImpl& c, componentWrapper&) { return c.audio.GetLatencySamples(); });
}

tresult audio_setupProcessing(void* self, ProcessSetup* setup) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.setupProcessing", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.audio.SetupProcessing(setup)); });
}

tresult audio_setProcessing(void* self, TBool state) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.setProcessing", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.audio.SetProcessing(state != 0)); });
}

// A contained failure leaves no half-written block: the host gets a silent
// one, as for a block that is not processed.
tresult audio_process(void* self, ProcessData* data) {
    // kInternalError marks the contained failure here only; Process itself
    // answers ok or false.
    const tresult r = entry(fromFace<AP>(self)->id, "IAudioProcessor.process", kResultFalse, kInternalError,
                            [&](componentImpl& c, componentWrapper&) { return result(c.audio.Process(data)); });
    // An ordinary refusal leaves here as kResultFalse, either from an unregistered id or from an
    // error that Process returned. Only a contained failure goes on to be silenced and reported as
    // ok.
    if (r != kInternalError) return r;
    // Process may have failed because data was null, so the pointer is tested before the outputs
    // are cleared.
    if (data != nullptr) SilenceOutputs(*data);
    return kResultOk;
}

uint32 audio_getTailSamples(void* self) {
    return entry(fromFace<AP>(self)->id, "IAudioProcessor.getTailSamples", uint32{0}, uint32{0},
                 [](componentImpl& c, componentWrapper&) { return c.audio.GetTailSamples(); });
}

// IEditController.

using EC = IEditControllerVtbl;

tresult e_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(fromFace<EC>(self), iid, obj);
}
uint32 e_addRef(void* self) { return addRefObject(fromFace<EC>(self)); }
uint32 e_release(void* self) { return releaseObject(fromFace<EC>(self)); }

// Both faces belong to one instance, and component_initialize and component_terminate do the real
// work. Forwarding these two as well would run Initialize and Terminate a second time for a host
// that sets up the component and the controller separately.
tresult controller_initialize(void*, FUnknown*) { return kResultOk; }
tresult controller_terminate(void*) { return kResultOk; }

// Three setters take a stream and each has its own target in the same componentImpl: this one
// calls SetComponentState, controller_setState calls SetControllerState, and component_setState
// calls SetState. Mixing them up would still compile.
tresult controller_setComponentState(void* self, IBStream* stream) {
    return entry(fromFace<EC>(self)->id, "IEditController.setComponentState", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.SetComponentState(stream)); });
}

tresult controller_setState(void* self, IBStream* stream) {
    return entry(fromFace<EC>(self)->id, "IEditController.setState", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.SetControllerState(stream)); });
}

tresult controller_getState(void* self, IBStream* stream) {
    return entry(fromFace<EC>(self)->id, "IEditController.getState", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetControllerState(stream)); });
}

int32 controller_getParameterCount(void* self) {
    return entry(fromFace<EC>(self)->id, "IEditController.getParameterCount", int32{0}, int32{0},
                 [](componentImpl& c, componentWrapper&) { return c.GetParameterCount(); });
}

tresult controller_getParameterInfo(void* self, int32 index, ParameterInfo* info) {
    return entry(fromFace<EC>(self)->id, "IEditController.getParameterInfo", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetParameterInfo(index, info)); });
}

tresult controller_getParamStringByValue(void* self, ParamID id, ParamValue value, char16* string) {
    return entry(fromFace<EC>(self)->id, "IEditController.getParamStringByValue", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetParamStringByValue(id, value, string)); });
}

tresult controller_getParamValueByString(void* self, ParamID id, char16* string, ParamValue* value) {
    return entry(fromFace<EC>(self)->id, "IEditController.getParamValueByString", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.GetParamValueByString(id, string, value)); });
}

ParamValue controller_normalizedParamToPlain(void* self, ParamID id, ParamValue value) {
    // The two fallbacks differ: an unregistered id returns the input unchanged, a contained
    // failure returns 0.0. For a value of 0.25 the host gets 0.25 in the first case and 0.0 in the
    // second.
    return entry(fromFace<EC>(self)->id, "IEditController.normalizedParamToPlain", value, 0.0,
                 [&](componentImpl& c, componentWrapper&) { return c.NormalizedParamToPlain(id, value); });
}

ParamValue controller_plainParamToNormalized(void* self, ParamID id, ParamValue plain) {
    return entry(fromFace<EC>(self)->id, "IEditController.plainParamToNormalized", plain, 0.0,
                 [&](componentImpl& c, componentWrapper&) { return c.PlainParamToNormalized(id, plain); });
}

ParamValue controller_getParamNormalized(void* self, ParamID id) {
    return entry(fromFace<EC>(self)->id, "IEditController.getParamNormalized", 0.0, 0.0,
                 [&](componentImpl& c, componentWrapper&) { return c.GetParamNormalized(id); });
}

tresult controller_setParamNormalized(void* self, ParamID id, ParamValue value) {
    return entry(fromFace<EC>(self)->id, "IEditController.setParamNormalized", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return result(c.SetParamNormalized(id, value)); });
}

tresult controller_setComponentHandler(void* self, IComponentHandler* handler) {
    return entry(fromFace<EC>(self)->id, "IEditController.setComponentHandler", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper& w) {
                     c.observe("IEditController.setComponentHandler", handler != nullptr ? 1 : 0);
                     // The handler is kept in the wrapper, not in the component, which is why
                     // finalRelease can release it after Terminate. A null handler is passed on
                     // too and also answers kResultOk.
                     setComponentHandler(w, handler);
                     return kResultOk;
                 });
}

IPlugView* controller_createView(void* self, FIDString name) {
    // Null is tested first because strcmp must not be given a null pointer. A view type other than
    // the editor's is turned away before the instance is looked up.
    if (name == nullptr || std::strcmp(name, kEditorViewType) != 0) return nullptr;
    // The casts are needed because entry deduces R from the fallbacks: a bare nullptr would make R
    // std::nullptr_t, to which the IPlugView pointer from the lambda cannot be converted.
    return entry(fromFace<EC>(self)->id, "IEditController.createView", static_cast<IPlugView*>(nullptr),
                 static_cast<IPlugView*>(nullptr), [&](componentImpl& c, componentWrapper& w) -> IPlugView* {
                     if (!c.CreateViewAllowed()) return nullptr;
                     // self is the address of the editController face, so the view receives a
                     // controller pointer and not the object's IComponent address.
                     return createView(w, static_cast<IEditController*>(self));
                 });
}

// IMidiMapping.

using MM = IMidiMappingVtbl;

tresult m_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(fromFace<MM>(self), iid, obj);
}
uint32 m_addRef(void* self) { return addRefObject(fromFace<MM>(self)); }
uint32 m_release(void* self) { return releaseObject(fromFace<MM>(self)); }

tresult midi_getMidiControllerAssignment(void* self, int32 busIndex, int16 channel, CtrlNumber controller, ParamID* id) {
    // The output pointer is checked before entry, so a null one answers kInvalidArgument even when
    // the id is no longer registered.
    if (id == nullptr) return kInvalidArgument;
    return entry(fromFace<MM>(self)->id, "IMidiMapping.getMidiControllerAssignment", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) {
                     return c.GetMidiControllerAssignment(busIndex, channel, controller, id);
                 });
}

// IUnitInfo.

unitInfoFace* units(void* self) { return static_cast<unitInfoFace*>(self); }

tresult u_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(units(self)->object, iid, obj);
}
uint32 u_addRef(void* self) { return addRefObject(units(self)->object); }
uint32 u_release(void* self) { return releaseObject(units(self)->object); }

int32 programs_getUnitCount(void*) { return 1; }

tresult programs_getUnitInfo(void* self, int32 index, UnitInfo* info) {
    // programs_getUnitCount reports exactly one unit, so index 0 is the only valid one.
    if (index != 0 || info == nullptr) return kInvalidArgument;
    return entry(units(self)->id, "IUnitInfo.getUnitInfo", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return c.GetUnitInfo(index, info); });
}

int32 programs_getProgramListCount(void* self) {
    return entry(units(self)->id, "IUnitInfo.getProgramListCount", int32{0}, int32{0},
                 [](componentImpl& c, componentWrapper&) { return c.GetProgramListCount(); });
}

tresult programs_getProgramListInfo(void* self, int32 index, ProgramListInfo* info) {
    // Only the list at index 0 can be described, although the count comes from the component. A
    // component with more lists would need this test widened.
    if (index != 0 || info == nullptr) return kInvalidArgument;
    return entry(units(self)->id, "IUnitInfo.getProgramListInfo", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return c.GetProgramListInfo(index, info); });
}

// Only name is checked here; listId and programIndex go to the component as the host sent them.
tresult programs_getProgramName(void* self, ProgramListID listId, int32 programIndex, char16* name) {
    if (name == nullptr) return kInvalidArgument;
    return entry(units(self)->id, "IUnitInfo.getProgramName", kResultFalse, kResultFalse,
                 [&](componentImpl& c, componentWrapper&) { return c.GetProgramName(listId, programIndex, name); });
}

// Programs carry no extra attributes and no pitch names, so this call and the next two answer
// kResultFalse for every list and program and leave their output buffers untouched.
tresult programs_getProgramInfo(void*, ProgramListID, int32, CString, char16*) { return kResultFalse; }
tresult programs_hasProgramPitchNames(void*, ProgramListID, int32) { return kResultFalse; }
tresult programs_getProgramPitchName(void*, ProgramListID, int32, int16, char16*) { return kResultFalse; }
UnitID programs_getSelectedUnit(void*) { return kRootUnitId; }
// Accepts the root unit and stores nothing, which agrees with programs_getSelectedUnit always
// answering the root. A second unit would need real selection state in both functions.
tresult programs_selectUnit(void*, UnitID unitId) { return unitId == kRootUnitId ? kResultOk : kInvalidArgument; }
tresult programs_getUnitByBus(void*, MediaType, BusDirection, int32, int32, UnitID*) { return kResultFalse; }
tresult programs_setUnitProgramData(void*, int32, int32, IBStream*) { return kNotImplemented; }

// IProcessContextRequirements: the same for every instance.

using PR = IProcessContextRequirementsVtbl;

tresult r_queryInterface(void* self, const char8* iid, void** obj) {
    return component_queryInterface(fromFace<PR>(self), iid, obj);
}
uint32 r_addRef(void* self) { return addRefObject(fromFace<PR>(self)); }
uint32 r_release(void* self) { return releaseObject(fromFace<PR>(self)); }

// The answer needs no instance, so there is no registry lookup and it does not depend on the id.
uint32 requirements_getProcessContextRequirements(void*) { return processContextRequirements(); }

}  // namespace

// Slots are filled by position, so the order must be that of IComponentVtbl. The compiler cannot
// catch every swap: component_setState and component_getState have the same signature and would
// change places silently.
const IComponentVtbl componentVtbl = {
    c_queryInterface,       c_addRef,           c_release,          component_initialize,
    component_terminate,    component_getControllerClassId,         component_setIoMode,
    component_getBusCount,  component_getBusInfo,                   component_getRoutingInfo,
    component_activateBus,  component_setActive, component_setState, component_getState,
};

// The first three slots must be this face's own versions. With c_addRef here, for instance, the
// address of the face would be taken for that of the whole object and the count would be read from
// the wrong memory.
const IAudioProcessorVtbl audioProcessorVtbl = {
    a_queryInterface,          a_addRef,
    a_release,                 audio_setBusArrangements,
    audio_getBusArrangement,   audio_canProcessSampleSize,
    audio_getLatencySamples,   audio_setupProcessing,
    audio_setProcessing,       audio_process,
    audio_getTailSamples,
};

const IEditControllerVtbl editControllerVtbl = {
    e_queryInterface,
    e_addRef,
    e_release,
    controller_initialize,
    controller_terminate,
    controller_setComponentState,
    controller_setState,
    controller_getState,
    controller_getParameterCount,
    controller_getParameterInfo,
    controller_getParamStringByValue,
    controller_getParamValueByString,
    controller_normalizedParamToPlain,
    controller_plainParamToNormalized,
    controller_getParamNormalized,
    controller_setParamNormalized,
    controller_setComponentHandler,
    controller_createView,
};

// createComponent installs this table in every object; component_queryInterface decides whether a
// host can get at it, by asking HasMidiMapping.
const IMidiMappingVtbl midiMappingVtbl = {
    m_queryInterface,
    m_addRef,
    m_release,
    midi_getMidiControllerAssignment,
};

const IUnitInfoVtbl programs_vtable = {
    u_queryInterface,
    u_addRef,
    u_release,
    programs_getUnitCount,
    programs_getUnitInfo,
    programs_getProgramListCount,
    programs_getProgramListInfo,
    programs_getProgramName,
    programs_getProgramInfo,
    programs_hasProgramPitchNames,
    programs_getProgramPitchName,
    programs_getSelectedUnit,
    programs_selectUnit,
    programs_getUnitByBus,
    programs_setUnitProgramData,
};

const IProcessContextRequirementsVtbl contextRequirementsVtbl = {
    r_queryInterface,
    r_addRef,
    r_release,
    requirements_getProcessContextRequirements,
};

// Builds the object but does not register the id or check it. The count of 1 belongs to the
// caller, who must pass it on or release it.
componentObject* createComponent(uintptr_t id) {
    // The nothrow form turns a failed allocation into null instead of an exception. The pointers
    // and the id have no initial values, so a field added to componentObject must also be set
    // below.
    auto* o = new (std::nothrow) componentObject;
    if (o == nullptr) return nullptr;
    o->componentVtbl = &componentVtbl;
    // Each face points back at o, so the object must stay at this address; a copy of it would have
    // faces that lead to the original.
    o->audioProcessor = {&audioProcessorVtbl, o};
    o->editController = {&editControllerVtbl, o};
    o->midiMapping = {&midiMappingVtbl, o};
    o->unitInfo = {&programs_vtable, o, id};
    o->contextRequirements = {&contextRequirementsVtbl, o};
    // Relaxed order is enough because no other thread can know the object yet.
    o->refs.store(1, std::memory_order_relaxed);
    o->id = id;
    return o;
}

uintptr_t componentIdOf(const IComponent* component) {
    // The cast is valid only for a pointer to the object's own IComponent face, which shares its
    // address. Null gives 0, an id the registry never hands out and for which lookupComponent
    // returns null.
    return component != nullptr ? reinterpret_cast<const componentObject*>(component)->id : 0;
}

}  // namespace tessel::bridge
