#pragma once

// The test host's recording processor in the shapes these tests use, and an
// instance made through the factory's createInstance, reached only through
// raw tables.

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/bridge/component_object.h"
#include "tessel/bridge/factory.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/bridge/plugin.h"
#include "tessel/bridge/processor.h"
#include "tessel/bus/builder.h"
#include "tessel/param/registry.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tests/support/com.h"
#include "tests/support/recording_processor.h"

namespace componenttest {

using namespace tessel;
using namespace tessel::vst3;
using bridge::HostCall;

using testhost::CallKind;
using testhost::ObservedCall;
namespace caps = testhost::caps;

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

inline std::shared_ptr<bus::Configuration> makeBuses(const Options& o) {
    bus::Builder b;
    b.AddAudioBus(o.inputBusName, bus::Direction::Input, 2);
    b.AddAudioBus("Output", bus::Direction::Output, 2);
    b.AddAudioBus("Sidechain", bus::Direction::Input, 1, bus::Type::Auxiliary, false);
    if (o.eventInput) b.AddEventBus("MIDI In", bus::Direction::Input, 16);
    return std::make_shared<bus::Configuration>(b.MustBuild());
}

inline bridge::FactoryProgramList testPrograms() {
    return bridge::FactoryProgramList{7, "Factory", kProgramID, {"Init", "Low", "High"}, 0};
}

// The shared recording processor with the capabilities each test needs.
// Observer, terminating and controller-change capabilities:
using RecordingProcessor = testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters>;
// No capability at all: no observer, no Terminate.
using PlainProcessor = testhost::TestProcessor<>;
// Programs testPrograms(); applying one sets no parameter.
using ProgramProcessor =
    testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters, caps::Programs>;
// With a MIDI input bus; maps controller 7 (and 129) of any bus and channel
// to Mix, 8 to an id nobody registered and 9 to kNoParamId.
using MidiProcessor =
    testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters, caps::MidiMapper>;
// Latency follows Mix (Mix × 100 samples), read fresh on every query.
using LatencyProcessor =
    testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters, caps::LatencyChange>;
// A custom block of its own ({1, 2, 3}), and a separate editor state ({9, 8}).
using StatefulProcessor = testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters,
                                                  caps::Stateful, caps::EditorState>;

// What outlives the processors made for a test: how many are alive, the
// Terminate calls of those already gone, and the last one made (valid while
// the instance that owns it lives).
struct Recording {
    std::atomic<int> alive{0};
    std::atomic<int> terminates{0};
    testhost::RecordingProcessor* last = nullptr;
};

// Pitch (-12..12 st), Mix (default 1) and Mode (0..3 in 3 steps, default 1).
template <class P>
std::unique_ptr<P> makeProcessor(const std::shared_ptr<Recording>& rec, Options o = {}) {
    testhost::RecordingProcessor::Config c;
    c.params = {{kPitchID, "Pitch", 0, -12, 12, 0, param::kCanAutomate, "st", "Pt"},
                {kMixID, "Mix", 1},
                {kModeID, "Mode", 1, 0, 3, 3}};
    c.noRegistry = o.noRegistry;
    if constexpr (std::is_base_of_v<caps::MidiMapper, P>) o.eventInput = true;
    c.noBuses = o.noBuses;
    if (!o.noBuses) c.buses = makeBuses(o);
    c.onDestroy = [rec](const testhost::RecordingProcessor& p) {
        rec->terminates += p.count(CallKind::Terminate);
        --rec->alive;
    };
    auto p = std::make_unique<P>(std::move(c));
    if constexpr (std::is_base_of_v<caps::Programs, P>) {
        p->list = testPrograms();
        p->values.clear();
    }
    if constexpr (std::is_base_of_v<caps::MidiMapper, P>) {
        p->assignments = {{0, 0, 7, kMixID, true}, {0, 0, 129, kMixID, true}, {0, 0, 8, 4242, true},
                          {0, 0, 9, kNoParamId, true}};
    }
    if constexpr (std::is_base_of_v<caps::LatencyChange, P>) {
        p->setLatencySource([raw = p.get()] {
            return int32_t(std::lround(raw->registry()->GetNormalized(kMixID).first * 100));
        });
    }
    if constexpr (std::is_base_of_v<caps::Stateful, P>) p->caps::Stateful::state = {1, 2, 3};
    if constexpr (std::is_base_of_v<caps::EditorState, P>) p->caps::EditorState::state = {9, 8};
    ++rec->alive;
    rec->last = p.get();
    return p;
}

// The processor's calls of that name throw "boom in <name>" until cleared.
inline void throwIn(testhost::RecordingProcessor& p, const std::string& name) {
    for (size_t i = 0; i < testhost::kCallKindCount; ++i) {
        const auto kind = CallKind(i);
        if (testhost::CallKindName(kind) == name) {
            p.throwIn(kind, "boom in " + name);
            return;
        }
    }
    throw std::invalid_argument("no call named " + name);
}

// Sample rate and block size of every Initialize.
inline std::vector<std::pair<double, int32_t>> initializesOf(const testhost::RecordingProcessor& p) {
    std::vector<std::pair<double, int32_t>> out;
    for (const auto& c : p.callsOf(CallKind::Initialize)) out.emplace_back(c.sampleRate, c.maxBlockSize);
    return out;
}

// The state argument of every call of that kind.
inline std::vector<bool> statesOf(const testhost::RecordingProcessor& p, CallKind kind) {
    std::vector<bool> out;
    for (const auto& c : p.callsOf(kind)) out.push_back(c.state);
    return out;
}

inline std::vector<std::pair<uint32_t, double>> controllerChangesOf(const testhost::RecordingProcessor& p) {
    std::vector<std::pair<uint32_t, double>> out;
    for (const auto& c : p.callsOf(CallKind::ControllerParameterChanged)) out.emplace_back(c.id, c.value);
    return out;
}

inline std::vector<std::string> methodsOf(const testhost::RecordingProcessor& p) {
    std::vector<std::string> out;
    for (const ObservedCall& c : p.observed()) out.push_back(c.method);
    return out;
}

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
        requirements = borrow<IProcessContextRequirements>(kIProcessContextRequirementsIID);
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
    IProcessContextRequirements* requirements = nullptr;

private:
    template <class T>
    T* borrow(const UID& iid) {
        void* out = nullptr;
        if (component->vtbl->queryInterface(component, testhost::IidArg(iid), &out) != kResultOk) return nullptr;
        component->vtbl->release(component);
        return static_cast<T*>(out);
    }
};

// Makes a P for rec on every call; `configure` runs on it before the
// instance gets it.
template <class P>
std::function<std::unique_ptr<bridge::Processor>()> make(std::shared_ptr<Recording> rec, Options o = {},
                                                         std::function<void(P&)> configure = {}) {
    return [=]() -> std::unique_ptr<bridge::Processor> {
        auto p = makeProcessor<P>(rec, o);
        if (configure) configure(*p);
        return p;
    };
}

}  // namespace componenttest
