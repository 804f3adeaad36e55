#pragma once

// A recording processor with selectable capabilities, and an instance made
// through the factory's createInstance, reached only through raw tables.

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessel/bridge/component_object.h"
#include "tessel/bridge/factory.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/bridge/plugin.h"
#include "tessel/bridge/processor.h"
#include "tessel/bus/builder.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tests/support/com.h"
#include "tests/support/recording_processor.h"

namespace componenttest {

using namespace tessel;
using namespace tessel::vst3;
using bridge::HostCall;

using testhost::ObservedCall;

// What a processor did; shared with the test so it outlives the processor.
struct Recording {
    mutable std::mutex mu;
    std::vector<ObservedCall> observed;
    std::vector<std::pair<double, int32_t>> initializes;
    std::vector<bool> setActives;
    std::vector<std::pair<uint32_t, double>> controllerChanges;
    std::vector<int32_t> appliedPrograms;
    int terminates = 0;
    int processes = 0;
    std::atomic<int> alive{0};
    // The processor method that throws, or "".
    std::string throwIn;
    // Terminate fails while this is set.
    bool failTerminate = false;
    std::function<void()> notifyLatency;
    std::atomic<int32_t> latency{0};
    std::atomic<int32_t> tail{0};

    void maybeThrow(const char* method) {
        std::lock_guard<std::mutex> lock(mu);
        if (throwIn == method) throw std::runtime_error(std::string("boom in ") + method);
    }
    std::vector<ObservedCall> calls() const {
        std::lock_guard<std::mutex> lock(mu);
        return observed;
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const ObservedCall& c : calls()) out.push_back(c.method);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mu);
        observed.clear();
    }
    void setThrow(std::string method) {
        std::lock_guard<std::mutex> lock(mu);
        throwIn = std::move(method);
    }
};

// Parameter ids of the test processor.
inline constexpr uint32_t kPitchID = 0;
inline constexpr uint32_t kMixID = 5;
inline constexpr uint32_t kModeID = 9;
inline constexpr uint32_t kProgramID = 20;

struct Options {
    std::string inputBusName = "Input";
    bool eventInput = false;
    bool noRegistry = false;
    bool noBuses = false;
};

inline std::shared_ptr<param::Registry> makeRegistry() {
    auto reg = std::make_shared<param::Registry>();
    Must(reg->Add({
        param::Builder(kPitchID, "Pitch").Range(-12, 12).Unit("st").ShortName("Pt").Default(0).MustBuild(),
        param::Builder(kMixID, "Mix").Default(1).MustBuild(),
        param::Builder(kModeID, "Mode").Range(0, 3).Steps(3).Default(1).MustBuild(),
    }));
    return reg;
}

inline std::shared_ptr<bus::Configuration> makeBuses(const Options& o) {
    bus::Builder b;
    b.AddAudioBus(o.inputBusName, bus::Direction::Input, 2);
    b.AddAudioBus("Output", bus::Direction::Output, 2);
    b.AddAudioBus("Sidechain", bus::Direction::Input, 1, bus::Type::Auxiliary, false);
    if (o.eventInput) b.AddEventBus("MIDI In", bus::Direction::Input, 16);
    return std::make_shared<bus::Configuration>(b.MustBuild());
}

// Processor, observer, terminating and controller-change capabilities.
class RecordingProcessor : public bridge::Processor,
                           public bridge::HostCallObserver,
                           public bridge::TerminatingProcessor,
                           public bridge::ControllerParameterProcessor {
public:
    RecordingProcessor(std::shared_ptr<Recording> r, Options o = {})
        : rec(std::move(r)), params(o.noRegistry ? nullptr : makeRegistry()), buses(o.noBuses ? nullptr : makeBuses(o)) {
        ++rec->alive;
    }
    ~RecordingProcessor() override { --rec->alive; }

    std::shared_ptr<bus::Configuration> GetBuses() override {
        rec->maybeThrow("GetBuses");
        return buses;
    }
    int32_t GetLatencySamples() override {
        rec->maybeThrow("GetLatencySamples");
        return rec->latency.load();
    }
    std::shared_ptr<param::Registry> GetParameters() override {
        rec->maybeThrow("GetParameters");
        return params;
    }
    int32_t GetTailSamples() override {
        rec->maybeThrow("GetTailSamples");
        return rec->tail.load();
    }
    Status Initialize(double rate, int32_t maxBlock) override {
        rec->maybeThrow("Initialize");
        std::lock_guard<std::mutex> lock(rec->mu);
        rec->initializes.emplace_back(rate, maxBlock);
        return OK();
    }
    void ProcessAudio(process::Context&) override {
        rec->maybeThrow("ProcessAudio");
        std::lock_guard<std::mutex> lock(rec->mu);
        ++rec->processes;
    }
    Status SetActive(bool state) override {
        rec->maybeThrow("SetActive");
        std::lock_guard<std::mutex> lock(rec->mu);
        rec->setActives.push_back(state);
        return OK();
    }
    void ObserveHostCall(const HostCall& call) override {
        std::lock_guard<std::mutex> lock(rec->mu);
        rec->observed.push_back({std::string(call.Method), call.Int, call.Float});
    }
    Status Terminate() override {
        rec->maybeThrow("Terminate");
        std::lock_guard<std::mutex> lock(rec->mu);
        ++rec->terminates;
        if (rec->failTerminate) return Error("terminate refused");
        return OK();
    }
    void ControllerParameterChanged(uint32_t id, double v) override {
        rec->maybeThrow("ControllerParameterChanged");
        std::lock_guard<std::mutex> lock(rec->mu);
        rec->controllerChanges.emplace_back(id, v);
    }

    std::shared_ptr<Recording> rec;
    std::shared_ptr<param::Registry> params;
    std::shared_ptr<bus::Configuration> buses;
};

// No capability at all: no observer, no Terminate.
class PlainProcessor : public bridge::Processor {
public:
    explicit PlainProcessor(std::shared_ptr<Recording> r) : rec(std::move(r)), params(makeRegistry()), buses(makeBuses({})) {
        ++rec->alive;
    }
    ~PlainProcessor() override { --rec->alive; }
    std::shared_ptr<bus::Configuration> GetBuses() override { return buses; }
    int32_t GetLatencySamples() override { return 0; }
    std::shared_ptr<param::Registry> GetParameters() override { return params; }
    int32_t GetTailSamples() override { return 0; }
    Status Initialize(double, int32_t) override { return OK(); }
    void ProcessAudio(process::Context&) override {}
    Status SetActive(bool) override { return OK(); }

    std::shared_ptr<Recording> rec;
    std::shared_ptr<param::Registry> params;
    std::shared_ptr<bus::Configuration> buses;
};

inline bridge::FactoryProgramList testPrograms() {
    return bridge::FactoryProgramList{7, "Factory", kProgramID, {"Init", "Low", "High"}, 0};
}

class ProgramProcessor : public RecordingProcessor, public bridge::FactoryProgramProvider {
public:
    ProgramProcessor(std::shared_ptr<Recording> r, bridge::FactoryProgramList l = testPrograms())
        : RecordingProcessor(std::move(r)), list(std::move(l)) {}
    bridge::FactoryProgramList FactoryPrograms() override { return list; }
    void ApplyFactoryProgram(int32_t index) override {
        std::lock_guard<std::mutex> lock(rec->mu);
        rec->appliedPrograms.push_back(index);
    }
    bridge::FactoryProgramList list;
};

// Maps controller 7 of any channel to Mix, 8 to an id nobody registered
// and 9 to kNoParamId.
class MidiProcessor : public RecordingProcessor, public bridge::MIDIControllerMapper {
public:
    explicit MidiProcessor(std::shared_ptr<Recording> r) : RecordingProcessor(std::move(r), Options{.eventInput = true}) {}
    bridge::MIDIAssignment MIDIControllerAssignment(int32_t, int16_t, int16_t controller) override {
        rec->maybeThrow("MIDIControllerAssignment");
        if (controller == 7 || controller == 129) return {kMixID, true};
        if (controller == 8) return {4242, true};
        if (controller == 9) return {kNoParamId, true};
        return {0, false};
    }
};

// Latency follows Mix (Mix × 100 samples), read fresh on every query.
class LatencyProcessor : public RecordingProcessor, public bridge::LatencyChangeProcessor {
public:
    explicit LatencyProcessor(std::shared_ptr<Recording> r) : RecordingProcessor(std::move(r)) {}
    int32_t GetLatencySamples() override { return int32_t(std::lround(params->GetNormalized(kMixID).first * 100)); }
    void SetLatencyChangeNotifier(std::function<void()> notify) override { rec->notifyLatency = std::move(notify); }
};

// A custom block of its own, and a separate editor state.
class StatefulProcessor : public RecordingProcessor,
                          public bridge::StatefulProcessor,
                          public bridge::EditorStateProvider {
public:
    explicit StatefulProcessor(std::shared_ptr<Recording> r) : RecordingProcessor(std::move(r)) {}
    Status SaveCustomState(Writer& w) override { return w.Write(custom).err; }
    Status LoadCustomState(Reader& r) override {
        std::vector<uint8_t> got(64);
        IOResult res = r.Read(got);
        got.resize(res.n);
        custom = got;
        return res.err;
    }
    Status SaveEditorState(Writer& w) override {
        rec->maybeThrow("SaveEditorState");
        return w.Write(editor).err;
    }
    Status LoadEditorState(Reader& r) override {
        std::vector<uint8_t> got(64);
        IOResult res = r.Read(got);
        got.resize(res.n);
        editor = got;
        return res.err;
    }
    std::vector<uint8_t> custom{1, 2, 3};
    std::vector<uint8_t> editor{9, 8};
};

// The one test class of this binary; createInstance asks `next` for the
// processor.
class TestPlugin : public bridge::Plugin {
public:
    static inline std::function<std::unique_ptr<bridge::Processor>()> next;
    std::unique_ptr<bridge::Processor> CreateProcessor() override { return next ? next() : nullptr; }
    plugin::Info GetInfo() override { return {"org.tessel.test.component", "Component Test", "1.0", "Tessel", "Fx"}; }
};

// One instance made by createInstance for IComponent; the test holds the
// creation reference, faces are borrowed from it.
class Instance {
public:
    explicit Instance(std::function<std::unique_ptr<bridge::Processor>()> make) {
        static const bool registered = [] {
            Must(bridge::RegisterClasses({std::make_shared<TestPlugin>()}));
            return true;
        }();
        (void)registered;
        TestPlugin::next = std::move(make);
        IPluginFactory* f = bridge::acquireFactory();
        const auto cid = bridge::currentFactoryClasses()->front().cid;
        void* obj = nullptr;
        result = f->vtbl->createInstance(f, reinterpret_cast<const char8*>(cid.data()), testhost::IidArg(kIComponentIID), &obj);
        f->vtbl->release(f);
        TestPlugin::next = nullptr;
        component = static_cast<IComponent*>(obj);
        if (component == nullptr) return;
        audio = borrow<IAudioProcessor>(kIAudioProcessorIID);
        controller = borrow<IEditController>(kIEditControllerIID);
        units = borrow<IUnitInfo>(kIUnitInfoIID);
        midi = borrow<IMidiMapping>(kIMidiMappingIID);
    }
    ~Instance() { releaseLast(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    explicit operator bool() const { return component != nullptr; }
    uintptr_t id() const { return bridge::componentIdOf(component); }
    // Drops the creation reference now.
    uint32_t releaseLast() {
        if (component == nullptr) return 0;
        const uint32_t left = component->vtbl->release(component);
        component = nullptr;
        return left;
    }

    tresult result = kResultFalse;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;
    IMidiMapping* midi = nullptr;

private:
    template <class T>
    T* borrow(const UID& iid) {
        void* out = nullptr;
        if (component->vtbl->queryInterface(component, testhost::IidArg(iid), &out) != kResultOk) return nullptr;
        component->vtbl->release(component);
        return static_cast<T*>(out);
    }
};

template <class P, class... Args>
std::function<std::unique_ptr<bridge::Processor>()> make(Args... args) {
    return [=] { return std::make_unique<P>(args...); };
}

}  // namespace componenttest
