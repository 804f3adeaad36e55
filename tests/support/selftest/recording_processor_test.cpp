/*
 * Exercises the configurable processor that other tests put behind the bridge. Mixins decide which
 * optional interfaces it has, a Config shapes its answers, and injected faults make chosen calls
 * fail. Each ProcessAudio call is recorded as one piece, and automation changes and applied
 * programs note how many pieces came before them, which lets a test rebuild the order of events.
 * Recording on the audio path must not allocate, so that the recorder can serve in real-time
 * tests.
 */
#include "tests/support/recording_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/alloc_counter.h"

namespace testhost {
namespace {

using namespace tessel;

TEST(SupportRecordingProcessor, CapabilitiesAreExactlyTheChosenMixins) {
    TestProcessor<caps::Terminating, caps::Observer> p;
    // The casts start from the base class because that is how optional interfaces are discovered
    // at run time; a mixin that was not chosen must give null.
    bridge::Processor* base = &p;
    EXPECT_NE(dynamic_cast<bridge::TerminatingProcessor*>(base), nullptr);
    EXPECT_NE(dynamic_cast<bridge::HostCallObserver*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<bridge::StatefulProcessor*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<bridge::FactoryProgramProvider*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<bridge::AutomationParameterProcessor*>(base), nullptr);

    TestProcessor<> bare;
    bridge::Processor* plain = &bare;
    EXPECT_EQ(dynamic_cast<bridge::HostCallObserver*>(plain), nullptr);
    EXPECT_EQ(dynamic_cast<bridge::TerminatingProcessor*>(plain), nullptr);

    FullProcessor full;
    bridge::Processor* all = &full;
    EXPECT_NE(dynamic_cast<bridge::EditorStateProvider*>(all), nullptr);
    EXPECT_NE(dynamic_cast<bridge::MIDIControllerMapper*>(all), nullptr);
}

TEST(SupportRecordingProcessor, PiecesRecordWhatTheContextHolds) {
    TestProcessor<> p;
    // The order given here is the order of the values in each piece: parameter 1 first, then
    // parameter 0.
    p.watch({1, 0});
    process::Context ctx(512, 128, p.registry());
    std::vector<float> in(512, 0.5f), out(512, 0.0f);
    ctx.Input.push_back(in);
    ctx.Output.push_back(out);
    ctx.SetNumSamples(100);
    ctx.Transport.IsPlaying = true;
    ctx.Transport.ProjectTimeSamples = 1200;
    midi::Event e;
    e.Type = midi::EventType::NoteOn;
    e.Offset = 50;
    e.Data1 = 60;
    ctx.Events().inputQueue.Add(e);
    p.param(1)->SetNormalized(0.75);
    p.ProcessAudio(ctx);
    // The same context is reused with a new length, so the first piece must have kept its own copy
    // of the values that change.
    ctx.SetNumSamples(212);
    p.param(1)->SetNormalized(0.25);
    p.ProcessAudio(ctx);

    EXPECT_EQ(p.blockLengths(), (std::vector<int32_t>{100, 212}));
    auto pieces = p.pieces();
    ASSERT_EQ(pieces.size(), 2u);
    // Parameter 1 was 0.75 during the first call and 0.25 during the second; parameter 0 was never
    // touched and stays at 0.5.
    EXPECT_EQ(pieces[0].watched, (std::vector<double>{0.75, 0.5}));
    EXPECT_EQ(pieces[1].watched, (std::vector<double>{0.25, 0.5}));
    ASSERT_EQ(pieces[0].events.size(), 1u);
    EXPECT_EQ(pieces[0].events[0].Offset, 50);
    EXPECT_TRUE(pieces[0].transport.IsPlaying);
    EXPECT_EQ(pieces[0].transport.ProjectTimeSamples, 1200);
    ASSERT_EQ(pieces[0].inputs.size(), 1u);
    // The recorded input refers to the caller's buffer and is not a copy, so the buffer has to
    // outlive any reading of its samples.
    EXPECT_EQ(pieces[0].inputs[0].data, in.data());
    // The default audio is a copy of input to output.
    EXPECT_EQ(out[511], 0.5f);
}

TEST(SupportRecordingProcessor, RecordingOnTheAudioPathAllocatesNothing) {
    TestProcessor<caps::Observer, caps::AutomationParameters> p;
    p.watch({0});
    process::Context ctx(256, 128, p.registry());
    std::vector<float> in(256), out(256);
    ctx.Input.push_back(in);
    ctx.Output.push_back(out);
    ctx.SetNumSamples(256);
    midi::Event e;
    e.Type = midi::EventType::NoteOn;
    ctx.Events().inputQueue.Add(e);
    bridge::HostCall call{"IAudioProcessor.process.parameter", {0, 100, 0}, 0.25};
    AllocationCounter counter;
    // Setup stays outside the counted span, and so do the queries below, which build their
    // results.
    counter.start();
    for (int i = 0; i < 8; ++i) {
        p.ObserveHostCall(call);
        p.AutomationParameterChanged(0, 0.25);
        p.ProcessAudio(ctx);
    }
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(p.pieceCount(), 8u);
    auto seen = p.observed("IAudioProcessor.process.parameter");
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].ints[1], 100);
    EXPECT_EQ(seen[0].value, 0.25);
    auto autos = p.automation();
    ASSERT_EQ(autos.size(), 8u);
    // One automation change comes before each piece, so the change at index 3 has three finished
    // pieces ahead of it.
    EXPECT_EQ(autos[3].piece, 3u);
}

TEST(SupportRecordingProcessor, AppliedProgramsKeepTheirPlaceAmongThePieces) {
    TestProcessor<caps::Programs> p;
    p.target = 1;
    process::Context ctx(256, 128, p.registry());
    ctx.SetNumSamples(64);
    p.ApplyFactoryProgram(2);
    p.ProcessAudio(ctx);
    p.ProcessAudio(ctx);
    p.ApplyFactoryProgram(1);
    EXPECT_EQ(p.applied, (std::vector<int32_t>{2, 1}));
    // Program 2 came before any piece and program 1 after two, hence 0 and 2.
    EXPECT_EQ(p.appliedBefore, (std::vector<size_t>{0, 2}));
    EXPECT_DOUBLE_EQ(p.param(1)->Normalized(), 0.5);
}

TEST(SupportRecordingProcessor, ConfigurationShapesTheAnswers) {
    RecordingProcessor::Config c;
    c.params = {{3, "Pitch", 0, -12, 12, 0, param::kCanAutomate, "st", "Pt"}};
    c.noBuses = true;
    TestProcessor<caps::MidiMapper> p(std::move(c));
    EXPECT_EQ(p.GetBuses(), nullptr);
    ASSERT_NE(p.param(3), nullptr);
    EXPECT_EQ(p.param(3)->Unit, "st");
    EXPECT_EQ(p.param(3)->ShortName, "Pt");
    EXPECT_EQ(p.param(3)->Name, "Pitch");

    p.setLatency(5);
    EXPECT_EQ(p.GetLatencySamples(), 5);
    // The source takes over from the fixed 5 and is asked on each call: 0.25 * 100 gives 25.
    p.setLatencySource([&p] { return int32_t(p.param(3)->Normalized() * 100); });
    p.param(3)->SetNormalized(0.25);
    EXPECT_EQ(p.GetLatencySamples(), 25);

    // The flag in the first entry lets controller 7 match whatever the first two numbers are, so
    // (5, 9, 7) is found. The second entry has no flag and needs all three: (1, 2, 8) matches, (0,
    // 2, 8) does not.
    p.assignments = {{0, 0, 7, 3, true}, {1, 2, 8, 3}};
    EXPECT_TRUE(p.MIDIControllerAssignment(5, 9, 7).found);
    EXPECT_TRUE(p.MIDIControllerAssignment(1, 2, 8).found);
    EXPECT_FALSE(p.MIDIControllerAssignment(0, 2, 8).found);
    EXPECT_FALSE(p.MIDIControllerAssignment(0, 0, 9).found);
}

TEST(SupportRecordingProcessor, OnDestroyStillReadsTheRecords) {
    // Starts at -1 so that a hook that never ran differs from one that counted zero calls. It is
    // declared outside the inner scope because the hook writes to it while the processor is
    // destroyed.
    int terminates = -1;
    RecordingProcessor::Config c;
    c.onDestroy = [&terminates](const RecordingProcessor& p) { terminates = p.count(CallKind::Terminate); };
    {
        TestProcessor<caps::Terminating> p(std::move(c));
        (void)p.Terminate();
        (void)p.Terminate();
        EXPECT_EQ(terminates, -1);
    }
    EXPECT_EQ(terminates, 2);
}

TEST(SupportRecordingProcessor, InjectedFaultsHitTheChosenCallsTheChosenNumberOfTimes) {
    TestProcessor<caps::Terminating> p;
    // The number is how many calls the fault hits: 1 for one call, 2 for two, -1 for every call
    // until clearFaults.
    p.throwIn(CallKind::Initialize, "boom", 1);
    p.failWith(CallKind::SetActive, Error("refused"), 2);
    // NonStandard throws an int, which a handler for std::exception does not catch.
    p.throwIn(CallKind::Terminate, "odd", -1, RecordingProcessor::Throw::NonStandard);

    EXPECT_THROW((void)p.Initialize(48000, 8192), std::runtime_error);
    EXPECT_TRUE(p.Initialize(44100, 512).ok());
    EXPECT_EQ(p.SetActive(true).message(), "refused");
    EXPECT_FALSE(p.SetActive(true).ok());
    // The two refusals are used up, so the third call succeeds.
    EXPECT_TRUE(p.SetActive(false).ok());
    EXPECT_THROW((void)p.Terminate(), int);
    EXPECT_THROW((void)p.Terminate(), int);
    p.clearFaults();
    EXPECT_TRUE(p.Terminate().ok());

    // The call that threw is counted as well, with its arguments: the first record holds 48000.
    EXPECT_EQ(p.count(CallKind::Initialize), 2);
    auto inits = p.callsOf(CallKind::Initialize);
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].sampleRate, 48000);
    EXPECT_EQ(inits[1].maxBlockSize, 512);
    EXPECT_EQ(p.callsOf(CallKind::SetActive).back().state, false);
}

TEST(SupportRecordingProcessor, CustomStateRoundTripsThroughReaderAndWriter) {
    TestProcessor<caps::Stateful> p;
    p.state = {1, 2, 3, 4, 5};
    MemoryWriter w;
    ASSERT_TRUE(p.SaveCustomState(w).ok());
    EXPECT_EQ(w.bytes(), p.state);
    // Loading stops after 3 of the 5 bytes and leaves 2 in the reader, as a processor that does
    // not read its whole state would.
    p.readLimit = 3;
    MemoryReader r(w.bytes());
    ASSERT_TRUE(p.LoadCustomState(r).ok());
    EXPECT_EQ(p.loaded, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(r.remaining(), 2u);
}

TEST(SupportRecordingProcessor, NoteBusShapeHasOneEventBusEachWay) {
    auto buses = StereoWithNoteBuses();
    EXPECT_EQ(buses->GetBusCount(int32_t(bus::MediaType::Audio), int32_t(bus::Direction::Input)), 1);
    EXPECT_EQ(buses->GetBusCount(int32_t(bus::MediaType::Event), int32_t(bus::Direction::Input)), 1);
    EXPECT_EQ(buses->GetBusCount(int32_t(bus::MediaType::Event), int32_t(bus::Direction::Output)), 1);
    RecordingProcessor::Config config;
    config.buses = buses;
    TestProcessor<> p(config);
    // Compares pointers: the processor returns the very bus object it was given.
    EXPECT_EQ(p.GetBuses(), buses);
}

}  // namespace
}  // namespace testhost
