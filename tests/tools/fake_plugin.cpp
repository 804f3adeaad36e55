// A small VST3 module for the renderer's tests: one audio class that
// delays its stereo input by a known latency (announced late, through
// restartComponent) and records the "Semi Tones" value it applies to every
// frame, so tests can check alignment and automation exactly.
//
// Built in variants: FAKE_NO_AUDIO_CLASS offers only a controller class.
// FAKE_PLUGIN_FAIL_PROCESS=1 in the environment makes process fail.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/text.h"
#include "tests/tools/fake_plugin.h"

using namespace tessel::vst3;

namespace {

// Implements a complete plug-in by hand: static function tables, one object behind three
// interfaces, and a static factory. The host gets the factory from GetPluginFactory, creates a
// Fake through CreateInstance, and reaches its component, processor and controller faces through
// Query, all sharing one reference count. Setup sizes the delay lines, the first SetActive changes
// the latency and resizes them, and Process then delays audio and logs the applied semitones to
// gTrace. The trace and the live-instance count belong to the module, so tests read them through
// the exported functions at the end.
constexpr UID kClassID = {0x0F, 0xA4, 0xE0, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};

// Shared by all instances. It records nothing until fake_plugin_reset reserves room, because
// Process writes only within the existing capacity.
std::vector<float> gTrace;  // semitones per processed frame
std::atomic<int> gLiveInstances{0};

struct Fake;
// What an interface pointer points at. The table pointer has to come first, since callers read it
// through the interface type; self leads back to the shared object.
struct Face {
    const void* vtbl;
    Fake* self;
};

struct Fake {
    Face component;
    Face processor;
    Face controller;
    // Begins at one for the creator; CreateInstance gives that reference up after its query.
    std::atomic<uint32> refs{1};
    IComponentHandler* handler = nullptr;
    uint32 latency = fake_plugin::kSetupLatency;
    // 13/24 maps to 13 - 12 = 1 semitone.
    double semitonesNorm = 13.0 / 24.0;
    double programNorm = 0.0;
    int32 maxBlock = 0;
    bool failProcess = false;
    std::vector<float> delay[2];  // ring buffers of `latency` frames
    size_t delayPos = 0;
};

// Works for any of the three faces, because each holds self at the same offset. The pointer must
// be a face, never the Fake itself.
Fake* Of(void* p) { return static_cast<Face*>(p)->self; }

// A match adds a reference that the caller must release; an unknown ID leaves the result null and
// the count unchanged.
tresult Query(void* p, const char8* iid, void** obj) {
    Fake* f = Of(p);
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // The base IDs give the component whichever face is asked, so an object keeps a single
    // FUnknown identity.
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPluginBaseIID) || SameUID(iid, kIComponentIID)) {
        *obj = &f->component;
    } else if (SameUID(iid, kIAudioProcessorIID)) {
        *obj = &f->processor;
    } else if (SameUID(iid, kIEditControllerIID)) {
        *obj = &f->controller;
    } else {
        return kNoInterface;
    }
    f->refs.fetch_add(1);
    return kResultOk;
}
uint32 AddRefF(void* p) { return Of(p)->refs.fetch_add(1) + 1; }
uint32 ReleaseF(void* p) {
    Fake* f = Of(p);
    // fetch_sub returns the old count, so one is subtracted to get what is left. Only the caller
    // that reaches zero destroys the object, and f must not be used after that.
    const uint32 left = f->refs.fetch_sub(1) - 1;
    if (left == 0) {
        if (f->handler != nullptr) Release(f->handler);
        delete f;
        gLiveInstances.fetch_sub(1);
    }
    return left;
}

// IComponent.
tresult Initialize(void*, FUnknown* ctx) { return ctx != nullptr ? kResultOk : kResultFalse; }
tresult Terminate(void*) { return kResultOk; }
// No separate controller class is named; the controller is a face of this same object, found
// through Query.
tresult ControllerClass(void*, char8*) { return kNotImplemented; }
tresult IoMode_(void*, IoMode) { return kResultOk; }
// One audio bus in each direction and no event buses.
int32 BusCount(void*, MediaType type, BusDirection) { return type == kAudio ? 1 : 0; }
tresult GetBusInfo(void*, MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (type != kAudio || index != 0 || bus == nullptr) return kResultFalse;
    *bus = BusInfo{};
    bus->mediaType = kAudio;
    bus->direction = dir;
    bus->channelCount = 2;
    CopyToString128(dir == kInput ? "Fake In" : "Fake Out", bus->name);
    bus->busType = kMain;
    bus->flags = kDefaultActive;
    return kResultOk;
}
tresult Routing(void*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }
tresult ActivateBus(void*, MediaType, BusDirection, int32, TBool) { return kResultOk; }
// Only the first activation after Setup does anything; later ones find the latency already
// switched and keep the delay contents. Deactivating changes nothing.
tresult SetActive(void* p, TBool state) {
    Fake* f = Of(p);
    if (state != 0 && f->latency != fake_plugin::kActiveLatency) {
        f->latency = fake_plugin::kActiveLatency;
        for (auto& d : f->delay) d.assign(f->latency, 0.0f);
        f->delayPos = 0;
        // Comes after the new latency and buffers are in place, because the host may call back for
        // the latency from inside this call.
        if (f->handler != nullptr) f->handler->vtbl->restartComponent(f->handler, kLatencyChanged);
    }
    return kResultOk;
}
tresult StateIO(void*, IBStream*) { return kResultOk; }

// Slot order is the binary contract with the host and must follow IComponentVtbl. StateIO fills
// the last two slots and accepts both calls without touching the stream.
const IComponentVtbl kComponentVtbl = {Query,      AddRefF,     ReleaseF,   Initialize, Terminate,
                                       ControllerClass, IoMode_, BusCount,  GetBusInfo, Routing,
                                       ActivateBus, SetActive,  StateIO,    StateIO};

// IAudioProcessor.
tresult SetArrangements(void*, SpeakerArrangement* in, int32 nIn, SpeakerArrangement* out, int32 nOut) {
    // Counts are tested first, so in[0] and out[0] are not read when a bus is absent.
    return (nIn == 1 && nOut == 1 && in[0] == kStereo && out[0] == kStereo) ? kResultOk : kResultFalse;
}
tresult GetArrangement(void*, BusDirection, int32 index, SpeakerArrangement* a) {
    if (index != 0 || a == nullptr) return kResultFalse;
    *a = kStereo;
    return kResultOk;
}
tresult CanSize(void*, int32 size) { return size == kSample32 ? kResultOk : kResultFalse; }
uint32 Latency(void* p) { return Of(p)->latency; }
// Refuses the setup without changing any state; otherwise it restores the initial latency and
// silences the delay lines, so the next activation announces the change again. The semitone value
// and the trace survive.
tresult Setup(void* p, ProcessSetup* s) {
    if (s == nullptr || s->sampleRate < 8000.0 || s->maxSamplesPerBlock < 1) return kResultFalse;
    Fake* f = Of(p);
    f->maxBlock = s->maxSamplesPerBlock;
    f->latency = fake_plugin::kSetupLatency;
    for (auto& d : f->delay) d.assign(f->latency, 0.0f);
    f->delayPos = 0;
    return kResultOk;
}
tresult SetProcessing(void*, TBool) { return kResultOk; }
// Takes each frame's input before writing its output, so a channel may use the same buffer for
// both. The semitone value is only recorded; it doesn't alter the audio.
tresult Process(void* p, ProcessData* data) {
    Fake* f = Of(p);
    if (f->failProcess || data == nullptr || data->numSamples > f->maxBlock) return kResultFalse;
    const int32 n = data->numSamples;
    // Returns before the bus checks, so an empty block needs no buffers, and parameter points sent
    // with it are not applied.
    if (n == 0) return kResultOk;
    if (data->numInputs < 1 || data->numOutputs < 1 || data->inputs[0].numChannels != 2 ||
        data->outputs[0].numChannels != 2) {
        return kResultFalse;
    }
    // Points of "Semi Tones" (ID 0), applied from their offset on.
    IParamValueQueue* q = nullptr;
    int32 points = 0;
    if (IParameterChanges* c = data->inputParameterChanges; c != nullptr) {
        for (int32 i = 0; i < c->vtbl->getParameterCount(c); ++i) {
            IParamValueQueue* candidate = c->vtbl->getParameterData(c, i);
            // If several queues carry ID 0, the last one wins.
            if (candidate != nullptr && candidate->vtbl->getParameterId(candidate) == 0) q = candidate;
        }
        if (q != nullptr) points = q->vtbl->getPointCount(q);
    }
    int32 next = 0;
    int32 nextOffset = 0;
    double nextValue = 0;
    // Does nothing past the last point; the loop below tests next < points first, so the stale
    // offset is not used.
    auto load = [&] {
        if (next < points) q->vtbl->getPoint(q, next, &nextOffset, &nextValue);
    };
    load();
    float** in = data->inputs[0].channelBuffers32;
    float** out = data->outputs[0].channelBuffers32;
    const size_t L = f->latency;
    for (int32 i = 0; i < n; ++i) {
        // A loop, not a single test, so points at the same offset are all consumed and the last
        // one holds. With points at 0 and 64, frames 0 to 63 use the first and frame 64 onwards
        // the second. Offsets must rise, as a later point can't pass an earlier one still waiting.
        while (next < points && nextOffset <= i) {
            f->semitonesNorm = nextValue;
            ++next;
            load();
        }
        // Stops at the reserved capacity, so recording never allocates during processing and the
        // data doesn't move. A normalized 0.5 is stored as 0.5 * 24 - 12 = 0.
        if (gTrace.size() < gTrace.capacity()) gTrace.push_back(static_cast<float>(f->semitonesNorm * 24.0 - 12.0));
        for (int ch = 0; ch < 2; ++ch) {
            const float x = in[ch][i];
            // With no latency the ring is empty, and indexing it or taking a remainder by L would
            // be undefined.
            if (L == 0) {
                out[ch][i] = x;
            } else {
                // The slot holds the sample from L frames ago and must be read before it is
                // overwritten. With L = 3 after a reset, frames 0 to 2 give silence and frame 3
                // gives the input of frame 0.
                out[ch][i] = f->delay[ch][f->delayPos];
                f->delay[ch][f->delayPos] = x;
            }
        }
        // Advances once per frame, after both channels have used the position they share.
        if (L != 0) f->delayPos = (f->delayPos + 1) % L;
    }
    return kResultOk;
}
uint32 Tail(void*) { return 0; }

// The first three slots match those of the other tables, so Query and the reference calls work
// through any face.
const IAudioProcessorVtbl kProcessorVtbl = {Query, AddRefF, ReleaseF, SetArrangements, GetArrangement, CanSize,
                                            Latency, Setup,   SetProcessing, Process, Tail};

// IEditController: "Semi Tones" (ID 0, -12..12) and "Program" (ID 1).
tresult CtlState(void*, IBStream*) { return kResultOk; }
int32 ParamCount(void*) { return 2; }
tresult ParamInfo(void*, int32 index, ParameterInfo* info) {
    if (info == nullptr || index < 0 || index > 1) return kResultFalse;
    *info = ParameterInfo{};
    info->id = static_cast<ParamID>(index);
    CopyToString128(index == 0 ? "Semi Tones" : "Program", info->title);
    CopyToString128(index == 0 ? "Semi Tones" : "Program", info->shortTitle);
    info->defaultNormalizedValue = index == 0 ? 13.0 / 24.0 : 0.0;
    info->flags = index == 0 ? kCanAutomate : kIsProgramChange;
    return kResultOk;
}
// ID 0 spans 24 semitones from -12, so 13/24 becomes 1; other IDs pass through. Nothing is
// clamped.
ParamValue ToPlain(void*, ParamID id, ParamValue v) { return id == 0 ? v * 24.0 - 12.0 : v; }
ParamValue ToNorm(void*, ParamID id, ParamValue v) { return id == 0 ? (v + 12.0) / 24.0 : v; }
tresult StringByValue(void* p, ParamID id, ParamValue v, char16* text) {
    if (text == nullptr || id > 1) return kResultFalse;
    char buf[32];
    // %.4g drops trailing zeros, so the default value reads "1".
    std::snprintf(buf, sizeof buf, "%.4g", ToPlain(p, id, v));
    CopyToString128(buf, text);
    return kResultOk;
}
tresult ValueByString(void*, ParamID, char16*, ParamValue*) { return kResultFalse; }
ParamValue GetNorm(void* p, ParamID id) { return id == 0 ? Of(p)->semitonesNorm : Of(p)->programNorm; }
// Writes the same field that Process updates, so a value set here applies from the next block
// until an automation point replaces it.
tresult SetNorm(void* p, ParamID id, ParamValue v) {
    if (id == 0) {
        Of(p)->semitonesNorm = v;
    } else if (id == 1) {
        Of(p)->programNorm = v;
    } else {
        return kResultFalse;
    }
    return kResultOk;
}
tresult SetHandler(void* p, IComponentHandler* h) {
    Fake* f = Of(p);
    // The new handler is retained before the old one is released, so setting the same handler
    // again can't destroy it in between. Null just clears it.
    if (h != nullptr) AddRef(h);
    if (f->handler != nullptr) Release(f->handler);
    f->handler = h;
    return kResultOk;
}
IPlugView* CreateView(void*, FIDString) { return nullptr; }

// Initialize and Terminate also serve the component table; both faces accept them separately.
const IEditControllerVtbl kControllerVtbl = {Query,      AddRefF,   ReleaseF,      Initialize,    Terminate,
                                             CtlState,   CtlState,  CtlState,      ParamCount,    ParamInfo,
                                             StringByValue, ValueByString, ToPlain, ToNorm,       GetNorm,
                                             SetNorm,    SetHandler, CreateView};

// The factory.
std::atomic<uint32> gFactoryRefs{0};
tresult FactoryQuery(void* p, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPluginFactoryIID)) {
        *obj = p;
        gFactoryRefs.fetch_add(1);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
uint32 FactoryAddRef(void*) { return gFactoryRefs.fetch_add(1) + 1; }
// The factory is a static object, so reaching zero frees nothing; the count exists only for tests
// to read.
uint32 FactoryRelease(void*) { return gFactoryRefs.fetch_sub(1) - 1; }
tresult FactoryInfo(void*, PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    *info = PFactoryInfo{};
    CopyToCharField("Fake Vendor", info->vendor);
    CopyToCharField("https://fake.example", info->url);
    info->flags = kUnicode;
    return kResultOk;
}
int32 CountClasses(void*) { return 1; }
tresult ClassInfo(void*, int32 index, PClassInfo* info) {
    if (index != 0 || info == nullptr) return kInvalidArgument;
    *info = PClassInfo{};
    // The class ID is 16 raw bytes without a terminator, so it is copied by length.
    std::memcpy(info->cid, kClassID.data(), 16);
    info->cardinality = kManyInstances;
#ifdef FAKE_NO_AUDIO_CLASS
    CopyToCharField(kVstComponentControllerClass, info->category);
#else
    CopyToCharField(kVstAudioEffectClass, info->category);
#endif
    CopyToCharField("Fake Delay", info->name);
    return kResultOk;
}
// The object starts with one reference, a successful Query makes it two, and ReleaseF brings it
// back to the caller's one. If the interface is unknown, that release drops the count to zero and
// deletes the object.
tresult CreateInstance(void*, FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!SameUID(cid, kClassID)) return kNoInterface;
    auto* f = new Fake();
    f->component = Face{&kComponentVtbl, f};
    f->processor = Face{&kProcessorVtbl, f};
    f->controller = Face{&kControllerVtbl, f};
    const char* fail = std::getenv("FAKE_PLUGIN_FAIL_PROCESS");
    // Read once per instance at creation, so changing the environment later doesn't affect an
    // existing one. Only the exact text "1" turns failure on.
    f->failProcess = fail != nullptr && std::strcmp(fail, "1") == 0;
    gLiveInstances.fetch_add(1);
    const tresult r = Query(&f->component, iid, obj);
    ReleaseF(&f->component);
    return r;
}

const IPluginFactoryVtbl kFactoryVtbl = {FactoryQuery, FactoryAddRef, FactoryRelease, FactoryInfo,
                                         CountClasses, ClassInfo,     CreateInstance};
IPluginFactory gFactory{&kFactoryVtbl};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory() {
    // The returned pointer carries a reference that the caller has to release, which
    // fake_plugin_factory_refs makes visible.
    gFactoryRefs.fetch_add(1);
    return &gFactory;
}
__attribute__((visibility("default"))) bool ModuleEntry(void* handle) { return handle != nullptr; }
__attribute__((visibility("default"))) bool ModuleExit() { return true; }

// Hands out the module's own storage, not a copy, so read it before the next reset or unloading
// the module.
__attribute__((visibility("default"))) size_t fake_plugin_trace(const float** data) {
    *data = gTrace.data();
    return gTrace.size();
}
__attribute__((visibility("default"))) void fake_plugin_reset(size_t capacity) {
    gTrace.clear();
    // reserve never shrinks, so after a larger earlier request the trace may hold more frames than
    // asked for.
    gTrace.reserve(capacity);
}
__attribute__((visibility("default"))) int fake_plugin_live_instances() { return gLiveInstances.load(); }
__attribute__((visibility("default"))) unsigned fake_plugin_factory_refs() { return gFactoryRefs.load(); }
}
