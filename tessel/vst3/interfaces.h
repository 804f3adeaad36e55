/*
 * Spells out the VST 3 binary interface as plain structs of function pointers, so a host and a
 * plug-in can call each other without sharing C++ classes. A call loads the table pointer from the
 * start of the object, picks a slot by its fixed position and passes the same object pointer back
 * as the first argument. Data travels through the records from records.h, while further interfaces
 * are reached by queryInterface or handed over as arguments. Reference counting through the first
 * three slots governs lifetimes. The assertions at the end pin slot positions, so reordering a
 * table stops the build.
 */
#pragma once

// Interfaces as C-compatible objects: the first member points to the
// function table, and each table lists every slot, inherited ones first,
// in the order the host calls them. Every method takes the interface
// pointer it was called through as `self`.

#include <cstddef>

#include "tessel/vst3/records.h"
#include "tessel/vst3/types.h"

namespace tessel::vst3 {

// Forward declarations are enough because the tables only pass these types as pointers. Several
// tables mention an interface whose own table comes further down, such as IBStream in
// IComponentVtbl.
struct FUnknown;
struct IBStream;
struct IPlugView;
struct IPlugFrame;
struct IComponentHandler;
struct IParamValueQueue;
struct IEventHandler;
struct ITimerHandler;
struct IConnectionPoint;
// Only a pointer type here, with no table to call through. Code that receives one can still use
// the QueryInterface, AddRef and Release helpers, which need nothing beyond the common first three
// slots.
struct IMessage;

using QueryInterfaceFn = tresult (*)(void* self, const char8* iid, void** obj);
using AddRefFn = uint32 (*)(void* self);
using ReleaseFn = uint32 (*)(void* self);

// The prefix shared by the tables below. Because these three slots sit at bytes 0, 8 and 16
// everywhere, an interface pointer can be treated as an FUnknown to query it or count references.
struct FUnknownVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
};
// Only the header of an object. An implementation puts this pointer first and its own data behind
// it, so sizeof of an interface struct says nothing about how much memory the object takes.
struct FUnknown {
    const FUnknownVtbl* vtbl;
};

// IComponentVtbl and IEditControllerVtbl begin with these same five slots, so a pointer to either
// can also be handed out as an IPluginBase. A change here must be repeated in both.
struct IPluginBaseVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // The context comes as a bare FUnknown. The plug-in has to ask it through queryInterface for
    // what it wants, for example IHostApplication, and must cope with a refusal.
    tresult (*initialize)(void* self, FUnknown* context);
    tresult (*terminate)(void* self);
};
struct IPluginBase {
    const IPluginBaseVtbl* vtbl;
};

// The host walks the classes by index from 0 to countClasses minus 1, reads each cid from the
// class record and passes the chosen one to createInstance.
struct IPluginFactoryVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
    int32 (*countClasses)(void* self);
    tresult (*getClassInfo)(void* self, int32 index, PClassInfo* info);
    // Both identifiers are 16 raw bytes despite the string type. A zero byte may occur anywhere in
    // them and no terminator follows, so compare them with memcmp over 16 bytes and never with
    // strcmp. On success the object written to obj carries a reference that the caller must
    // release.
    tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
};
struct IPluginFactory {
    const IPluginFactoryVtbl* vtbl;
};

// IPluginFactory's seven slots, then the richer class descriptions and the
// host's context.
struct IPluginFactory2Vtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
    int32 (*countClasses)(void* self);
    tresult (*getClassInfo)(void* self, int32 index, PClassInfo* info);
    tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
    // Takes the same index as getClassInfo, so the two must describe the same class for a given
    // index.
    tresult (*getClassInfo2)(void* self, int32 index, PClassInfo2* info);
};
struct IPluginFactory2 {
    const IPluginFactory2Vtbl* vtbl;
};

// Starts with the eight slots of IPluginFactory2Vtbl in the same order. One object with this table
// can therefore answer queries for all three factory interfaces with the same pointer.
struct IPluginFactory3Vtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*getFactoryInfo)(void* self, PFactoryInfo* info);
    int32 (*countClasses)(void* self);
    tresult (*getClassInfo)(void* self, int32 index, PClassInfo* info);
    tresult (*createInstance)(void* self, FIDString cid, FIDString iid, void** obj);
    tresult (*getClassInfo2)(void* self, int32 index, PClassInfo2* info);
    // The wide record differs in size from PClassInfo2, 696 bytes against 440, so the two calls
    // can't share a buffer type.
    tresult (*getClassInfoUnicode)(void* self, int32 index, PClassInfoW* info);
    // Reaches the factory as a whole, unlike initialize, which gives a context to a single
    // instance.
    tresult (*setHostContext)(void* self, FUnknown* context);
};
struct IPluginFactory3 {
    const IPluginFactory3Vtbl* vtbl;
};

// The processing half's general side: buses, activation and saved state. The audio calls live in
// IAudioProcessor, which is a separate interface and not a continuation of this table.
struct IComponentVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*initialize)(void* self, FUnknown* context);
    tresult (*terminate)(void* self);
    // classId is a caller's buffer of 16 bytes to be filled in. The host passes the result to the
    // factory's createInstance to obtain the matching controller, so it must equal the cid that
    // the factory lists for that class.
    tresult (*getControllerClassId)(void* self, char8* classId);
    tresult (*setIoMode)(void* self, IoMode mode);
    // Counts the buses for one pair of media type and direction, and so sets the index range for
    // getBusInfo and activateBus with that same pair. The count is returned directly, which leaves
    // no room for an error code.
    int32 (*getBusCount)(void* self, MediaType type, BusDirection dir);
    tresult (*getBusInfo)(void* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    // inInfo is read and outInfo is written, although the types mark neither as const.
    tresult (*getRoutingInfo)(void* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    tresult (*activateBus)(void* self, MediaType type, BusDirection dir, int32 index, TBool state);
    tresult (*setActive)(void* self, TBool state);
    // Must read back exactly what getState wrote, in the same order. The host also hands the
    // component's saved bytes to the controller's setComponentState, so a change of format touches
    // both classes.
    tresult (*setState)(void* self, IBStream* state);
    tresult (*getState)(void* self, IBStream* state);
};
struct IComponent {
    const IComponentVtbl* vtbl;
};

// Begins afresh after the three common slots: slot 3 is setBusArrangements here but initialize in
// IComponentVtbl. An object that offers both needs two table pointers at different addresses, and
// a method called through the second gets that address as self, so it must step back to the start
// of the object before using its data.
struct IAudioProcessorVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // Two arrays with separate lengths, numIns and numOuts. Either count may be 0, and then its
    // array must not be read.
    tresult (*setBusArrangements)(void* self, SpeakerArrangement* inputs, int32 numIns,
                                  SpeakerArrangement* outputs, int32 numOuts);
    tresult (*getBusArrangement)(void* self, BusDirection dir, int32 index, SpeakerArrangement* arr);
    // Takes the same codes as symbolicSampleSize in ProcessSetup and ProcessData, and is asked
    // before one of them is put to use there.
    tresult (*canProcessSampleSize)(void* self, int32 symbolicSampleSize);
    uint32 (*getLatencySamples)(void* self);
    // Comes while the component is inactive and ahead of setActive with a true state, so buffers
    // that depend on the block size or sample rate can be allocated by then and not inside
    // process.
    tresult (*setupProcessing)(void* self, ProcessSetup* setup);
    tresult (*setProcessing)(void* self, TBool state);
    // Runs on the audio thread, so it must not block or allocate. The record and the buffers it
    // points to belong to the host and hold only for the length of the call.
    tresult (*process)(void* self, ProcessData* data);
    uint32 (*getTailSamples)(void* self);
};
struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

// The editing half: parameters, their text and the view. Its first five slots match
// IPluginBaseVtbl.
struct IEditControllerVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*initialize)(void* self, FUnknown* context);
    tresult (*terminate)(void* self);
    // Receives the state that the component's getState wrote, so that the controller can bring its
    // parameter values into line. The setState and getState slots that follow carry the
    // controller's own data instead.
    tresult (*setComponentState)(void* self, IBStream* state);
    tresult (*setState)(void* self, IBStream* state);
    tresult (*getState)(void* self, IBStream* state);
    int32 (*getParameterCount)(void* self);
    // paramIndex is a position from 0 to getParameterCount minus 1. The calls that follow take the
    // ParamID found in the record, and the two numbers need not agree.
    tresult (*getParameterInfo)(void* self, int32 paramIndex, ParameterInfo* info);
    // No length is passed for string. By the standard it is a String128, so at most 128 char16
    // units, the terminator included, may be written.
    tresult (*getParamStringByValue)(void* self, ParamID id, ParamValue valueNormalized, char16* string);
    tresult (*getParamValueByString)(void* self, ParamID id, char16* string, ParamValue* valueNormalized);
    // Returns the number itself, so an unknown id can't be reported. Together with
    // plainParamToNormalized it should round-trip: normalized values run from 0 to 1, plain ones
    // are in the parameter's own unit.
    ParamValue (*normalizedParamToPlain)(void* self, ParamID id, ParamValue valueNormalized);
    ParamValue (*plainParamToNormalized)(void* self, ParamID id, ParamValue plainValue);
    ParamValue (*getParamNormalized)(void* self, ParamID id);
    // The host's way to tell the controller about a value. The implementation must not answer with
    // performEdit, or the change would go back to where it came from.
    tresult (*setParamNormalized)(void* self, ParamID id, ParamValue value);
    // Supplies the object through which user edits are reported. A controller that keeps the
    // pointer needs a reference of its own and must release the earlier one when it is replaced.
    tresult (*setComponentHandler)(void* self, IComponentHandler* handler);
    // Hands back the view directly, with null for a name it has no view for. The caller owns the
    // returned reference.
    IPlugView* (*createView)(void* self, FIDString name);
};
struct IEditController {
    const IEditControllerVtbl* vtbl;
};

struct IMidiMappingVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // The result code says whether a mapping exists. Only on success may the caller read id.
    tresult (*getMidiControllerAssignment)(void* self, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
    const IMidiMappingVtbl* vtbl;
};

// Units and program lists are each found in two ways: by index when enumerating, and afterwards by
// the ID from the record. Passing a listIndex where a listId is expected compiles without
// complaint, since both are integers.
struct IUnitInfoVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    int32 (*getUnitCount)(void* self);
    tresult (*getUnitInfo)(void* self, int32 unitIndex, UnitInfo* info);
    int32 (*getProgramListCount)(void* self);
    tresult (*getProgramListInfo)(void* self, int32 listIndex, ProgramListInfo* info);
    // programIndex runs from 0 to programCount minus 1 of that list's ProgramListInfo. The name
    // buffer has no length argument and follows the String128 limit of 128 units.
    tresult (*getProgramName)(void* self, ProgramListID listId, int32 programIndex, char16* name);
    tresult (*getProgramInfo)(void* self, ProgramListID listId, int32 programIndex, CString attributeId,
                              char16* attributeValue);
    tresult (*hasProgramPitchNames)(void* self, ProgramListID listId, int32 programIndex);
    tresult (*getProgramPitchName)(void* self, ProgramListID listId, int32 programIndex, int16 midiPitch,
                                   char16* name);
    UnitID (*getSelectedUnit)(void* self);
    tresult (*selectUnit)(void* self, UnitID unitId);
    tresult (*getUnitByBus)(void* self, MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                            UnitID* unitId);
    // One integer stands for either a program list or a unit, so the receiver has to work out
    // which of the two it was given.
    tresult (*setUnitProgramData)(void* self, int32 listOrUnitId, int32 programIndex, IBStream* data);
};
struct IUnitInfo {
    const IUnitInfoVtbl* vtbl;
};

// Links component and controller, which may talk only through messages since they need not share
// memory. connect is called on both sides, each time with the other side or a host proxy as the
// argument.
struct IConnectionPointVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*connect)(void* self, IConnectionPoint* other);
    tresult (*disconnect)(void* self, IConnectionPoint* other);
    tresult (*notify)(void* self, IMessage* message);
};
struct IConnectionPoint {
    const IConnectionPointVtbl* vtbl;
};

struct IProcessContextRequirementsVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // Returns a set of bit flags, not a tresult, so a result code returned here would be read as
    // requested fields.
    uint32 (*getProcessContextRequirements)(void* self);
};
struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

// The editor window. The host first checks the platform type, then embeds the view with attached,
// and ends that with removed before it lets the view go.
struct IPlugViewVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*isPlatformTypeSupported)(void* self, FIDString type);
    // What parent points to depends on type, because each platform has its own kind of window
    // handle. Check the type before casting parent.
    tresult (*attached)(void* self, void* parent, FIDString type);
    tresult (*removed)(void* self);
    tresult (*onWheel)(void* self, float distance);
    tresult (*onKeyDown)(void* self, char16 key, int16 keyCode, int16 modifiers);
    tresult (*onKeyUp)(void* self, char16 key, int16 keyCode, int16 modifiers);
    tresult (*getSize)(void* self, ViewRect* size);
    // The host's notice that the view now has this size, whereas getSize asks the view for its
    // size.
    tresult (*onSize)(void* self, ViewRect* newSize);
    tresult (*onFocus)(void* self, TBool state);
    // Gives the view the object it needs for resizeView. The host may pass null to take the frame
    // away, so test it before each use.
    tresult (*setFrame)(void* self, IPlugFrame* frame);
    tresult (*canResize)(void* self);
    // rect is both input and output: the view adjusts the proposed rectangle to one that it can
    // accept.
    tresult (*checkSizeConstraint)(void* self, ViewRect* rect);
};
struct IPlugView {
    const IPlugViewVtbl* vtbl;
};

// An optional companion of the view, reached by queryInterface on it. Views that don't offer it
// simply refuse the query.
struct IPlugViewContentScaleSupportVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*setContentScaleFactor)(void* self, ScaleFactor factor);
};
struct IPlugViewContentScaleSupport {
    const IPlugViewContentScaleSupportVtbl* vtbl;
};

// Implemented by the host. A view that wants another size asks here and names itself, and the host
// may reply with onSize before resizeView returns, so the view must tolerate re-entry.
struct IPlugFrameVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*resizeView)(void* self, IPlugView* view, ViewRect* newSize);
};
struct IPlugFrame {
    const IPlugFrameVtbl* vtbl;
};

// Implemented by the host and called by the controller. A gesture is one beginEdit, then
// performEdit for each new value, then one endEdit for the same id. Without the closing call the
// host would take the parameter as still being held.
struct IComponentHandlerVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*beginEdit)(void* self, ParamID id);
    tresult (*performEdit)(void* self, ParamID id, ParamValue valueNormalized);
    tresult (*endEdit)(void* self, ParamID id);
    // The flags are bits, so several kinds of change can be reported in one call.
    tresult (*restartComponent)(void* self, int32 flags);
};
struct IComponentHandler {
    const IComponentHandlerVtbl* vtbl;
};

// Not an extension of IComponentHandler despite the number: slot 3 is setDirty here and beginEdit
// there. Both tables have seven slots, so the size can't reveal a wrong cast. Get this interface
// through queryInterface only.
struct IComponentHandler2Vtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*setDirty)(void* self, TBool state);
    tresult (*requestOpenEditor)(void* self, FIDString name);
    tresult (*startGroupEdit)(void* self);
    tresult (*finishGroupEdit)(void* self);
};
struct IComponentHandler2 {
    const IComponentHandler2Vtbl* vtbl;
};

// Holds one queue per changed parameter for a block. The returned queues are borrowed from this
// object, so the caller must not release them.
struct IParameterChangesVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    int32 (*getParameterCount)(void* self);
    IParamValueQueue* (*getParameterData)(void* self, int32 index);
    // id is passed by address and only read, while index receives the position of the queue. The
    // result may be null, so check it before adding points.
    IParamValueQueue* (*addParameterData)(void* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
    const IParameterChangesVtbl* vtbl;
};

// The changes of one parameter within a block, with points in rising order of sampleOffset.
// Offsets count from the start of the block, and values are normalized.
struct IParamValueQueueVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    ParamID (*getParameterId)(void* self);
    int32 (*getPointCount)(void* self);
    tresult (*getPoint)(void* self, int32 index, int32* sampleOffset, ParamValue* value);
    tresult (*addPoint)(void* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
    const IParamValueQueueVtbl* vtbl;
};

// getEvent fills a 48-byte Event supplied by the caller, for indexes from 0 to getEventCount minus
// 1. Check the result code before reading the record.
struct IEventListVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    int32 (*getEventCount)(void* self);
    tresult (*getEvent)(void* self, int32 index, Event* e);
    tresult (*addEvent)(void* self, Event* e);
};
struct IEventList {
    const IEventListVtbl* vtbl;
};

// The three out-pointers may be null.
struct IBStreamVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // A read may deliver fewer bytes than asked, so a caller that needs to know passes
    // numBytesRead and compares it with numBytes.
    tresult (*read)(void* self, void* buffer, int32 numBytes, int32* numBytesRead);
    tresult (*write)(void* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    // The meaning of pos depends on mode, which chooses between the start, the current position
    // and the end of the stream.
    tresult (*seek)(void* self, int64 pos, int32 mode, int64* result);
    tresult (*tell)(void* self, int64* pos);
};
struct IBStream {
    const IBStreamVtbl* vtbl;
};

struct IHostApplicationVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    // Writes into a String128 buffer of the caller, 256 bytes in all.
    tresult (*getName)(void* self, char16* name);
    // Takes the same kind of 16-byte identifiers as the factory's call, but cid and iid are not
    // const here. A caller with constant identifiers has to cast or copy them.
    tresult (*createInstance)(void* self, char8* cid, char8* iid, void** obj);
};
struct IHostApplication {
    const IHostApplicationVtbl* vtbl;
};

// Linux run loop (host side) and the handlers the plug-in gives it.
struct IRunLoopVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    tresult (*registerEventHandler)(void* self, IEventHandler* handler, FileDescriptor fd);
    // Only the handler identifies the registration, so the pointer must be the very one that was
    // registered. Unregister before destroying the handler, or the loop would call into freed
    // memory.
    tresult (*unregisterEventHandler)(void* self, IEventHandler* handler);
    tresult (*registerTimer)(void* self, ITimerHandler* handler, TimerInterval milliseconds);
    tresult (*unregisterTimer)(void* self, ITimerHandler* handler);
};
struct IRunLoop {
    const IRunLoopVtbl* vtbl;
};

// onTimer says nothing about which timer fired. A handler registered for two intervals can't tell
// them apart, so use one handler per timer where that matters.
struct ITimerHandlerVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    void (*onTimer)(void* self);
};
struct ITimerHandler {
    const ITimerHandlerVtbl* vtbl;
};

// The descriptor is passed along, so one handler can serve several of them and decide by fd.
struct IEventHandlerVtbl {
    QueryInterfaceFn queryInterface;
    AddRefFn addRef;
    ReleaseFn release;
    void (*onFDIsSet)(void* self, FileDescriptor fd);
};
struct IEventHandler {
    const IEventHandlerVtbl* vtbl;
};

// Calls slot 0-2 of any interface: every table starts with the same three.
inline tresult QueryInterface(void* obj, const UID& iid, void** out) {
    // obj must be a non-null interface pointer, that is, the address where a table pointer is
    // stored. The cast through void* makes no adjustment, so a pointer to some enclosing object
    // with another member first would read the wrong bytes as a table.
    auto* unknown = static_cast<FUnknown*>(obj);
    // The identifier goes over as raw bytes. On success out holds a new reference that the caller
    // must hand to Release.
    return unknown->vtbl->queryInterface(obj, reinterpret_cast<const char8*>(iid.data()), out);
}
// The returned count is good for diagnostics only, since another thread may change it at once.
inline uint32 AddRef(void* obj) { return static_cast<FUnknown*>(obj)->vtbl->addRef(obj); }
// obj may be destroyed by this call, so don't touch it afterwards unless another reference is
// held.
inline uint32 Release(void* obj) { return static_cast<FUnknown*>(obj)->vtbl->release(obj); }

// Every interface object starts with one table pointer; tables hold the
// listed slots, 8 bytes each.
#define TESSEL_VST3_SLOT(T, m, n) static_assert(offsetof(T, m) == 8 * (n), #T "::" #m " slot")
// T##Vtbl pairs an interface with its table by name, so both must follow that pattern. The size
// check catches an added or dropped slot and the slot checks catch a swap, but neither looks at
// signatures. The factor 8 ties the header to 64-bit targets. The last assertion has no semicolon
// because the place of use supplies it.
#define TESSEL_VST3_TABLE(T, n)                                      \
    static_assert(sizeof(T) == sizeof(void*), #T " object header");  \
    static_assert(sizeof(T##Vtbl) == 8 * (n), #T " slot count");     \
    TESSEL_VST3_SLOT(T##Vtbl, queryInterface, 0);                    \
    TESSEL_VST3_SLOT(T##Vtbl, addRef, 1);                            \
    TESSEL_VST3_SLOT(T##Vtbl, release, 2)

TESSEL_VST3_TABLE(FUnknown, 3);

// Worked out for this table: terminate is slot 4, so it must lie at byte 32, and five slots make
// 40 bytes.
TESSEL_VST3_TABLE(IPluginBase, 5);
TESSEL_VST3_SLOT(IPluginBaseVtbl, initialize, 3);
TESSEL_VST3_SLOT(IPluginBaseVtbl, terminate, 4);

TESSEL_VST3_TABLE(IPluginFactory, 7);
TESSEL_VST3_SLOT(IPluginFactoryVtbl, getFactoryInfo, 3);
TESSEL_VST3_SLOT(IPluginFactoryVtbl, countClasses, 4);
TESSEL_VST3_SLOT(IPluginFactoryVtbl, getClassInfo, 5);
TESSEL_VST3_SLOT(IPluginFactoryVtbl, createInstance, 6);

// Slots 3 to 6 repeat the numbers of IPluginFactory. Keep them equal, since a host may call this
// table through the older interface.
TESSEL_VST3_TABLE(IPluginFactory2, 8);
TESSEL_VST3_SLOT(IPluginFactory2Vtbl, getFactoryInfo, 3);
TESSEL_VST3_SLOT(IPluginFactory2Vtbl, countClasses, 4);
TESSEL_VST3_SLOT(IPluginFactory2Vtbl, getClassInfo, 5);
TESSEL_VST3_SLOT(IPluginFactory2Vtbl, createInstance, 6);
TESSEL_VST3_SLOT(IPluginFactory2Vtbl, getClassInfo2, 7);

TESSEL_VST3_TABLE(IPluginFactory3, 10);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, getFactoryInfo, 3);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, countClasses, 4);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, getClassInfo, 5);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, createInstance, 6);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, getClassInfo2, 7);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, getClassInfoUnicode, 8);
TESSEL_VST3_SLOT(IPluginFactory3Vtbl, setHostContext, 9);

TESSEL_VST3_TABLE(IComponent, 14);
TESSEL_VST3_SLOT(IComponentVtbl, initialize, 3);
TESSEL_VST3_SLOT(IComponentVtbl, terminate, 4);
TESSEL_VST3_SLOT(IComponentVtbl, getControllerClassId, 5);
TESSEL_VST3_SLOT(IComponentVtbl, setIoMode, 6);
TESSEL_VST3_SLOT(IComponentVtbl, getBusCount, 7);
TESSEL_VST3_SLOT(IComponentVtbl, getBusInfo, 8);
TESSEL_VST3_SLOT(IComponentVtbl, getRoutingInfo, 9);
TESSEL_VST3_SLOT(IComponentVtbl, activateBus, 10);
TESSEL_VST3_SLOT(IComponentVtbl, setActive, 11);
TESSEL_VST3_SLOT(IComponentVtbl, setState, 12);
TESSEL_VST3_SLOT(IComponentVtbl, getState, 13);

TESSEL_VST3_TABLE(IAudioProcessor, 11);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, setBusArrangements, 3);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, getBusArrangement, 4);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, canProcessSampleSize, 5);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, getLatencySamples, 6);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, setupProcessing, 7);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, setProcessing, 8);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, process, 9);
TESSEL_VST3_SLOT(IAudioProcessorVtbl, getTailSamples, 10);

// setComponentState, setState and getState have the same signature, so swapping two of them would
// compile and fail only at run time. These offsets, 40, 48 and 56, are what catches it.
TESSEL_VST3_TABLE(IEditController, 18);
TESSEL_VST3_SLOT(IEditControllerVtbl, initialize, 3);
TESSEL_VST3_SLOT(IEditControllerVtbl, terminate, 4);
TESSEL_VST3_SLOT(IEditControllerVtbl, setComponentState, 5);
TESSEL_VST3_SLOT(IEditControllerVtbl, setState, 6);
TESSEL_VST3_SLOT(IEditControllerVtbl, getState, 7);
TESSEL_VST3_SLOT(IEditControllerVtbl, getParameterCount, 8);
TESSEL_VST3_SLOT(IEditControllerVtbl, getParameterInfo, 9);
TESSEL_VST3_SLOT(IEditControllerVtbl, getParamStringByValue, 10);
TESSEL_VST3_SLOT(IEditControllerVtbl, getParamValueByString, 11);
TESSEL_VST3_SLOT(IEditControllerVtbl, normalizedParamToPlain, 12);
TESSEL_VST3_SLOT(IEditControllerVtbl, plainParamToNormalized, 13);
TESSEL_VST3_SLOT(IEditControllerVtbl, getParamNormalized, 14);
TESSEL_VST3_SLOT(IEditControllerVtbl, setParamNormalized, 15);
TESSEL_VST3_SLOT(IEditControllerVtbl, setComponentHandler, 16);
TESSEL_VST3_SLOT(IEditControllerVtbl, createView, 17);

TESSEL_VST3_TABLE(IMidiMapping, 4);
TESSEL_VST3_SLOT(IMidiMappingVtbl, getMidiControllerAssignment, 3);

TESSEL_VST3_TABLE(IUnitInfo, 15);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getUnitCount, 3);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getUnitInfo, 4);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getProgramListCount, 5);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getProgramListInfo, 6);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getProgramName, 7);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getProgramInfo, 8);
TESSEL_VST3_SLOT(IUnitInfoVtbl, hasProgramPitchNames, 9);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getProgramPitchName, 10);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getSelectedUnit, 11);
TESSEL_VST3_SLOT(IUnitInfoVtbl, selectUnit, 12);
TESSEL_VST3_SLOT(IUnitInfoVtbl, getUnitByBus, 13);
TESSEL_VST3_SLOT(IUnitInfoVtbl, setUnitProgramData, 14);

TESSEL_VST3_TABLE(IConnectionPoint, 6);
TESSEL_VST3_SLOT(IConnectionPointVtbl, connect, 3);
TESSEL_VST3_SLOT(IConnectionPointVtbl, disconnect, 4);
TESSEL_VST3_SLOT(IConnectionPointVtbl, notify, 5);

TESSEL_VST3_TABLE(IProcessContextRequirements, 4);
TESSEL_VST3_SLOT(IProcessContextRequirementsVtbl, getProcessContextRequirements, 3);

// onKeyDown and onKeyUp share a signature, as do getSize, onSize and checkSizeConstraint, so here
// too the order is guarded by position alone.
TESSEL_VST3_TABLE(IPlugView, 15);
TESSEL_VST3_SLOT(IPlugViewVtbl, isPlatformTypeSupported, 3);
TESSEL_VST3_SLOT(IPlugViewVtbl, attached, 4);
TESSEL_VST3_SLOT(IPlugViewVtbl, removed, 5);
TESSEL_VST3_SLOT(IPlugViewVtbl, onWheel, 6);
TESSEL_VST3_SLOT(IPlugViewVtbl, onKeyDown, 7);
TESSEL_VST3_SLOT(IPlugViewVtbl, onKeyUp, 8);
TESSEL_VST3_SLOT(IPlugViewVtbl, getSize, 9);
TESSEL_VST3_SLOT(IPlugViewVtbl, onSize, 10);
TESSEL_VST3_SLOT(IPlugViewVtbl, onFocus, 11);
TESSEL_VST3_SLOT(IPlugViewVtbl, setFrame, 12);
TESSEL_VST3_SLOT(IPlugViewVtbl, canResize, 13);
TESSEL_VST3_SLOT(IPlugViewVtbl, checkSizeConstraint, 14);

TESSEL_VST3_TABLE(IPlugViewContentScaleSupport, 4);
TESSEL_VST3_SLOT(IPlugViewContentScaleSupportVtbl, setContentScaleFactor, 3);

TESSEL_VST3_TABLE(IPlugFrame, 4);
TESSEL_VST3_SLOT(IPlugFrameVtbl, resizeView, 3);

TESSEL_VST3_TABLE(IComponentHandler, 7);
TESSEL_VST3_SLOT(IComponentHandlerVtbl, beginEdit, 3);
TESSEL_VST3_SLOT(IComponentHandlerVtbl, performEdit, 4);
TESSEL_VST3_SLOT(IComponentHandlerVtbl, endEdit, 5);
TESSEL_VST3_SLOT(IComponentHandlerVtbl, restartComponent, 6);

TESSEL_VST3_TABLE(IComponentHandler2, 7);
TESSEL_VST3_SLOT(IComponentHandler2Vtbl, setDirty, 3);
TESSEL_VST3_SLOT(IComponentHandler2Vtbl, requestOpenEditor, 4);
TESSEL_VST3_SLOT(IComponentHandler2Vtbl, startGroupEdit, 5);
TESSEL_VST3_SLOT(IComponentHandler2Vtbl, finishGroupEdit, 6);

TESSEL_VST3_TABLE(IParameterChanges, 6);
TESSEL_VST3_SLOT(IParameterChangesVtbl, getParameterCount, 3);
TESSEL_VST3_SLOT(IParameterChangesVtbl, getParameterData, 4);
TESSEL_VST3_SLOT(IParameterChangesVtbl, addParameterData, 5);

TESSEL_VST3_TABLE(IParamValueQueue, 7);
TESSEL_VST3_SLOT(IParamValueQueueVtbl, getParameterId, 3);
TESSEL_VST3_SLOT(IParamValueQueueVtbl, getPointCount, 4);
TESSEL_VST3_SLOT(IParamValueQueueVtbl, getPoint, 5);
TESSEL_VST3_SLOT(IParamValueQueueVtbl, addPoint, 6);

TESSEL_VST3_TABLE(IEventList, 6);
TESSEL_VST3_SLOT(IEventListVtbl, getEventCount, 3);
TESSEL_VST3_SLOT(IEventListVtbl, getEvent, 4);
TESSEL_VST3_SLOT(IEventListVtbl, addEvent, 5);

TESSEL_VST3_TABLE(IBStream, 7);
TESSEL_VST3_SLOT(IBStreamVtbl, read, 3);
TESSEL_VST3_SLOT(IBStreamVtbl, write, 4);
TESSEL_VST3_SLOT(IBStreamVtbl, seek, 5);
TESSEL_VST3_SLOT(IBStreamVtbl, tell, 6);

TESSEL_VST3_TABLE(IHostApplication, 5);
TESSEL_VST3_SLOT(IHostApplicationVtbl, getName, 3);
TESSEL_VST3_SLOT(IHostApplicationVtbl, createInstance, 4);

TESSEL_VST3_TABLE(IRunLoop, 7);
TESSEL_VST3_SLOT(IRunLoopVtbl, registerEventHandler, 3);
TESSEL_VST3_SLOT(IRunLoopVtbl, unregisterEventHandler, 4);
TESSEL_VST3_SLOT(IRunLoopVtbl, registerTimer, 5);
TESSEL_VST3_SLOT(IRunLoopVtbl, unregisterTimer, 6);

TESSEL_VST3_TABLE(ITimerHandler, 4);
TESSEL_VST3_SLOT(ITimerHandlerVtbl, onTimer, 3);

TESSEL_VST3_TABLE(IEventHandler, 4);
TESSEL_VST3_SLOT(IEventHandlerVtbl, onFDIsSet, 3);

#undef TESSEL_VST3_SLOT
#undef TESSEL_VST3_TABLE

}  // namespace tessel::vst3
