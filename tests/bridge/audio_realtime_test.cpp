#include <gtest/gtest.h>

#include "tessel/vst3/constants.h"
#include "tests/bridge/audio_rig.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/alloc_counter.h"

namespace audiotest {
namespace {

using testhost::AllocationCounter;
using testhost::ProcessBlock;

constexpr int kBlocks = 5000;
constexpr int32_t kBlockSize = 512;

// Every block: four change groups (one of them a program change), notes in
// and out, a playing transport.
void fillBlock(ProcessBlock& block, int i) {
    block.nextBlock();
    block.setNumSamples(kBlockSize);
    block.inputChanges().add(kGain, 0, (i % 10) / 10.0).add(256, 0.5);
    block.inputChanges().add(kMix, 100, 0.3);
    block.inputChanges().add(kProgramParam, 300, (i % 4) / 3.0);
    block.inputEvents().noteOn(0, 60, 0.5f, 50);
    block.inputEvents().noteOff(0, 60, 0.2f, 350);
    block.inputEvents().noteOn(1, 62, 0.7f, 600);  // past the block: never delivered
    block.setPlaying(120, 4.0 + i, int64_t(i) * kBlockSize);
}

TEST(AudioRealtime, ProcessAllocatesNothingWithChangesAndEventsInEveryBlock) {
    Rig<ProgramProcessor> rig(StereoWithNoteOutput());
    rig.withPrograms();
    rig.proc->setRecordPieces(false);  // the processor itself must not allocate either
    playOut(*rig.proc,
            {{0, Note(midi::EventType::NoteOn, 5, 0, 60, 100)}, {0, Note(midi::EventType::NoteOff, 40, 0, 60, 0)}},
            /*everyPiece=*/true);
    rig.start(48000, kBlockSize);
    ProcessBlock block;
    // A pending program selection is handed over in the counted blocks too.
    ASSERT_TRUE(rig.core.programs->selectFromController(1 / 3.0).ok());
    fillBlock(block, 0);
    ASSERT_TRUE(rig.process(block).ok());

    int failures = 0;
    size_t sent = 0;
    AllocationCounter counter;
    counter.start();
    for (int i = 1; i <= kBlocks; ++i) {
        if (i % 1000 == 0) (void)rig.core.programs->selectFromController((i % 3) / 3.0);
        fillBlock(block, i);
        if (!rig.process(block).ok()) ++failures;
        sent += block.outputEvents().size();
    }
    counter.stop();

    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(failures, 0);
    // Four pieces a block; the shortest, [256, 300), still holds both
    // output notes (offsets 5 and 40), so every piece sends two.
    EXPECT_EQ(rig.proc->count(CallKind::ProcessAudio), int64_t(kBlocks + 1) * 4);
    EXPECT_EQ(sent, size_t(kBlocks) * 4 * 2);
}

// The same traffic through the raw IAudioProcessor table of an instance
// made by createInstance: the handle lookup and the containment around the
// entry point must not allocate either.
TEST(AudioRealtime, RawProcessEntryAllocatesNothing) {
    ProgramProcessor* proc = nullptr;
    componenttest::Instance in([&proc] {
        auto p = makeProcessor<ProgramProcessor>(StereoWithNoteOutput());
        proc = p.get();
        return p;
    });
    ASSERT_TRUE(in);
    proc->setRecordPieces(false);
    playOut(*proc, {{0, Note(midi::EventType::NoteOn, 5, 0, 60, 100)}}, /*everyPiece=*/true);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kBlockSize, 48000};
    ASSERT_EQ(TESTHOST_CALL(in.audio, setupProcessing, &setup), vst3::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(in.component, setActive, 1), vst3::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(in.audio, setProcessing, 1), vst3::kResultOk);
    ProcessBlock block;
    fillBlock(block, 0);
    ASSERT_EQ(TESTHOST_CALL(in.audio, process, &block.data()), vst3::kResultOk);

    int failures = 0;
    size_t sent = 0;
    AllocationCounter counter;
    counter.start();
    for (int i = 1; i <= kBlocks; ++i) {
        fillBlock(block, i);
        if (TESTHOST_CALL(in.audio, process, &block.data()) != vst3::kResultOk) ++failures;
        sent += block.outputEvents().size();
    }
    counter.stop();

    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(proc->count(CallKind::ProcessAudio), int64_t(kBlocks + 1) * 4);
    EXPECT_EQ(sent, size_t(kBlocks) * 4);
}

}  // namespace
}  // namespace audiotest
