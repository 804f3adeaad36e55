/*
 * Drives a component through the raw interface tables a host uses and checks return codes,
 * reference counts, recorded calls and error text. A test picks a processor type, whose
 * capabilities decide which optional faces exist, wraps it in an Instance and makes the host's
 * calls in order. Results that the tables cannot show are read from the processor through
 * Recording::last or from the internal component looked up by id. The Recording outlives the
 * processor, so its counts can be read after the final release, but last must not be used from
 * then on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/state/errors.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/text.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/memory_stream.h"
#include "tests/support/process_block.h"

namespace componenttest {
namespace {

// Shared ownership lets a test pass a temporary: the processor's destroy callback holds its own
// reference and still has a Recording to update when the processor goes.
std::shared_ptr<Recording> newRecording() { return std::make_shared<Recording>(); }

// The faces the host always gets, plus the optional ones when offered.
std::vector<void*> facesOf(const Instance& in) {
    // The optional faces are null when the component refused the query for them, so they are left
    // out and callers can use each entry without a check.
    std::vector<void*> out{in.component, in.audio, in.controller, in.requirements};
    if (in.units != nullptr) out.push_back(in.units);
    if (in.midi != nullptr) out.push_back(in.midi);
    return out;
}

TEST(ComponentObject, CreateInstanceBuildsAComponent) {
    auto rec = newRecording();
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_EQ(in.result, kResultOk);
    ASSERT_TRUE(in);
    EXPECT_EQ(rec->alive.load(), 1);
    // Instance gives back the reference of each face query at once, so only the creation reference
    // is left.
    EXPECT_EQ(testhost::RefCountOf(in.component), 1u);
    // Release returns the remaining count, and 0 means the object is gone, which the alive count
    // below confirms. The destructor of Instance then finds a null component and does not release
    // again.
    EXPECT_EQ(in.releaseLast(), 0u);
    EXPECT_EQ(rec->alive.load(), 0);
}

TEST(ComponentObject, AllFacesShareOneCount) {
    auto rec = newRecording();
    Instance in(make<ProgramProcessor>(rec));
    ASSERT_TRUE(in);
    // This face exists because ProgramProcessor offers a program list; the addRef below needs it.
    ASSERT_NE(in.units, nullptr);

    void* controller = nullptr;
    ASSERT_EQ(in.audio->vtbl->queryInterface(in.audio, testhost::IidArg(kIEditControllerIID), &controller), kResultOk);
    // Asking through another face must give the same pointer as the earlier query, not a new
    // object.
    EXPECT_EQ(controller, in.controller);
    EXPECT_EQ(testhost::RefCountOf(in.component), 2u);

    // addRef through one face, release through another: one count moves.
    EXPECT_EQ(in.units->vtbl->addRef(in.units), 3u);
    // The count goes from 3 to 2 here and to 1 on the next line, which leaves the creation
    // reference for Instance to drop.
    EXPECT_EQ(in.audio->vtbl->release(in.audio), 2u);
    EXPECT_EQ(in.controller->vtbl->release(in.controller), 1u);
    for (void* face : facesOf(in)) EXPECT_EQ(testhost::RefCountOf(face), 1u);
    EXPECT_EQ(rec->alive.load(), 1);
}

TEST(ComponentObject, QueryInterfaceTable) {
    auto rec = newRecording();
    Instance plain(make<RecordingProcessor>(rec));
    Instance programs(make<ProgramProcessor>(rec));
    Instance midi(make<MidiProcessor>(rec));
    ASSERT_TRUE(plain && programs && midi);

    // The order must match the expected array below, because a Want value is used as its index.
    // kNone is last and lands on the null entry.
    enum Want { kComponentFace, kAudioFace, kControllerFace, kUnitsFace, kMidiFace, kRequirementsFace, kNone };
    struct Case {
        const char* name;
        const Instance* in;
        UID iid;
        Want want;
    };
    // FUnknown and IPluginBase both resolve to the component face, so a host that compares
    // identities gets one answer whichever face it asks. The optional interfaces appear twice,
    // once with and once without the capability behind them.
    const Case cases[] = {
        {"FUnknown", &plain, kFUnknownIID, kComponentFace},
        {"IPluginBase", &plain, kIPluginBaseIID, kComponentFace},
        {"IComponent", &plain, kIComponentIID, kComponentFace},
        {"IAudioProcessor", &plain, kIAudioProcessorIID, kAudioFace},
        {"IEditController", &plain, kIEditControllerIID, kControllerFace},
        {"IUnitInfo without programs", &plain, kIUnitInfoIID, kNone},
        {"IUnitInfo with programs", &programs, kIUnitInfoIID, kUnitsFace},
        {"IMidiMapping without mapper", &programs, kIMidiMappingIID, kNone},
        {"IMidiMapping with mapper", &midi, kIMidiMappingIID, kMidiFace},
        {"IUnitInfo with mapper only", &midi, kIUnitInfoIID, kNone},
        {"IProcessContextRequirements", &plain, kIProcessContextRequirementsIID, kRequirementsFace},
        {"IPlugView", &plain, kIPlugViewIID, kNone},
        {"IEditController2", &plain, kIEditController2IID, kNone},
        {"IConnectionPoint", &plain, kIConnectionPointIID, kNone},
    };
    // Each case runs once per face of its instance, so the programs instance is asked five times
    // and the plain one four times.
    for (const Case& c : cases) {
        const Instance& in = *c.in;
        void* const expected[] = {in.component, in.audio, in.controller, in.units, in.midi, in.requirements, nullptr};
        // Every face answers the same way.
        for (void* face : facesOf(in)) {
            SCOPED_TRACE(testing::Message() << c.name << " via face " << face);
            // A non-null start value shows that a refused query writes null instead of leaving the
            // pointer alone.
            void* out = reinterpret_cast<void*>(0x1);
            // The cast relies on each face beginning with a pointer to a table whose first entries
            // are those of FUnknown.
            const tresult r = static_cast<FUnknown*>(face)->vtbl->queryInterface(face, testhost::IidArg(c.iid), &out);
            if (c.want == kNone) {
                EXPECT_EQ(r, kNoInterface);
                EXPECT_EQ(out, nullptr);
                // A refused query must not add a reference, so only the creation reference
                // remains.
                EXPECT_EQ(testhost::RefCountOf(in.component), 1u);
            } else {
                EXPECT_EQ(r, kResultOk);
                EXPECT_EQ(out, expected[c.want]);
                EXPECT_EQ(testhost::RefCountOf(in.component), 2u);
                // Returns the reference the query added. Without this the count would grow with
                // each face and the checks for 1 and 2 would fail from the second round on.
                if (out != nullptr) static_cast<FUnknown*>(out)->vtbl->release(out);
            }
        }
    }
}

// A null interface id still clears the result pointer, and a null result pointer is reported
// instead of written through. Neither call may leave a reference behind.
TEST(ComponentObject, QueryInterfaceRejectsNullArguments) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(in.component->vtbl->queryInterface(in.component, nullptr, &out), kInvalidArgument);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(in.component->vtbl->queryInterface(in.component, testhost::IidArg(kIComponentIID), nullptr), kInvalidArgument);
    EXPECT_EQ(testhost::RefCountOf(in.component), 1u);
}

TEST(ComponentObject, IdsGrowAndAreNeverReused) {
    auto rec = newRecording();
    // Held by pointer so that it can be destroyed in the middle of the test, before the third
    // instance is made.
    auto a = std::make_unique<Instance>(make<RecordingProcessor>(rec));
    Instance b(make<RecordingProcessor>(rec));
    ASSERT_TRUE(*a && b);
    const uintptr_t first = a->id();
    EXPECT_GT(first, 0u);
    // The exact step of one holds only while nothing else creates a component between these
    // instances.
    EXPECT_EQ(b.id(), first + 1);
    a.reset();
    EXPECT_EQ(bridge::lookupComponent(first), nullptr);
    Instance c(make<RecordingProcessor>(rec));
    ASSERT_TRUE(c);
    // If the first id is n, this one is n + 2 although n is free again. A stale id therefore finds
    // nothing instead of finding a newer component.
    EXPECT_EQ(c.id(), first + 2);
    EXPECT_NE(bridge::lookupComponent(b.id()), nullptr);
    EXPECT_NE(bridge::lookupComponent(c.id()), nullptr);
    // Ids start above 0, so 0 finds no component, and neither does an id far beyond the last one
    // given out.
    EXPECT_EQ(bridge::lookupComponent(0), nullptr);
    EXPECT_EQ(bridge::lookupComponent(c.id() + 1000), nullptr);
}

TEST(ComponentObject, RefusedProgramListMakesNoInstance) {
    auto rec = newRecording();
    bridge::FactoryProgramList bad = testPrograms();
    // One past the end: with three names the valid defaults are 0 to 2, and this sets 3.
    bad.DefaultIndex = int32_t(bad.Names.size());
    // Capture has to start before the Instance is built, because the message is written during
    // creation.
    testing::internal::CaptureStderr();
    // The configure step changes the list before createInstance receives the processor, so the
    // list is already bad when it is checked.
    Instance in(make<ProgramProcessor>(rec, {}, [bad](ProgramProcessor& p) { p.list = bad; }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(in.result, kNoInterface);
    EXPECT_FALSE(in);
    EXPECT_EQ(err, "tessel: invalid factory program list: invalid argument\n");
    // The processor had been made by the time the list was refused, so this shows that the failed
    // creation also destroyed it.
    EXPECT_EQ(rec->alive.load(), 0);
}

TEST(Component, FixedAnswers) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    char8 cid[16] = {};
    // Component and controller are faces of one object here, so there is no separate controller
    // class to name.
    EXPECT_EQ(in.component->vtbl->getControllerClassId(in.component, cid), kNotImplemented);
    EXPECT_EQ(in.component->vtbl->getRoutingInfo(in.component, nullptr, nullptr), kNotImplemented);
    EXPECT_EQ(in.component->vtbl->setIoMode(in.component, kAdvanced), kResultOk);
    EXPECT_EQ(in.controller->vtbl->initialize(in.controller, nullptr), kResultOk);
    EXPECT_EQ(in.controller->vtbl->terminate(in.controller), kResultOk);
}

TEST(Component, InitializeUsesItsOwnRateWhateverTheHostRuns) {
    auto rec = newRecording();
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_TRUE(in);
    EXPECT_EQ(in.component->vtbl->initialize(in.component, nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 96000.0};
    EXPECT_EQ(in.audio->vtbl->setupProcessing(in.audio, &setup), kResultOk);
    EXPECT_EQ(in.component->vtbl->initialize(in.component, nullptr), kResultOk);
    // The second initialize goes back to 48000 although the host set 96000, but it keeps the
    // host's block size of 256 in place of the initial 8192.
    const std::vector<std::pair<double, int32_t>> want{{48000.0, 8192}, {96000.0, 256}, {48000.0, 256}};
    EXPECT_EQ(initializesOf(*rec->last), want);
}

TEST(Component, BusCount) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 want;
    };
    // The two audio inputs are the main one and the sidechain. Unknown media types such as 2 and
    // -1, and the unknown direction 2, count as zero buses instead of failing.
    const Case cases[] = {{kAudio, kInput, 2}, {kAudio, kOutput, 1}, {kEvent, kInput, 0},
                          {kEvent, kOutput, 0}, {2, kInput, 0},     {-1, kInput, 0},
                          {kAudio, 2, 0}};
    // The uninitialized round must come first, since initialize is not undone between rounds. Both
    // rounds expect the same counts, so a host may ask before it initializes.
    for (bool initialized : {false, true}) {
        if (initialized) {
            ASSERT_EQ(in.component->vtbl->initialize(in.component, nullptr), kResultOk);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " dir " << c.dir << " initialized " << initialized);
            EXPECT_EQ(in.component->vtbl->getBusCount(in.component, c.type, c.dir), c.want);
        }
    }
}

TEST(Component, BusCountWithoutConfigurationIsZero) {
    // Creation succeeds even though the processor has no buses; the queries then report none
    // instead of failing on the missing configuration.
    Instance in(make<RecordingProcessor>(newRecording(), Options{.noBuses = true}));
    ASSERT_TRUE(in);
    EXPECT_EQ(in.component->vtbl->getBusCount(in.component, kAudio, kInput), 0);
    BusInfo info{};
    EXPECT_EQ(in.component->vtbl->getBusInfo(in.component, kAudio, kInput, 0, &info), kResultFalse);
}

TEST(Component, BusInfo) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 index;
        tresult want;
        const char* name;
        int32 channels;
        BusType busType;
        uint32 flags;
    };
    // An index counts within one media type and direction: Sidechain is the third bus added, after
    // Output, yet it is input 1. Its flags are 0 because it is declared inactive by default.
    const Case cases[] = {
        {kAudio, kInput, 0, kResultOk, "Input", 2, kMain, kDefaultActive},
        {kAudio, kInput, 1, kResultOk, "Sidechain", 1, kAux, 0},
        {kAudio, kOutput, 0, kResultOk, "Output", 2, kMain, kDefaultActive},
        {kAudio, kInput, 2, kResultFalse, "", 0, 0, 0},
        {kAudio, kOutput, -1, kResultFalse, "", 0, 0, 0},
        {kEvent, kInput, 0, kResultFalse, "", 0, 0, 0},
        {2, kInput, 0, kResultFalse, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " dir " << c.dir << " index " << c.index);
        BusInfo info{};
        ASSERT_EQ(in.component->vtbl->getBusInfo(in.component, c.type, c.dir, c.index, &info), c.want);
        // Rows that expect a failure check the return code alone, so their remaining columns are
        // only fillers.
        if (c.want != kResultOk) continue;
        EXPECT_EQ(info.mediaType, c.type);
        EXPECT_EQ(info.direction, c.dir);
        EXPECT_EQ(info.channelCount, c.channels);
        EXPECT_EQ(FromString128(info.name), c.name);
        EXPECT_EQ(info.busType, c.busType);
        EXPECT_EQ(info.flags, c.flags);
    }
    EXPECT_EQ(in.component->vtbl->getBusInfo(in.component, kAudio, kInput, 0, nullptr), kResultFalse);
}

TEST(Component, LongBusNameIsCutTo127Units) {
    // The name field holds 128 units including the terminator, so 127 of these 200 characters fit.
    const std::string name(200, 'b');
    Instance in(make<RecordingProcessor>(newRecording(), Options{.inputBusName = name}));
    ASSERT_TRUE(in);
    BusInfo info;
    // Filling the struct with a non-zero pattern means the terminator checked below must have been
    // written by the call, not left over from a cleared buffer.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(in.component->vtbl->getBusInfo(in.component, kAudio, kInput, 0, &info), kResultOk);
    // The assert stops at the first wrong unit and prints its index.
    for (int i = 0; i < 127; ++i) ASSERT_EQ(info.name[i], u'b') << i;
    EXPECT_EQ(info.name[127], 0);
}

TEST(Component, ActivateBusNeedsTheCachedConfiguration) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IComponent* c = in.component;
    // The sidechain exists, yet activating it fails until initialize has run; the first row of the
    // table repeats the same call and succeeds.
    EXPECT_EQ(c->vtbl->activateBus(c, kAudio, kInput, 1, 1), kResultFalse);
    ASSERT_EQ(c->vtbl->initialize(c, nullptr), kResultOk);
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 index;
        TBool state;
        tresult want;
    };
    // The second row switches a bus off, so both states are accepted. The other rows name an
    // index, an event bus and a media type that the configuration does not have.
    const Case cases[] = {{kAudio, kInput, 1, 1, kResultOk}, {kAudio, kOutput, 0, 0, kResultOk},
                          {kAudio, kInput, 2, 1, kResultFalse}, {kEvent, kInput, 0, 1, kResultFalse},
                          {5, kInput, 0, 1, kResultFalse}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " dir " << k.dir << " index " << k.index);
        EXPECT_EQ(c->vtbl->activateBus(c, k.type, k.dir, k.index, k.state), k.want);
    }
    // The default flag stays what the configuration declares.
    BusInfo info{};
    // The first case has just activated this bus, so flags of 0 show that activation does not
    // change the declared default.
    ASSERT_EQ(c->vtbl->getBusInfo(c, kAudio, kInput, 1, &info), kResultOk);
    EXPECT_EQ(info.flags, 0u);
}

TEST(Component, BusArrangementFromChannelCount) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    // Starts at a value that is neither arrangement, so the checks below see only what the call
    // wrote.
    SpeakerArrangement arr = 0xFFFF;
    EXPECT_EQ(in.audio->vtbl->getBusArrangement(in.audio, kInput, 0, &arr), kResultOk);
    EXPECT_EQ(arr, kStereo);
    EXPECT_EQ(in.audio->vtbl->getBusArrangement(in.audio, kInput, 1, &arr), kResultOk);
    EXPECT_EQ(arr, kMono);
    EXPECT_EQ(in.audio->vtbl->getBusArrangement(in.audio, kOutput, 1, &arr), kResultFalse);
}

TEST(Component, SetActiveReachesTheProcessor) {
    auto rec = newRecording();
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_TRUE(in);
    EXPECT_EQ(in.component->vtbl->setActive(in.component, 1), kResultOk);
    EXPECT_EQ(in.component->vtbl->setActive(in.component, 0), kResultOk);
    // Both calls reach the processor in the host's order, with the integer state turned into a
    // bool.
    EXPECT_EQ(statesOf(*rec->last, CallKind::SetActive), (std::vector<bool>{true, false}));
    // The exception must not leave the table call; the host sees it as kResultFalse.
    throwIn(*rec->last, "SetActive");
    // Keeps the output of the failing call out of the test log; its text is not compared.
    testing::internal::CaptureStderr();
    EXPECT_EQ(in.component->vtbl->setActive(in.component, 1), kResultFalse);
    testing::internal::GetCapturedStderr();
}

TEST(Component, DeactivateClearsTheContextCountersAndQueues) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    // Setup, activation and start of processing follow the order a VST3 host uses, and the block
    // must not exceed the 64 samples announced here.
    ASSERT_EQ(in.audio->vtbl->setupProcessing(in.audio, &setup), kResultOk);
    ASSERT_EQ(in.component->vtbl->setActive(in.component, 1), kResultOk);
    ASSERT_EQ(in.audio->vtbl->setProcessing(in.audio, 1), kResultOk);
    testhost::ProcessBlock block({2, 1}, {2}, 64);
    block.setNumSamples(64);
    // All 130 changes are for one parameter at offset 0, two more than the context can hold. The
    // counters below show 128 kept and 2 coalesced.
    for (int i = 0; i < 130; ++i) block.inputChanges().add(kMixID, 0, i / 130.0);
    block.inputEvents().noteOn(0, 60, 0.5f, 10);
    ASSERT_EQ(in.audio->vtbl->process(in.audio, &block.data()), kResultOk);

    // The context is internal, so it is reached through the registry. The same pointer is read
    // again after deactivation, which shows that the context is cleared in place.
    process::Context* ctx = bridge::lookupComponent(in.id())->component->audio.CurrentContext();
    ASSERT_NE(ctx, nullptr);
    // The numbers 128 and 2 depend on this capacity, so the test stops here if it changes.
    ASSERT_EQ(ctx->ChangeCapacity(), 128u);
    EXPECT_EQ(ctx->ChangeCount(), 128);
    EXPECT_EQ(ctx->CoalescedCount(), 2);
    EXPECT_EQ(ctx->Events().inputQueue.Len(), 1u);

    // Processing stops before the component is deactivated, the reverse of the start order.
    ASSERT_EQ(in.audio->vtbl->setProcessing(in.audio, 0), kResultOk);
    ASSERT_EQ(in.component->vtbl->setActive(in.component, 0), kResultOk);
    EXPECT_EQ(ctx->ChangeCount(), 0);
    EXPECT_EQ(ctx->CoalescedCount(), 0);
    EXPECT_EQ(ctx->DroppedCount(), 0);
    EXPECT_EQ(ctx->Events().inputQueue.Len(), 0u);
}

// Values of every parameter of an instance, by id.
std::vector<double> valuesOf(const Instance& in) {
    // The values come in the fixed order Pitch, Mix, Mode, which the literal lists in the state
    // tests rely on.
    std::vector<double> out;
    for (uint32_t id : {kPitchID, kMixID, kModeID})
        out.push_back(in.controller->vtbl->getParamNormalized(in.controller, id));
    return out;
}

TEST(ComponentState, RoundTripRestoresEveryValue) {
    Instance source(make<StatefulProcessor>(newRecording()));
    ASSERT_TRUE(source);
    IEditController* ec = source.controller;
    // These values differ from the defaults and have exact binary forms, so the comparisons after
    // the round trip can be for equality.
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kPitchID, 0.75), kResultOk);
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kMixID, 0.125), kResultOk);
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kModeID, 1.0), kResultOk);
    testhost::MemoryStream saved;
    // The expected size is 65 bytes: 14 for the header, 36 for three records of 12, 4 for the
    // marker, 8 for the length and 3 custom bytes.
    ASSERT_EQ(source.component->vtbl->getState(source.component, saved.iface()), kResultOk);
    // Magic, version, count, three records, marker, length, three custom bytes.
    EXPECT_EQ(saved.bytes().size(), 14u + 3 * 12 + 4 + 8 + 3);
    const std::vector<double> want = valuesOf(source);
    EXPECT_EQ(want, (std::vector<double>{0.75, 0.125, 1.0}));

    struct Case {
        const char* name;
        bool viaController;
    };
    // A host may load the state through either face, and both must restore the same values and
    // custom bytes.
    for (const Case c : {Case{"IComponent::setState", false}, Case{"IEditController::setComponentState", true}}) {
        SCOPED_TRACE(c.name);
        Instance fresh(make<StatefulProcessor>(newRecording()));
        ASSERT_TRUE(fresh);
        // Without this check, a load that did nothing could pass if the defaults happened to equal
        // the saved values.
        ASSERT_NE(valuesOf(fresh), want);
        // Each load reads its own copy of the bytes, so the first pass cannot leave the stream at
        // its end for the second.
        testhost::MemoryStream in(saved.bytes());
        const tresult r = c.viaController ? fresh.controller->vtbl->setComponentState(fresh.controller, in.iface())
                                          : fresh.component->vtbl->setState(fresh.component, in.iface());
        EXPECT_EQ(r, kResultOk);
        EXPECT_EQ(valuesOf(fresh), want);
        auto* w = bridge::lookupComponent(fresh.id());
        ASSERT_NE(w, nullptr);
        // The component holds its processor by a general type; the cast gives access to the custom
        // bytes that the load handed over.
        auto* p = dynamic_cast<StatefulProcessor*>(w->component->core.processor.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->caps::Stateful::loaded, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(ComponentState, FailuresReportFalse) {
    auto rec = newRecording();
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_TRUE(in);
    IComponent* c = in.component;

    // A null stream is refused before anything is observed.
    rec->last->clearRecords();
    EXPECT_EQ(c->vtbl->setState(c, nullptr), kResultFalse);
    EXPECT_TRUE(rec->last->observed().empty());
    EXPECT_EQ(c->vtbl->getState(c, nullptr), kResultFalse);

    // Taken before the failing loads and compared after them: a load that fails must not leave
    // some parameters changed.
    const std::vector<double> before = valuesOf(in);
    testhost::MemoryStream garbage(std::vector<uint8_t>{'T', 'E', 'S', 'S', 'E', 'X', 2, 0, 0, 0});
    EXPECT_EQ(c->vtbl->setState(c, garbage.iface()), kResultFalse);
    testhost::MemoryStream failing;
    failing.failAfter(testhost::StreamOp::Write, 0);
    EXPECT_EQ(c->vtbl->getState(c, failing.iface()), kResultFalse);
    testhost::MemoryStream unreadable(std::vector<uint8_t>(64, 0));
    // This stream can neither seek nor be read, so the load has to report the read error without
    // relying on a position.
    unreadable.makeNonSeekable().failAfter(testhost::StreamOp::Read, 0);
    EXPECT_EQ(c->vtbl->setState(c, unreadable.iface()), kResultFalse);
    EXPECT_EQ(valuesOf(in), before);

    Instance noRegistry(make<RecordingProcessor>(newRecording(), Options{.noRegistry = true}));
    ASSERT_TRUE(noRegistry);
    testhost::MemoryStream out;
    EXPECT_EQ(noRegistry.component->vtbl->getState(noRegistry.component, out.iface()), kResultFalse);
    // The missing registry is noticed before anything is written, so the host is not left with
    // half a state.
    EXPECT_TRUE(out.bytes().empty());
}

// Every message of the component's own operations, exactly as written.
TEST(ComponentState, EveryMessageIsExact) {
    Instance plain(make<RecordingProcessor>(newRecording()));
    Instance noRegistry(make<RecordingProcessor>(newRecording(), Options{.noRegistry = true}));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(noRegistry);
    // Goes past the interface tables to the component itself, because a tresult would lose the
    // message and the error identity checked here.
    auto impl = [](const Instance& in) { return bridge::lookupComponent(in.id())->component.get(); };
    auto setState = [&](const Instance& in, std::vector<uint8_t> bytes) {
        testhost::MemoryStream s(std::move(bytes));
        return impl(in)->SetState(s.iface());
    };
    auto getState = [&](const Instance& in) {
        testhost::MemoryStream s;
        return impl(in)->GetState(s.iface());
    };
    struct Case {
        const char* what;
        Status st;
        std::string want;
        // Null when the message is compared without checking for a known error.
        const Error* sentinel;
    };
    // The calls run while this table is being built, so both instances have to exist by now. The
    // cut blob ends inside the header and is reported as a read error, while the full-length one
    // with a wrong magic is a format error.
    const std::vector<Case> cases = {
        {"sentinel", bridge::ErrNoParameterRegistry, "processor has no parameter registry",
         &bridge::ErrNoParameterRegistry},
        {"get without registry", getState(noRegistry), "get component state: processor has no parameter registry",
         &bridge::ErrNoParameterRegistry},
        {"set without registry", setState(noRegistry, std::vector<uint8_t>(10, 0)),
         "set component state: processor has no parameter registry", &bridge::ErrNoParameterRegistry},
        {"set with a bad blob", setState(plain, {'T', 'E', 'S', 'S', 'E', 'X', 2, 0, 0, 0}),
         "set component state: invalid state format: bad magic header", &state::ErrInvalidFormat},
        {"set with a cut blob", setState(plain, {'T', 'E', 'S'}),
         "set component state: read state header: unexpected EOF", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.st.ok());
        EXPECT_EQ(c.st.message(), c.want);
        if (c.sentinel != nullptr) {
            // The added prefix must not hide the cause: callers can still match the original error
            // inside the wrapped one.
            EXPECT_TRUE(is(c.st, *c.sentinel));
        }
    }
}

TEST(ComponentState, LatencyChangeIsNotifiedAfterALoad) {
    auto rec = newRecording();
    testhost::ComponentHandler handler;  // outlives the instance, which holds it
    Instance in(make<LatencyProcessor>(rec));
    ASSERT_TRUE(in);
    ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, handler.handler()), kResultOk);
    testhost::MemoryStream same;
    // Saved while Mix has its default of 1, which stands for a latency of 100 samples.
    ASSERT_EQ(in.component->vtbl->getState(in.component, same.iface()), kResultOk);

    // The processor's own notifier reaches the host too.
    auto* p = dynamic_cast<LatencyProcessor*>(rec->last);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->hasNotifier());
    p->notifyLatency(100);  // the latency itself follows Mix
    EXPECT_EQ(handler.count(testhost::HandlerMethod::RestartComponent), 1u);

    // Mix at 0.5 lowers the latency to 50, so the load below brings it back to 100 and counts as a
    // change. Setting the parameter causes no restart by itself, as the total of two shows.
    ASSERT_EQ(in.controller->vtbl->setParamNormalized(in.controller, kMixID, 0.5), kResultOk);
    // Saving left the stream at its end, so it is rewound before each load.
    same.setPosition(0);
    ASSERT_EQ(in.component->vtbl->setState(in.component, same.iface()), kResultOk);
    auto restarts = handler.callsOf(testhost::HandlerMethod::RestartComponent);
    // One restart came from the notifier and one from the load.
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_EQ(restarts[1].flags, kLatencyChanged);

    // Loading the state it already has changes no latency.
    same.setPosition(0);
    ASSERT_EQ(in.component->vtbl->setState(in.component, same.iface()), kResultOk);
    EXPECT_EQ(handler.count(testhost::HandlerMethod::RestartComponent), 2u);
}

// The processor's Terminate answers each initialize once, whether the host
// or the final release brings it.
TEST(ComponentLifecycle, TerminateRunsOncePerInitialize) {
    struct Case {
        const char* name;
        const char* host;  // the host's calls in order: I initialize, T terminate
        bool failFirst;    // the first Terminate is refused
        // Refused attempts count too: a failed terminate followed by a successful one on release
        // makes 2.
        int wantTerminates;
        const char* wantLog;
    };
    // Even a component the host never initialized is terminated once on release. In "IIT" the
    // second initialize adds no extra Terminate, while in "ITI" the later initialize makes another
    // one due, which the release brings.
    const Case cases[] = {
        {"final release without terminate", "", false, 1, ""},
        {"terminate, then final release", "T", false, 1, ""},
        {"terminate twice", "TT", false, 1, ""},
        {"initialize twice, terminate", "IIT", false, 1, ""},
        {"initialize, terminate, twice", "ITIT", false, 2, ""},
        {"initialize after terminate, then final release", "ITI", false, 2, ""},
        {"failed terminate is tried again on release", "T", true, 2, ""},
        {"terminate failing on release", "", true, 1,
         "tessel: terminate component on final release: terminate refused\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = newRecording();
        Instance in(make<RecordingProcessor>(rec));
        ASSERT_TRUE(in);
        // The last argument limits the refusal to one call, so a retry on release succeeds and
        // logs nothing.
        if (c.failFirst) rec->last->failWith(CallKind::Terminate, Error("terminate refused"), 1);
        // Only the first terminate of the host can be refused, so the flag is cleared after it.
        bool refused = c.failFirst;
        for (const char* call = c.host; *call != '\0'; ++call) {
            if (*call == 'I') {
                EXPECT_EQ(in.component->vtbl->initialize(in.component, nullptr), kResultOk);
            } else {
                EXPECT_EQ(in.component->vtbl->terminate(in.component), refused ? kResultFalse : kResultOk);
                refused = false;
            }
        }
        // Capture covers the release alone, so wantLog describes just what that step writes.
        testing::internal::CaptureStderr();
        EXPECT_EQ(in.releaseLast(), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.wantLog);
        // The total is added up when the processor is destroyed, so it can be read only after the
        // release above.
        EXPECT_EQ(rec->terminates.load(), c.wantTerminates);
        EXPECT_EQ(rec->alive.load(), 0);
    }
}

TEST(ComponentLifecycle, WithoutTerminatingCapabilityTerminateIsOk) {
    auto rec = newRecording();
    Instance in(make<PlainProcessor>(rec));
    ASSERT_TRUE(in);
    // With no Terminate to forward to, the call still succeeds, and the release afterwards
    // destroys the processor as usual.
    EXPECT_EQ(in.component->vtbl->terminate(in.component), kResultOk);
    EXPECT_EQ(in.releaseLast(), 0u);
    EXPECT_EQ(rec->alive.load(), 0);
}

TEST(ComponentLifecycle, FinalReleaseDropsTheHandler) {
    // Declared outside the block so that it is still there to be checked once the instance has
    // gone.
    testhost::ComponentHandler handler;
    {
        Instance in(make<RecordingProcessor>(newRecording()));
        ASSERT_TRUE(in);
        ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, handler.handler()), kResultOk);
        // One reference is the handler's own and one is held by the component.
        EXPECT_EQ(handler.refCount(), 2u);
    }
    // Leaving the block released the component, which must give back its one reference. The next
    // check catches a second release that the count alone might not reveal.
    EXPECT_EQ(handler.refCount(), 1u);
    EXPECT_FALSE(handler.overReleased());
}

}  // namespace
}  // namespace componenttest
