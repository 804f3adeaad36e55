// The audio face as a host sees it: every call through the raw
// IAudioProcessor (and IEditController) tables of an instance made by
// createInstance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "tessel/vst3/constants.h"
#include "tests/bridge/audio_rig.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/process_block.h"

namespace audiotest {
namespace {

using componenttest::Instance;
using testhost::Direction;
using testhost::ProcessBlock;
namespace v = tessel::vst3;

// Builds a plug-in instance around a processor of type P and keeps a raw pointer to that
// processor, so a test can drive the host tables and then inspect what the processor saw.
template <class P>
struct Made {
    // The factory lambda notes the raw pointer before it returns the unique_ptr, because ownership
    // leaves this struct at that moment. A test checks that the instance is valid before it uses
    // proc.
    Made() : in([this] {
          auto p = makeProcessor<P>(StereoWithNoteOutput());
          proc = p.get();
          return p;
      }) {}

    // Only the block size and the rate vary between tests; realtime mode and 32-bit samples are
    // fixed. The result code is returned unchecked, so a test can also expect a refusal.
    v::tresult setup(int32_t maxBlock = 1024, double rate = 48000) {
        v::ProcessSetup s{v::kRealtime, v::kSample32, maxBlock, rate};
        return TESTHOST_CALL(in.audio, setupProcessing, &s);
    }
    v::tresult process(ProcessBlock& block) { return TESTHOST_CALL(in.audio, process, &block.data()); }

    // Not owned. It has to stay declared before the instance: members are initialised in
    // declaration order, so with the two swapped the nullptr here would overwrite the pointer that
    // the factory stored.
    P* proc = nullptr;
    Instance in;
};

// Two gain changes cut one 512-sample block into three pieces, and each later check converts an
// offset between block time and piece time.
TEST(AudioComponent, SplitThroughTheRawTable) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(TESTHOST_CALL(m.in.component, initialize, nullptr), v::kResultOk);
    ASSERT_EQ(m.setup(), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.component, setActive, 1), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);

    ProcessBlock block;
    block.setNumSamples(512);
    // Changes at 100 and 300 give the pieces [0, 100), [100, 300) and [300, 512), that is 100, 200
    // and 212 samples.
    block.inputChanges().add(kGain, 100, 0.25).add(300, 0.75);
    block.inputEvents().noteOn(0, 60, 0.5f, 150);
    // Replaces the hook that makeProcessor installed: the piece with index 2 emits a note at its
    // own offset 10, and every piece still writes its output samples.
    playOut(*m.proc, {{2, Note(midi::EventType::NoteOn, 10, 0, 60, 127)}});
    ASSERT_EQ(m.process(block), v::kResultOk);

    ASSERT_EQ(m.proc->pieces().size(), 3u);
    EXPECT_EQ(m.proc->pieces()[0].numSamples, 100);
    EXPECT_EQ(m.proc->pieces()[1].numSamples, 200);
    EXPECT_EQ(m.proc->pieces()[2].numSamples, 212);
    // Gain is the first watched parameter. The change at 100 is already in force in the piece that
    // starts there.
    EXPECT_DOUBLE_EQ(m.proc->pieces()[1].watched[0], 0.25);
    ASSERT_EQ(m.proc->pieces()[1].events.size(), 1u);
    // Input events are rebased to the piece: block offset 150 less the piece start 100 is 50.
    EXPECT_EQ(m.proc->pieces()[1].events[0].Offset, 50);
    ASSERT_EQ(block.outputEvents().size(), 1u);
    // Output events are rebased the other way: piece start 300 plus offset 10 is 310. Velocity 127
    // becomes the full 1.0.
    EXPECT_EQ(block.outputEvents().events()[0].sampleOffset, 310);
    EXPECT_EQ(block.outputEvents().events()[0].noteOn.velocity, 1.0f);
    // After the block the controller reports the last automated value, not the first.
    EXPECT_EQ(TESTHOST_CALL(m.in.controller, getParamNormalized, kGain), 0.75);
}

// Steps through the refusals and acceptances of the audio table in one instance. Order matters in
// the second half, where the processing state and the sample size of the same block change between
// calls.
TEST(AudioComponent, ResultCodes) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    const v::SpeakerArrangement stereo[] = {v::kStereo};
    v::SpeakerArrangement mono[] = {v::kMono};
    v::SpeakerArrangement st[] = {v::kStereo};
    v::SpeakerArrangement out[] = {v::kStereo};
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, setBusArrangements, st, 1, out, 1), v::kResultTrue);
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, setBusArrangements, mono, 1, out, 1), v::kResultFalse);
    v::SpeakerArrangement arr = 0;
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, getBusArrangement, v::kInput, 0, &arr), v::kResultOk);
    EXPECT_EQ(arr, stereo[0]);
    // The plug-in has one audio input bus, so index 3 is out of range and the call is refused.
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, getBusArrangement, v::kInput, 3, &arr), v::kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, canProcessSampleSize, v::kSample32), v::kResultTrue);
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, canProcessSampleSize, v::kSample64), v::kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, setupProcessing, nullptr), v::kResultFalse);

    ProcessBlock block;
    block.setNumSamples(64);
    // A non-zero fill, so that the zero expected below can only come from the bridge having
    // cleared the buffer.
    block.fill(Direction::Output, 0, 0, 7.0f);
    ASSERT_EQ(m.setup(), v::kResultOk);
    // Before setProcessing(true): ok, a silent block.
    EXPECT_EQ(m.process(block), v::kResultOk);
    EXPECT_EQ(block.samples(Direction::Output, 0, 0)[0], 0.0f);
    EXPECT_EQ(TESTHOST_CALL(m.in.audio, process, nullptr), v::kResultFalse);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);
    // The record itself now claims 64-bit samples, although the set-up agreed on 32-bit ones. The
    // bridge has to check each block and not rely on the set-up alone.
    block.setSampleSize(v::kSample64);
    EXPECT_EQ(m.process(block), v::kResultFalse);
    // None of the calls so far reached the processor: not the block before setProcessing, not the
    // null record, not the 64-bit block.
    EXPECT_EQ(m.proc->count(CallKind::ProcessAudio), 0);
    block.setSampleSize(v::kSample32);
    EXPECT_EQ(m.process(block), v::kResultOk);
    // The value that the default hook writes, so this block really ran through the processor.
    EXPECT_EQ(block.samples(Direction::Output, 0, 0)[0], 0.5f);
}

// A program chosen through the controller is held until process runs, and is then applied on that
// path. With four programs the normalized value is index / 3, so 2/3 selects program 2 and 1/3
// selects program 1.
TEST(AudioComponent, ProgramSelectedByTheControllerWaitsForTheNextBlock) {
    Made<ProgramProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.controller, setParamNormalized, kProgramParam, 2 / 3.0), v::kResultOk);
    // Nothing may have happened yet: the selection alone must not call into the processor.
    EXPECT_TRUE(timeline(*m.proc).empty());

    ProcessBlock block;
    block.setNumSamples(256);
    ASSERT_EQ(m.process(block), v::kResultOk);
    EXPECT_EQ(timeline(*m.proc), (std::vector<std::string>{"program 2", "process 256"}));

    // Selected again, then carried by the host's own change at offset 128.
    ASSERT_EQ(TESTHOST_CALL(m.in.controller, setParamNormalized, kProgramParam, 1 / 3.0), v::kResultOk);
    block.nextBlock();
    block.setNumSamples(256);
    // The host echoes the same selection as a change at offset 128. The program must then be
    // applied once, at that offset, and not also at the start of the block.
    block.inputChanges().add(kProgramParam, 128, 1 / 3.0);
    // Drops the entries of the first block, so that the next comparison sees this block alone.
    clearTimeline(*m.proc);
    ASSERT_EQ(m.process(block), v::kResultOk);
    EXPECT_EQ(timeline(*m.proc), (std::vector<std::string>{"process 128", "program 1", "process 128"}));
}

// An exception between two pieces must not escape to the host, nor leave the shared context
// narrowed to the piece that failed.
TEST(AudioComponent, FailureInsideASplitBlockIsContainedAndTheNextBlockIsWhole) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);
    // The second piece throws: the first arms the fault, once.
    m.proc->setProcessHook([p = m.proc, armed = true](process::Context&, size_t) mutable {
        // The exchange yields true on the first call only. Without it the next block would arm the
        // fault again and fail as well. The last argument limits the fault to one ProcessAudio
        // call.
        if (std::exchange(armed, false)) p->throwIn(CallKind::ProcessAudio, "piece refused", 1);
    });
    ProcessBlock block;
    block.setNumSamples(512);
    block.inputChanges().add(kGain, 100, 0.25).add(300, 0.75);
    // The contained exception is reported on stderr. Capturing it lets the test check the report
    // and keeps the test output readable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.process(block), v::kResultOk);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("tessel: panic in "), std::string::npos) << log;

    m.proc->clearRecords();
    // The same record is sent again with its changes at 100 and 300, so three pieces are expected
    // once more.
    ASSERT_EQ(m.process(block), v::kResultOk);
    ASSERT_EQ(m.proc->pieces().size(), 3u);
    for (const Piece& p : m.proc->pieces()) {
        EXPECT_EQ(p.inputs.size(), 2u);
        EXPECT_EQ(p.outputs.size(), 2u);
        // Both channel views must match the length of their own piece, here 100, 200 and 212.
        // Views left over from the failed piece would give other lengths.
        EXPECT_EQ(channelLengths(p.inputs), (std::vector<size_t>{size_t(p.numSamples), size_t(p.numSamples)}));
        EXPECT_EQ(p.outputBusChannels, std::vector<size_t>{2});
    }
    // A new setup can replace the context the failed block held.
    EXPECT_EQ(m.setup(512), v::kResultOk);
    ASSERT_EQ(m.process(block), v::kResultOk);
}

// A block that is not processed, or whose processing failed, reaches the
// host as silence on every output channel it gave, flagged silent, and ok:
// never what the buffers held before, never half a block.
TEST(AudioComponent, UnprocessedBlocksAreSilent) {
    // Where the processor throws: not at all, in its first call, or in the second piece after the
    // first has already written samples.
    enum class Fault { kNone, kWholeBlock, kSecondPiece };
    struct Case {
        const char* name;
        bool processing;
        Fault fault;
    };
    const Case cases[] = {
        {"processing off", false, Fault::kNone},
        {"processor throws", true, Fault::kWholeBlock},
        {"second piece throws", true, Fault::kSecondPiece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made<AudioProcessor> m;
        ASSERT_TRUE(m.in);
        ASSERT_EQ(m.setup(), v::kResultOk);
        if (c.processing) {
            ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);
        }
        if (c.fault == Fault::kWholeBlock) m.proc->throwIn(CallKind::ProcessAudio, "block refused", 1);
        if (c.fault == Fault::kSecondPiece) {
            // The first piece writes its samples, then arms the fault.
            m.proc->setProcessHook([p = m.proc](process::Context& ctx, size_t piece) {
                // Writes audible samples before the fault, so that a block left half finished
                // would show up as non-zero output.
                for (auto& ch : ctx.Output) std::fill(ch.begin(), ch.end(), kOutputValue);
                if (piece == 0) p->throwIn(CallKind::ProcessAudio, "piece refused", 1);
            });
        }
        // One output bus more than the plug-in has: the host's buffers all
        // the same.
        ProcessBlock block({2}, {2, 1}, 1024);
        // The buffers hold 1024 samples but the block uses 512, which leaves a tail where writes
        // past the end can be seen.
        block.setNumSamples(512);
        // Splits the block into pieces of 100 and 412 samples; the second-piece case needs this
        // split to have a second piece.
        block.inputChanges().add(kGain, 100, 0.25);
        block.fill(Direction::Output, [](int32_t, int32_t, int32_t) { return 7.0f; });

        testing::internal::CaptureStderr();
        EXPECT_EQ(m.process(block), v::kResultOk);
        const std::string log = testing::internal::GetCapturedStderr();
        // The report must begin the log and name the entry point. Where no fault was armed, the
        // log must not begin with it.
        EXPECT_EQ(log.find("tessel: panic in IAudioProcessor.process: ") == 0, c.fault != Fault::kNone) << log;
        if (c.fault == Fault::kSecondPiece) {
            // Only the first piece was recorded, which confirms that the fault struck in the
            // second.
            ASSERT_EQ(m.proc->pieces().size(), 1u);
        }

        for (int32_t bus = 0; bus < 2; ++bus) {
            const int32_t channels = block.channelCount(Direction::Output, bus);
            // One bit per channel: two channels give 3, one channel gives 1. The extra bus that
            // the plug-in does not know must be flagged as well.
            EXPECT_EQ(block.data().outputs[bus].silenceFlags, (uint64_t(1) << channels) - 1) << "bus " << bus;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const auto out = block.samples(Direction::Output, bus, ch);
                EXPECT_EQ(std::count(out.begin(), out.begin() + 512, 0.0f), 512) << "bus " << bus << " channel " << ch;
                // Sample 512 is the first one outside the block and must keep its fill value.
                EXPECT_EQ(out[512], 7.0f) << "beyond the block";
            }
        }
    }
}

// A refused setupProcessing leaves the previous set-up in force: the next
// block runs at the old rate and the next initialize gets the old block
// size.
TEST(AudioComponent, RefusedSetupLeavesThePreviousOneInForce) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(1024, 48000), v::kResultOk);
    // The fault applies to one Initialize call only, so the component's initialize further down
    // succeeds.
    m.proc->failWith(CallKind::Initialize, Error("96 kHz refused"), 1);
    EXPECT_EQ(m.setup(4096, 96000), v::kResultFalse);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);

    ProcessBlock block;
    block.setNumSamples(256);
    ASSERT_EQ(m.process(block), v::kResultOk);
    ASSERT_EQ(m.proc->pieces().size(), 1u);
    EXPECT_EQ(m.proc->pieces()[0].sampleRate, 48000.0);

    ASSERT_EQ(TESTHOST_CALL(m.in.component, initialize, nullptr), v::kResultOk);
    // Both values come from the accepted set-up; 96000 or 4096 here would mean that the refused
    // one had been stored.
    EXPECT_EQ(lastInitialize(*m.proc), (std::pair<double, int32_t>{48000, 1024}));
}

// What the host is told to provide is what reaches the processor: each
// field group, alone valid, changes the transport the processor sees
// exactly when its requirement flag is reported.
TEST(AudioComponent, ContextRequirementsNameWhatTheProcessorReads) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_NE(m.in.requirements, nullptr);
    const uint32_t flags = TESTHOST_CALL(m.in.requirements, getProcessContextRequirements);
    ASSERT_EQ(m.setup(), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);

    // One field group: the flag that requests it, the state bits that mark it valid, and a setter
    // for its values. The values must differ from those of a default transport, or a group that is
    // read would look unread.
    struct Need {
        const char* name;
        uint32_t flag;
        uint32_t state;
        std::function<void(v::ProcessContext&)> set;
    };
    const Need needs[] = {
        {"system time", v::kNeedSystemTime, v::kSystemTimeValid, [](auto& pc) { pc.systemTime = 99; }},
        {"continuous time", v::kNeedContinousTimeSamples, v::kContTimeValid,
         [](auto& pc) { pc.continousTimeSamples = 4321; }},
        {"project time in quarters", v::kNeedProjectTimeMusic, v::kProjectTimeMusicValid,
         [](auto& pc) { pc.projectTimeMusic = 3; }},
        {"bar position", v::kNeedBarPositionMusic, v::kBarPositionValid, [](auto& pc) { pc.barPositionMusic = 2; }},
        {"cycle", v::kNeedCycleMusic, v::kCycleValid,
         [](auto& pc) {
             pc.cycleStartMusic = 1;
             pc.cycleEndMusic = 5;
         }},
        {"samples to next clock", v::kNeedSamplesToNextClock, v::kClockValid,
         [](auto& pc) { pc.samplesToNextClock = 17; }},
        {"tempo", v::kNeedTempo, v::kTempoValid, [](auto& pc) { pc.tempo = 90; }},
        {"time signature", v::kNeedTimeSignature, v::kTimeSigValid,
         [](auto& pc) {
             pc.timeSigNumerator = 7;
             pc.timeSigDenominator = 8;
         }},
        {"chord", v::kNeedChord, v::kChordValid, [](auto& pc) { pc.chord = {2, 7, 0x91}; }},
        {"frame rate", v::kNeedFrameRate, v::kSmpteValid,
         [](auto& pc) {
             pc.frameRate = {25, 0};
             pc.smpteOffsetSubframes = 80;
         }},
        {"transport state", v::kNeedTransportState, v::kPlaying | v::kRecording | v::kCycleActive, [](auto&) {}},
    };
    uint32_t named = 0;
    for (const Need& n : needs) {
        SCOPED_TRACE(n.name);
        ProcessBlock block;
        block.setNumSamples(64);
        // Starts from an empty context each time, so that no group set by an earlier case can
        // change the transport.
        block.context() = v::ProcessContext{};
        block.context().state = n.state;
        n.set(block.context());
        m.proc->clearRecords();
        ASSERT_EQ(m.process(block), v::kResultOk);
        ASSERT_EQ(m.proc->pieces().size(), 1u);
        const bool read = !(m.proc->pieces()[0].transport == process::TransportInfo{});
        // Fails in both directions: a flag reported for a group that has no effect, and a group
        // that has an effect without its flag.
        EXPECT_EQ((flags & n.flag) != 0, read) << "flags " << flags;
        named |= n.flag;
    }
    // Any reported flag that the table above does not cover fails here, so a new requirement needs
    // a new row.
    EXPECT_EQ(flags & ~named, 0u) << "flags " << flags;
}

// Transport, coalescing and velocity as the host's own records carry them.
TEST(AudioComponent, TransportOfEachPieceThroughTheRawTable) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(32768), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);

    ProcessBlock block(ProcessBlock::Config{{2}, {2}, 32768});
    block.setNumSamples(24000);
    block.setPlaying(120, 4.0, 96000);
    // Continuous time counts only when its state bit is set; the bit is added to those that
    // setPlaying has set.
    block.context().state |= v::kContTimeValid;
    block.context().continousTimeSamples = 1000;
    block.inputChanges().add(kGain, 12000, 0.5).add(20000, 0.6);
    ASSERT_EQ(m.process(block), v::kResultOk);

    // Each piece starts from the block's values, not from the piece before.
    struct Want {
        int64_t samples;
        int64_t continuous;
        double music;
    };
    // At 120 beats per minute and 48 kHz a quarter note lasts 24000 samples. The piece at 12000 is
    // therefore half a quarter later, at 4.5, and the one at 20000 lies 20000 / 24000 after 4.0.
    const Want want[] = {{96000, 1000, 4.0}, {108000, 13000, 4.5}, {116000, 21000, 4.0 + 20000.0 / 24000.0}};
    ASSERT_EQ(m.proc->pieces().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto t = m.proc->pieces()[i].transport;
        EXPECT_EQ(t.ProjectTimeSamples, want[i].samples);
        EXPECT_EQ(t.ContinuousTimeSamples, want[i].continuous);
        EXPECT_DOUBLE_EQ(t.ProjectTimeMusic, want[i].music);
    }
    // The host's record is read, never written back.
    EXPECT_EQ(block.context().projectTimeSamples, 96000);
    EXPECT_EQ(block.context().continousTimeSamples, 1000);
    EXPECT_EQ(block.context().projectTimeMusic, 4.0);
}

TEST(AudioComponent, CoalescingAndVelocityThroughTheRawTable) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(128), v::kResultOk);  // room for 128 changes
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);

    ProcessBlock block;
    block.setNumSamples(256);
    // 130 changes at offsets 0 to 129 exceed the room by two. Each value is distinct, so the final
    // one, 0.129, can be recognised.
    for (int32_t i = 0; i < 130; ++i) block.inputChanges().add(kGain, i, i / 1000.0);
    block.inputEvents().noteOn(0, 60, 0.5f, 0);
    block.inputEvents().noteOff(0, 60, 0.003f, 1);
    ASSERT_EQ(m.process(block), v::kResultOk);

    ASSERT_FALSE(m.proc->pieces().empty());
    // The two surplus changes are merged, not dropped: 128 remain, and the last value still
    // reaches the controller.
    EXPECT_EQ(m.proc->pieces().back().coalescedCount, 2);
    EXPECT_EQ(m.proc->pieces().back().droppedCount, 0);
    EXPECT_EQ(m.proc->pieces().back().changeCount, 128);
    EXPECT_DOUBLE_EQ(TESTHOST_CALL(m.in.controller, getParamNormalized, kGain), 0.129);
    // The changes at offsets 0 and 1 separate the two notes into different pieces, so the events
    // are gathered across all pieces.
    std::vector<midi::Event> events;
    for (const Piece& p : m.proc->pieces()) events.insert(events.end(), p.events.begin(), p.events.end());
    ASSERT_EQ(events.size(), 2u);
    // Velocity is scaled by 127 and rounded: 0.5 gives 63.5 and so 64, while 0.003 gives 0.381 and
    // so 0.
    EXPECT_EQ(events[0].Data2, 64);
    EXPECT_EQ(events[1].Data2, 0);
}

// What a careless or hostile host can pass to the audio face: refused or
// harmless, never a crash, and the instance still processes afterwards.
TEST(AudioComponent, HostileArgumentsAreRefusedOrHarmless) {
    Made<AudioProcessor> m;
    ASSERT_TRUE(m.in);
    ASSERT_EQ(m.setup(512), v::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(m.in.audio, setProcessing, 1), v::kResultOk);
    v::SpeakerArrangement st[] = {v::kStereo};
    v::SpeakerArrangement arr = 0;
    ProcessBlock negative;
    negative.setNumSamples(-5);
    ProcessBlock nullBuses;
    nullBuses.setNumSamples(64);
    nullBuses.setNullBuses(Direction::Input);
    nullBuses.setNullBuses(Direction::Output);
    ProcessBlock lying;
    lying.setNumSamples(64);
    // Claims eight input channels where the plug-in has two, and the next line removes the pointer
    // of the second output channel.
    lying.setReportedChannels(Direction::Input, 0, 8);
    lying.setNullChannel(Direction::Output, 0, 1);
    struct Case {
        const char* name;
        std::function<v::tresult()> call;
        v::tresult want;
    };
    const Case cases[] = {
        {"arrangements: null inputs with a count",
         [&] { return TESTHOST_CALL(m.in.audio, setBusArrangements, nullptr, 1, st, 1); }, v::kResultFalse},
        {"arrangements: null outputs with a count",
         [&] { return TESTHOST_CALL(m.in.audio, setBusArrangements, st, 1, nullptr, 1); }, v::kResultFalse},
        {"arrangements: negative count",
         [&] { return TESTHOST_CALL(m.in.audio, setBusArrangements, st, -1, st, 1); }, v::kResultFalse},
        {"arrangements: none for a plug-in with buses",
         [&] { return TESTHOST_CALL(m.in.audio, setBusArrangements, nullptr, 0, nullptr, 0); }, v::kResultFalse},
        {"arrangement: null result",
         [&] { return TESTHOST_CALL(m.in.audio, getBusArrangement, v::kInput, 0, nullptr); }, v::kResultFalse},
        {"arrangement: negative index",
         [&] { return TESTHOST_CALL(m.in.audio, getBusArrangement, v::kInput, -1, &arr); }, v::kResultFalse},
        {"arrangement: unknown direction",
         [&] { return TESTHOST_CALL(m.in.audio, getBusArrangement, 7, 0, &arr); }, v::kResultFalse},
        {"process: negative sample count", [&] { return m.process(negative); }, v::kResultOk},
        {"process: null bus arrays", [&] { return m.process(nullBuses); }, v::kResultOk},
        {"process: wrong channel count and a null channel", [&] { return m.process(lying); }, v::kResultOk},
    };
    // Runs in table order. The three process cases come last and in a fixed order, and the piece
    // indices checked below depend on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.want);
    }
    // The negative count ran as an empty block; the other two mapped no
    // audio at all.
    ASSERT_EQ(m.proc->pieces().size(), 3u);
    // The count of -5 is treated as zero, with both channels still mapped but empty.
    EXPECT_EQ(m.proc->pieces()[0].numSamples, 0);
    EXPECT_EQ(channelLengths(m.proc->pieces()[0].inputs), (std::vector<size_t>{0, 0}));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(m.proc->pieces()[i].inputs.size(), 0u) << i;
        EXPECT_EQ(m.proc->pieces()[i].outputs.size(), 0u) << i;
    }
    // A well-formed block gets both channels back, so the unmapped state does not outlast the bad
    // blocks.
    ProcessBlock block;
    block.setNumSamples(64);
    ASSERT_EQ(m.process(block), v::kResultOk);
    EXPECT_EQ(m.proc->pieces().back().inputs.size(), 2u);
    EXPECT_EQ(m.proc->pieces().back().outputs.size(), 2u);
}

}  // namespace
}  // namespace audiotest
