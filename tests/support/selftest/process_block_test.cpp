/*
 * Checks that a process block hands the plug-in a ProcessData whose pointers lead to the block's
 * own buffers, queues and context. Setters bend that wiring into the odd shapes a host may send,
 * and later calls restore it. Other tests cover reuse from block to block: queues are emptied,
 * refilling does not allocate, and a length beyond the buffers is refused.
 */
#include "tests/support/process_block.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/alloc_counter.h"
#include "tessel/vst3/constants.h"

namespace testhost {
namespace {

using namespace tessel::vst3;

TEST(SupportProcessBlock, DataIsWiredToTheBlocksOwnObjects) {
    ProcessBlock block({2}, {2, 1}, 1024);
    block.setNumSamples(512);
    block.inputChanges().add(0, 100, 0.25);
    ProcessData& d = block.data();
    EXPECT_EQ(d.numSamples, 512);
    EXPECT_EQ(d.symbolicSampleSize, kSample32);
    ASSERT_EQ(d.numInputs, 1);
    ASSERT_EQ(d.numOutputs, 2);
    EXPECT_EQ(d.outputs[1].numChannels, 1);
    EXPECT_EQ(d.inputs[0].channelBuffers32[1], block.samples(Direction::Input, 0, 1).data());
    EXPECT_EQ(d.outputs[1].channelBuffers32[0], block.samples(Direction::Output, 1, 0).data());
    EXPECT_EQ(d.inputParameterChanges, block.inputChanges().iface());
    EXPECT_EQ(d.outputEvents, block.outputEvents().iface());
    EXPECT_EQ(d.processContext, &block.context());
    // The buffers keep the 1024 samples given at construction, although the current block is only
    // 512 long.
    EXPECT_EQ(block.samples(Direction::Input, 0, 0).size(), 1024u);
}

TEST(SupportProcessBlock, OptionsChangeTheWiringUntilUndone) {
    ProcessBlock block({2}, {2});
    // Taken once and read after each setter, so the setters must rewire this same object rather
    // than build a new one.
    ProcessData& d = block.data();
    block.setNullChannel(Direction::Input, 0, 1);
    EXPECT_EQ(d.inputs[0].channelBuffers32[1], nullptr);
    EXPECT_NE(d.inputs[0].channelBuffers32[0], nullptr);

    block.setReportedChannels(Direction::Output, 0, 4);
    EXPECT_EQ(d.outputs[0].numChannels, 4);
    // Only two channels have buffers. Reporting four extends the pointer array, and the extra
    // entries are null.
    EXPECT_EQ(d.outputs[0].channelBuffers32[3], nullptr);

    block.setInPlace();
    EXPECT_EQ(d.outputs[0].channelBuffers32[0], d.inputs[0].channelBuffers32[0]);

    block.setNullBuses(Direction::Input);
    block.setNullContext();
    EXPECT_EQ(d.inputs, nullptr);
    // Only the pointer becomes null; the count still claims one bus.
    EXPECT_EQ(d.numInputs, 1);
    EXPECT_EQ(d.processContext, nullptr);

    block.setSampleSize(kSample64);
    EXPECT_EQ(d.symbolicSampleSize, kSample64);
    // In-place mode is still on, so the 64-bit output pointer leads to the 64-bit input buffer:
    // options combine instead of replacing each other.
    EXPECT_EQ(d.outputs[0].channelBuffers64[0], block.samples64(Direction::Input, 0, 0).data());

    block.setSampleSize(kSample32);
    block.setInPlace(false);
    block.setNullBuses(Direction::Input, false);
    block.setNullContext(false);
    block.setNullChannel(Direction::Input, 0, 1, false);
    block.setReportedChannels(Direction::Output, 0, 2);
    EXPECT_EQ(d.inputs[0].channelBuffers32[1], block.samples(Direction::Input, 0, 1).data());
    EXPECT_EQ(d.outputs[0].channelBuffers32[0], block.samples(Direction::Output, 0, 0).data());
    EXPECT_EQ(d.processContext, &block.context());
}

TEST(SupportProcessBlock, NextBlockEmptiesChangesAndEvents) {
    ProcessBlock block;
    block.inputChanges().add(1, 0, 1.0);
    block.inputEvents().noteOn(0, 60, 1.0f, 0);
    block.outputEvents().noteOn(0, 60, 1.0f, 0);
    block.nextBlock();
    EXPECT_EQ(TESTHOST_CALL(block.data().inputParameterChanges, getParameterCount), 0);
    EXPECT_EQ(TESTHOST_CALL(block.data().inputEvents, getEventCount), 0);
    EXPECT_EQ(block.outputEvents().size(), 0u);
}

// The pattern of a real-time test: every block gets new changes and
// events, and the host side must not allocate doing it.
TEST(SupportProcessBlock, RefillingEveryBlockAllocatesNothing) {
    ProcessBlock block;
    AllocationCounter counter;
    for (int i = 0; i < 4; ++i) {
        // The first round is counted too, so the block needs its storage before any refill. The
        // expectation stays outside the counted span.
        counter.start();
        block.nextBlock();
        block.setNumSamples(512);
        block.inputChanges().add(0, 100, 0.25);
        block.inputChanges().add(1, 300, 0.75);
        block.inputChanges().add(0, 400, 0.5);
        block.inputEvents().noteOn(0, 60, 0.5f, 150);
        block.inputEvents().noteOff(0, 60, 0.0f, 450);
        counter.stop();
        EXPECT_EQ(counter.allocations(), 0u) << "block " << i;
    }
    // Three points were added for two parameters: both points for parameter 0 share one queue.
    // Earlier rounds leave nothing behind, or the event count would be 8 instead of 2.
    EXPECT_EQ(TESTHOST_CALL(block.data().inputParameterChanges, getParameterCount), 2);
    EXPECT_EQ(TESTHOST_CALL(block.data().inputEvents, getEventCount), 2);
}

TEST(SupportProcessBlock, RefusesABlockLongerThanItsBuffers) {
    ProcessBlock block({2}, {2}, 256);
    EXPECT_THROW(block.setNumSamples(257), std::out_of_range);
    // Only lengths above the capacity throw. A negative one passes through unchanged, so tests can
    // send it to a plug-in.
    block.setNumSamples(-3);
    EXPECT_EQ(block.data().numSamples, -3);
}

}  // namespace
}  // namespace testhost
