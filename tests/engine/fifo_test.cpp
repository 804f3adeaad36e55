/*
 * Exercises a FIFO of interleaved float frames whose storage is sized once, from the bound in
 * force when it is built. Reading only advances a position; the next write, or request for a write
 * pointer, moves the unread frames back to the start, and one that still doesn't fit throws. Most
 * tests write ramps whose values name their frame, so lost or misplaced frames show up. The last
 * test checks that a pipe stage passes reads on to the pipe it was given.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <new>
#include <vector>

#include "engine/extensions.h"
#include "engine/sample_fifo.h"
#include "engine/sample_pipe.h"

namespace pitchengine {
namespace {

// Sets the thread's FIFO bound for the FIFOs built in a test.
class BoundScope {
 public:
  // Must be declared before the FIFO it is meant for, because the bound counts at construction.
  // The destructor puts 32 back even when an assertion leaves the test early.
  explicit BoundScope(uint32_t frames) { setFifoCapacity(frames); }
  ~BoundScope() { setFifoCapacity(32); }
};

// Frame i of a stereo ramp holds (i, -i).
std::vector<float> ramp(uint32_t frames, uint32_t first = 0) {
  // The negated right channel reveals swapped or shifted channels. A non-zero first continues an
  // earlier ramp: ramp(1, 10) is the single frame (10, -10).
  std::vector<float> v(2 * frames);
  for (uint32_t i = 0; i < frames; ++i) {
    v[2 * i] = static_cast<float>(first + i);
    v[2 * i + 1] = -static_cast<float>(first + i);
  }
  return v;
}

// A stereo frame takes 8 bytes, and the expected sizes are whole 4096-byte pages. A bound of 24162
// needs 193296 bytes, which rounds up to 48 pages or 196608 bytes: 24576 stereo frames or 49152
// mono ones.
struct CapacityCase {
  uint32_t bound;
  uint32_t bytes;
  uint32_t stereoFrames;
  uint32_t monoFrames;
};

void PrintTo(const CapacityCase& c, std::ostream* os) { *os << "bound " << c.bound; }

class EngineFifoCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(EngineFifoCapacity, ReservesWholePagesForTwoChannels) {
  const CapacityCase c = GetParam();
  BoundScope bound(c.bound);
  SampleFifo fifo(2);
  EXPECT_EQ(fifo.getStorageBytes(), c.bytes);
  EXPECT_EQ(fifo.getCapacity(), c.stereoFrames);
  // Aligned SSE loads and stores need 16-byte addresses.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fifo.getStorage()) % 16, 0u);
  fifo.setChannels(1);
  EXPECT_EQ(fifo.getCapacity(), c.monoFrames);
}

// 512 and 513 lie on either side of a page edge: 4096 bytes fill one page exactly, 4104 need a
// second.
INSTANTIATE_TEST_SUITE_P(Bounds, EngineFifoCapacity,
                         ::testing::Values(CapacityCase{24162, 196608, 24576, 49152},
                                           CapacityCase{161600, 1294336, 161792, 323584},
                                           CapacityCase{32, 4096, 512, 1024},
                                           CapacityCase{512, 4096, 512, 1024},
                                           CapacityCase{513, 8192, 1024, 2048}));

TEST(EngineFifo, FillsExactlyToCapacityThenRefusesToGrow) {
  BoundScope bound(24162);
  SampleFifo fifo(2);
  const uint32_t capacity = fifo.getCapacity();
  const std::vector<float> data = ramp(capacity + 100);
  fifo.putFrames(data.data(), 1000);
  fifo.receiveFrames(100);  // read space is reclaimed by the next write
  // 900 frames are still held, so this fills the storage to the last frame, and only because the
  // 100 frames already read are reclaimed. The source resumes at float 2000, which is frame 1000,
  // so the ramp has no gap.
  fifo.putFrames(data.data() + 2000, capacity - 900);
  ASSERT_EQ(fifo.availableFrames(), capacity);

  const float extra[2] = {1.0f, 2.0f};
  // All three ways of asking for room must throw and leave the held frames as they were.
  EXPECT_THROW(fifo.putFrames(extra, 1), std::bad_alloc);
  EXPECT_THROW(fifo.putFrames(1u), std::bad_alloc);
  EXPECT_THROW(fifo.writePointer(1), std::bad_alloc);
  EXPECT_EQ(fifo.availableFrames(), capacity);
  EXPECT_EQ(fifo.getCapacity(), capacity);
  EXPECT_EQ(fifo.readPointer()[0], 100.0f);
  // Frame 100 is now first, so the last one is 100 + capacity - 1.
  EXPECT_EQ(fifo.readPointer()[2 * (capacity - 1)], static_cast<float>(capacity + 99));
}

// Counts that would wrap frameCount + count around to a small number must
// fail like any other growth, not pass the capacity check.
TEST(EngineFifo, WrappingCountsAreRefused) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(10);
  fifo.putFrames(data.data(), 10);
  fifo.receiveFrames(3);
  const uint32_t wrapping = UINT32_MAX - fifo.availableFrames() + 1;  // 7 + this wraps to 0
  // The source holds just ten frames, so the refusal has to come before any copying.
  EXPECT_THROW(fifo.putFrames(data.data(), wrapping), std::bad_alloc);
  EXPECT_THROW(fifo.putFrames(wrapping), std::bad_alloc);
  EXPECT_THROW(fifo.writePointer(wrapping), std::bad_alloc);
  // 7 + UINT32_MAX wraps to 6, which would also seem to fit.
  EXPECT_THROW(fifo.writePointer(UINT32_MAX), std::bad_alloc);
  ASSERT_EQ(fifo.availableFrames(), 7u);
  EXPECT_EQ(fifo.readPointer()[0], 3.0f);
  EXPECT_EQ(fifo.readPointer()[2 * 6], 9.0f);
}

TEST(EngineFifo, DrainingLeavesReadPositionUntilNextWrite) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(10);
  fifo.putFrames(data.data(), 10);
  fifo.receiveFrames(4);
  EXPECT_EQ(fifo.receiveFrames(100), 6u);
  EXPECT_TRUE(fifo.isEmpty());
  // The read that empties the FIFO leaves the position at 4, where the previous read put it, and
  // does not advance it to 10.
  EXPECT_EQ(fifo.getReadPosition(), 4u);
  fifo.putFrames(data.data(), 1);
  EXPECT_EQ(fifo.getReadPosition(), 0u);
  EXPECT_EQ(fifo.readPointer(), fifo.getStorage());
}

TEST(EngineFifo, WriteMovesUnreadFramesToTheStart) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(10);
  fifo.putFrames(data.data(), 10);
  float out[6];
  ASSERT_EQ(fifo.receiveFrames(out, 3), 3u);
  EXPECT_EQ(out[4], 2.0f);
  EXPECT_EQ(out[5], -2.0f);
  // Three frames of two floats each.
  EXPECT_EQ(fifo.readPointer(), fifo.getStorage() + 6);
  EXPECT_EQ(fifo.readPointer()[0], 3.0f);

  const std::vector<float> more = ramp(1, 10);
  fifo.putFrames(more.data(), 1);
  EXPECT_EQ(fifo.getReadPosition(), 0u);
  // Seven unread frames plus the new one, with values 3 to 10.
  ASSERT_EQ(fifo.availableFrames(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(fifo.getStorage()[2 * i], static_cast<float>(3 + i)) << i;
    EXPECT_EQ(fifo.getStorage()[2 * i + 1], -static_cast<float>(3 + i)) << i;
  }
}

TEST(EngineFifo, CommitsFramesWrittenAtTheWritePointer) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(4);
  fifo.putFrames(data.data(), 4);
  fifo.receiveFrames(1);
  // Room for two frames is requested but only one is committed below; asking for room does not
  // change the count.
  float* w = fifo.writePointer(2);
  EXPECT_EQ(w, fifo.getStorage() + 6);  // behind the 3 held frames, after the rewind
  w[0] = 40.0f;
  w[1] = -40.0f;
  // This overload takes only a count: it adds frames already written in place behind the held
  // ones.
  fifo.putFrames(1u);
  ASSERT_EQ(fifo.availableFrames(), 4u);
  EXPECT_EQ(fifo.readPointer()[0], 1.0f);
  EXPECT_EQ(fifo.readPointer()[6], 40.0f);
}

TEST(EngineFifo, SetChannelsReinterpretsHeldFloats) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(10);
  fifo.putFrames(data.data(), 10);
  fifo.setChannels(1);
  // The 20 floats stay where they are; only the frame size changes, so ten stereo frames read as
  // twenty mono ones.
  EXPECT_EQ(fifo.availableFrames(), 20u);
  EXPECT_EQ(fifo.readPointer()[1], -0.0f);
  EXPECT_EQ(fifo.readPointer()[2], 1.0f);
  fifo.setChannels(2);
  EXPECT_EQ(fifo.availableFrames(), 10u);
}

TEST(EngineFifo, ClearKeepsStorage) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(5);
  fifo.putFrames(data.data(), 5);
  fifo.receiveFrames(2);
  const float* storage = fifo.getStorage();
  fifo.clear();
  EXPECT_TRUE(fifo.isEmpty());
  EXPECT_EQ(fifo.getReadPosition(), 0u);
  EXPECT_EQ(fifo.getStorage(), storage);
  // The default bound of 32 frames still reserves a whole page, 4096 / 8 = 512 stereo frames.
  EXPECT_EQ(fifo.getCapacity(), 512u);
}

TEST(EngineFifo, TransferAllMovesEverythingInOrder) {
  SampleFifo from(2);
  SampleFifo to(2);
  const std::vector<float> data = ramp(7);
  to.putFrames(data.data(), 2);
  // Float 4 is frame 2, so this holds frames 2 to 6. Dropping one leaves 3 to 6, which is why 2 is
  // absent from the expected values.
  from.putFrames(data.data() + 4, 5);
  from.receiveFrames(1);
  transferAll(from, to);
  EXPECT_TRUE(from.isEmpty());
  ASSERT_EQ(to.availableFrames(), 6u);
  const float expected[6] = {0, 1, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(to.readPointer()[2 * i], expected[i]) << i;

  // An empty source moves nothing.
  transferAll(from, to);
  EXPECT_EQ(to.availableFrames(), 6u);
  EXPECT_TRUE(from.isEmpty());
}

// A stage reads its results from whatever pipe it designates.
class ForwardingStage : public PipeStage {
 public:
  // Writes to the stage are ignored, so whatever the test reads must come from the pipe passed in.
  explicit ForwardingStage(SamplePipe* out) : PipeStage(out) {}
  void putFrames(const float*, uint32_t) override {}
  void clear() override {}
};

TEST(EngineFifo, PipeStageForwardsReadsToItsOutputPipe) {
  SampleFifo fifo(2);
  const std::vector<float> data = ramp(3);
  fifo.putFrames(data.data(), 3);
  ForwardingStage stage(&fifo);
  EXPECT_EQ(stage.availableFrames(), 3u);
  EXPECT_FALSE(stage.isEmpty());
  EXPECT_EQ(stage.readPointer(), fifo.readPointer());
  float out[2];
  EXPECT_EQ(stage.receiveFrames(out, 1), 1u);
  EXPECT_EQ(out[0], 0.0f);
  // Five are requested but two remain, and the return value is the number actually removed.
  EXPECT_EQ(stage.receiveFrames(5), 2u);
  EXPECT_TRUE(stage.isEmpty());
}

}  // namespace
}  // namespace pitchengine
