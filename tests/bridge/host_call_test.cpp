/*
 * Drives a test processor through the component, controller, audio and MIDI tables the way a host
 * would, and checks what the bridge reports about each call and how it copes with exceptions. Both
 * tests are tables of actions: each row gets a new recording and a new instance, runs its action
 * and compares the outcome, so no processor state passes between rows. The recording leads back to
 * the processor the instance was made with, where a test reads observed calls, arms faults and
 * counts calls. Order matters within a row, since setup and cleanup are host calls too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessel/vst3/constants.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/memory_stream.h"
#include "tests/support/process_block.h"

namespace componenttest {
namespace {

// Shared, because both the processor maker and the test hold on to it.
std::shared_ptr<Recording> newRecording() { return std::make_shared<Recording>(); }

// The state blob of a fresh test processor: 14 + 3 × 12 + 4 bytes.
std::vector<uint8_t> freshState() {
    Instance in(make<RecordingProcessor>(newRecording()));
    testhost::MemoryStream s;
    // Any failure gives an empty vector, which the size check in the first test turns into a clear
    // failure.
    if (!in || in.component->vtbl->getState(in.component, s.iface()) != kResultOk) return {};
    return s.bytes();
}

TEST(ComponentHostCalls, EveryLabelAndValue) {
    const std::vector<uint8_t> blob = freshState();
    ASSERT_EQ(blob.size(), 54u);
    // A setState call is expected to report the size of the state in bytes as its first value.
    const int64_t n = int64_t(blob.size());
    // Outlives the instances of all rows, so its count at the end shows whether any of them kept a
    // reference.
    testhost::ComponentHandler handler;

    using Action = std::function<void(Instance&, testhost::MemoryStream&)>;
    struct Case {
        const char* name;
        Action action;
        std::vector<ObservedCall> want;
    };
    // An expected call is a label, up to three integers and a number. For activateBus these are
    // media type, direction, index and the state as 1.0 or 0.0. The controller's state calls
    // expect two entries, its own and then the component's, because the controller passes them on.
    const Case cases[] = {
        {"initialize", [](Instance& i, auto&) { i.component->vtbl->initialize(i.component, nullptr); },
         {{"IComponent.initialize"}}},
        {"terminate", [](Instance& i, auto&) { i.component->vtbl->terminate(i.component); }, {{"IComponent.terminate"}}},
        {"getState", [](Instance& i, auto& s) { i.component->vtbl->getState(i.component, s.iface()); },
         {{"IComponent.getState"}}},
        {"setIoMode", [](Instance& i, auto&) { i.component->vtbl->setIoMode(i.component, kOfflineProcessing); },
         {{"IComponent.setIoMode", {2, 0, 0}}}},
        {"getBusCount", [](Instance& i, auto&) { i.component->vtbl->getBusCount(i.component, kEvent, kOutput); },
         {{"IComponent.getBusCount", {1, 1, 0}}}},
        {"getBusInfo of a missing bus",
         [](Instance& i, auto&) {
             // There is no bus 3, yet the call is expected with its arguments 0, 1 and 3: a lookup
             // that finds nothing is observed as well.
             BusInfo info{};
             i.component->vtbl->getBusInfo(i.component, kAudio, kOutput, 3, &info);
         },
         {{"IComponent.getBusInfo", {0, 1, 3}}}},
        {"activateBus on",
         [](Instance& i, auto&) { i.component->vtbl->activateBus(i.component, kAudio, kInput, 1, 1); },
         {{"IComponent.activateBus", {0, 0, 1}, 1.0}}},
        {"activateBus off",
         [](Instance& i, auto&) { i.component->vtbl->activateBus(i.component, kEvent, kOutput, 2, 0); },
         {{"IComponent.activateBus", {1, 1, 2}, 0.0}}},
        {"setActive", [](Instance& i, auto&) { i.component->vtbl->setActive(i.component, 1); },
         {{"IComponent.setActive", {1, 0, 0}}}},
        {"setState", [](Instance& i, auto& s) { i.component->vtbl->setState(i.component, s.iface()); },
         {{"IComponent.setState", {n, 0, 0}}}},
        {"getParameterCount", [](Instance& i, auto&) { i.controller->vtbl->getParameterCount(i.controller); },
         {{"IEditController.getParameterCount"}}},
        {"getParameterInfo",
         [](Instance& i, auto&) {
             // Index 2 is the last of the three parameters.
             ParameterInfo info{};
             i.controller->vtbl->getParameterInfo(i.controller, 2, &info);
         },
         {{"IEditController.getParameterInfo", {2, 0, 0}}}},
        {"getParamStringByValue",
         [](Instance& i, auto&) {
             // The ID arrives as the first integer, 5 for kMixID, and the value as the number.
             String128 s{};
             i.controller->vtbl->getParamStringByValue(i.controller, kMixID, 0.25, s);
         },
         {{"IEditController.getParamStringByValue", {5, 0, 0}, 0.25}}},
        {"getParamValueByString",
         [](Instance& i, auto&) {
             // Sets the first unit and zeroes the rest, which makes the terminated text "3". The
             // expected call has the parameter ID but not the text.
             String128 s{u'3'};
             double v = 0;
             i.controller->vtbl->getParamValueByString(i.controller, kPitchID, s, &v);
         },
         {{"IEditController.getParamValueByString", {0, 0, 0}}}},
        {"normalizedParamToPlain",
         [](Instance& i, auto&) { i.controller->vtbl->normalizedParamToPlain(i.controller, kModeID, 0.5); },
         {{"IEditController.normalizedParamToPlain", {9, 0, 0}, 0.5}}},
        {"plainParamToNormalized",
         [](Instance& i, auto&) { i.controller->vtbl->plainParamToNormalized(i.controller, kPitchID, 6.0); },
         {{"IEditController.plainParamToNormalized", {0, 0, 0}, 6.0}}},
        {"getParamNormalized reports the value returned",
         [](Instance& i, auto&) { i.controller->vtbl->getParamNormalized(i.controller, kMixID); },
         {{"IEditController.getParamNormalized", {5, 0, 0}, 1.0}}},
        {"setParamNormalized of an unregistered id",
         [](Instance& i, auto&) { i.controller->vtbl->setParamNormalized(i.controller, 4242, 0.3); },
         {{"IEditController.setParamNormalized", {4242, 0, 0}, 0.3}}},
        {"setComponentState",
         [](Instance& i, auto& s) { i.controller->vtbl->setComponentState(i.controller, s.iface()); },
         {{"IEditController.setComponentState"}, {"IComponent.setState", {n, 0, 0}}}},
        {"controller setState",
         [](Instance& i, auto& s) { i.controller->vtbl->setState(i.controller, s.iface()); },
         {{"IEditController.setState"}, {"IComponent.setState", {n, 0, 0}}}},
        {"controller getState",
         [](Instance& i, auto& s) { i.controller->vtbl->getState(i.controller, s.iface()); },
         {{"IEditController.getState"}, {"IComponent.getState"}}},
        {"setComponentHandler",
         [&handler](Instance& i, auto&) { i.controller->vtbl->setComponentHandler(i.controller, handler.handler()); },
         {{"IEditController.setComponentHandler", {1, 0, 0}}}},
        {"setComponentHandler null",
         [](Instance& i, auto&) { i.controller->vtbl->setComponentHandler(i.controller, nullptr); },
         {{"IEditController.setComponentHandler", {0, 0, 0}}}},
        {"createView", [](Instance& i, auto&) { i.controller->vtbl->createView(i.controller, "editor"); },
         {{"IEditController.createView"}}},
        {"getControllerClassId observes nothing",
         [](Instance& i, auto&) {
             // Exactly the 16 bytes of a class ID. Its content does not matter here, just that the
             // call is not observed.
             char8 cid[16];
             i.component->vtbl->getControllerClassId(i.component, cid);
         },
         {}},
        {"setState without a stream observes nothing",
         [](Instance& i, auto&) { i.component->vtbl->setState(i.component, nullptr); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = newRecording();
        Instance in(make<RecordingProcessor>(rec));
        ASSERT_TRUE(in);
        // A new stream for each row, so reading starts at the first byte whatever the row before
        // did.
        testhost::MemoryStream stream(blob);
        c.action(in, stream);
        // Compares the complete list, so an extra call, a missing one or a different order fails,
        // and so would a call recorded while the instance was being made.
        EXPECT_EQ(rec->last->observed(), c.want);
        // Makes the controller give up the handler. This has to follow the comparison, because it
        // is an observed call itself.
        in.controller->vtbl->setComponentHandler(in.controller, nullptr);
        rec->last->clearRecords();
    }
    // Just the test's own reference is left after all rows.
    EXPECT_EQ(handler.refCount(), 1u);
}

// Each kind of host call with a processor that throws inside it: the
// failure line is written, the host gets the fixed answer, and the same
// call works once the processor stops throwing.
TEST(ComponentContainment, AThrowingProcessorIsContained) {
    using Action = std::function<double(Instance&, Recording&)>;
    struct Case {
        // Expected word for word in the failure line.
        const char* label;
        // Names the processor method that throws, which often differs from the host call:
        // getBusCount, for one, fails through GetBuses.
        const char* throwIn;
        Action action;
        // Held as double so that result codes, counts and parameter values fit the same column.
        double failed;
        double normal;
        // Rows that need MIDI mapping or editor state name another processor type; the others use
        // this default.
        std::function<std::unique_ptr<bridge::Processor>(std::shared_ptr<Recording>)> processor =
            [](std::shared_ptr<Recording> r) { return makeProcessor<RecordingProcessor>(r); };
    };
    auto setup = [](Instance& i) {
        // Up to 512 samples a block, which covers the 256 of the block used by the process row.
        ProcessSetup s{kRealtime, kSample32, 512, 44100.0};
        return double(i.audio->vtbl->setupProcessing(i.audio, &s));
    };
    // Captured by reference in the process row, so it has to outlive the table.
    testhost::ProcessBlock block;
    block.setNumSamples(256);
    // The fixed answer depends on the kind of call: kResultFalse where a result code is returned,
    // 0 for counts and values. The process call is the exception and answers kResultOk even when
    // the processor threw.
    const Case cases[] = {
        {"IComponent.initialize", "Initialize",
         [](Instance& i, Recording&) { return double(i.component->vtbl->initialize(i.component, nullptr)); },
         kResultFalse, kResultOk},
        {"IComponent.terminate", "Terminate",
         [](Instance& i, Recording&) { return double(i.component->vtbl->terminate(i.component)); }, kResultFalse,
         kResultOk},
        {"IComponent.setActive", "SetActive",
         [](Instance& i, Recording&) { return double(i.component->vtbl->setActive(i.component, 1)); }, kResultFalse,
         kResultOk},
        {"IComponent.getBusCount", "GetBuses",
         [](Instance& i, Recording&) { return double(i.component->vtbl->getBusCount(i.component, kAudio, kInput)); },
         0, 2},
        {"IComponent.getBusInfo", "GetBuses",
         [](Instance& i, Recording&) {
             BusInfo info{};
             return double(i.component->vtbl->getBusInfo(i.component, kAudio, kInput, 0, &info));
         },
         kResultFalse, kResultOk},
        {"IComponent.getState", "GetParameters",
         [](Instance& i, Recording&) {
             testhost::MemoryStream s;
             return double(i.component->vtbl->getState(i.component, s.iface()));
         },
         kResultFalse, kResultOk},
        {"IComponent.setState", "GetParameters",
         [blob = freshState()](Instance& i, Recording&) {
             // The state is captured once when the table is built, and each run wraps it in a new
             // stream. The second run therefore reads from the start again.
             testhost::MemoryStream s(blob);
             return double(i.component->vtbl->setState(i.component, s.iface()));
         },
         kResultFalse, kResultOk},
        {"IEditController.getParameterCount", "GetParameters",
         [](Instance& i, Recording&) { return double(i.controller->vtbl->getParameterCount(i.controller)); }, 0, 3},
        {"IEditController.getParamNormalized", "GetParameters",
         [](Instance& i, Recording&) { return i.controller->vtbl->getParamNormalized(i.controller, kMixID); }, 0, 1},
        {"IEditController.normalizedParamToPlain", "GetParameters",
         [](Instance& i, Recording&) { return i.controller->vtbl->normalizedParamToPlain(i.controller, kPitchID, 0.25); },
         0, -6},
        {"IEditController.getParamStringByValue", "GetParameters",
         [](Instance& i, Recording&) {
             String128 s{};
             return double(i.controller->vtbl->getParamStringByValue(i.controller, kPitchID, 0.5, s));
         },
         kResultFalse, kResultOk},
        {"IEditController.setParamNormalized", "ControllerParameterChanged",
         [](Instance& i, Recording&) { return double(i.controller->vtbl->setParamNormalized(i.controller, kMixID, 0.5)); },
         kResultFalse, kResultOk},
        {"IAudioProcessor.getLatencySamples", "GetLatencySamples",
         [](Instance& i, Recording& r) {
             // Set inside the action, so 12 is in place in both runs; the failed one must still
             // answer 0.
             r.last->setLatency(12);
             return double(i.audio->vtbl->getLatencySamples(i.audio));
         },
         0, 12},
        {"IAudioProcessor.getTailSamples", "GetTailSamples",
         [](Instance& i, Recording& r) {
             r.last->setTail(64);
             return double(i.audio->vtbl->getTailSamples(i.audio));
         },
         0, 64},
        {"IMidiMapping.getMidiControllerAssignment", "MIDIControllerAssignment",
         [](Instance& i, Recording&) {
             // A start value that is not the expected ID, so kMixID in the result can only come
             // from the call.
             ParamID id = 77;
             const tresult r = i.midi->vtbl->getMidiControllerAssignment(i.midi, 0, 0, 7, &id);
             // Folds the result code and the ID into one number. Success gives the ID;
             // kResultFalse, which is 1, gives -2, and no ID is negative.
             return r == kResultOk ? double(id) : -1.0 - r;
         },
         -1.0 - kResultFalse, kMixID,
         [](std::shared_ptr<Recording> r) { return makeProcessor<MidiProcessor>(r); }},
        {"IEditController.getState", "SaveEditorState",
         [](Instance& i, Recording&) {
             testhost::MemoryStream s;
             return double(i.controller->vtbl->getState(i.controller, s.iface()));
         },
         kResultFalse, kResultOk,
         [](std::shared_ptr<Recording> r) { return makeProcessor<StatefulProcessor>(r); }},
        {"IAudioProcessor.setupProcessing", "Initialize", [&](Instance& i, Recording&) { return setup(i); }, kResultFalse,
         kResultOk},
        {"IAudioProcessor.process", "ProcessAudio",
         [&](Instance& i, Recording&) { return double(i.audio->vtbl->process(i.audio, &block.data())); }, kResultOk,
         kResultOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto rec = newRecording();
        // Goes through the row's own maker, so the rows with a special processor get it.
        Instance in([&] { return c.processor(rec); });
        ASSERT_TRUE(in);
        // Setup and start of processing come before the fault is armed, so that process is the one
        // call that can fail.
        if (std::string(c.label) == "IAudioProcessor.process") {
            ASSERT_EQ(setup(in), kResultOk);
            ASSERT_EQ(in.audio->vtbl->setProcessing(in.audio, 1), kResultOk);
        }
        // Armed after the instance exists; a fault set earlier could already strike while it is
        // being made or set up.
        throwIn(*rec->last, c.throwIn);
        testing::internal::CaptureStderr();
        const double failed = c.action(in, *rec);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(failed, c.failed);
        // For setActive this reads "tessel: panic in IComponent.setActive: boom in SetActive" and
        // a newline. More output may follow, but it has to end with a full line.
        const std::string head = std::string("tessel: panic in ") + c.label + ": boom in " + c.throwIn + "\n";
        EXPECT_EQ(log.substr(0, head.size()), head) << log;
        EXPECT_EQ(log.back(), '\n');

        // The same instance is used again, which shows that the exception did not leave it
        // unusable.
        rec->last->clearFaults();
        // Read after the failed run, so it makes no difference whether that one was counted.
        const int processesBefore = rec->last->count(CallKind::ProcessAudio);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.action(in, *rec), c.normal);
        // A call that works must write nothing at all.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (std::string(c.throwIn) == "ProcessAudio") {
            // The process call answers kResultOk in both runs, so its result cannot show that the
            // processor was reached. The count going up by one does.
            EXPECT_EQ(rec->last->count(CallKind::ProcessAudio), processesBefore + 1);
        }
    }
}

}  // namespace
}  // namespace componenttest
