/*
 * Drives the C interface of the pitch engine and checks both what its calls return and the state
 * they leave in the PitchPipeline behind the handle. Parameterized suites pair a call with its
 * expected result, and a Stream owns the handle where a test needs a live one. Two kinds of
 * refusal are kept apart: a bad argument leaves the stream usable with poisoned at 0, while a
 * failure inside the engine sets poisoned to 1, after which processing and changes are refused.
 * The FIFO bound lives outside any stream, so the create test puts it back to 32 itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <limits>
#include <vector>

#include "engine/extensions.h"
#include "engine/pitch_pipeline.h"
#include "engine/tessel_pitch.h"
#include "tests/support/signals.h"

namespace pitchengine {
namespace {

// The cast relies on the handle being the PitchPipeline's own address; if the interface ever
// returned a wrapper, the checks through this pointer would read the wrong memory.
PitchPipeline* pipelineOf(void* h) { return static_cast<PitchPipeline*>(h); }

// Owns one handle for the length of a test. The handle is null when creation is refused, which the
// destructor tolerates because destroy accepts null. Copying is deleted since two owners would
// destroy the same handle twice.
struct Stream {
  explicit Stream(uint32_t rate = 44100, uint32_t channels = 2, uint32_t maxFrames = 512)
      : handle(tessel_pitch_create(rate, channels, maxFrames)) {}
  ~Stream() { tessel_pitch_destroy(handle); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  void* handle;
};

struct CreateCase {
  uint32_t rate;
  uint32_t channels;
  uint32_t maxFrames;
  bool accepted;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the call in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << "create(" << c.rate << ", " << c.channels << ", " << c.maxFrames << ")"; }

class EngineInterfaceCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(EngineInterfaceCreate, ChecksArgumentsAndRestoresTheBound) {
  const CreateCase c = GetParam();
  // An odd starting bound of 7 shows that a successful create writes 32 back afterwards. Starting
  // from 32 would hide a missing restore.
  setFifoCapacity(7);
  void* h = tessel_pitch_create(c.rate, c.channels, c.maxFrames);
  EXPECT_EQ(h != nullptr, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(tessel_pitch_fifo_capacity(), 32u);
    EXPECT_EQ(pipelineOf(h)->maxFrames, c.maxFrames);
    EXPECT_EQ(pipelineOf(h)->poisoned, 0);
    EXPECT_EQ(pipelineOf(h)->getStretcher()->getChannels(), static_cast<int>(c.channels));
    EXPECT_EQ(pipelineOf(h)->getTransposer()->getChannels(), static_cast<int>(c.channels));
  }
  // Refused arguments are not checked for the restore, so the bound is reset here and the 7 cannot
  // reach the tests that follow.
  setFifoCapacity(32);
  // For the refused cases h is null, so this also passes null to destroy.
  tessel_pitch_destroy(h);
}

// Each limit is tested just outside and at the edge: rates 8000 to 192000, 1 or 2 channels, blocks
// of 1 to 16384 frames. The 0xFFFFFFFF cases would slip through if the value were converted to a
// signed -1 and checked against the upper limit alone.
INSTANTIATE_TEST_SUITE_P(
    Arguments, EngineInterfaceCreate,
    ::testing::Values(CreateCase{7999, 2, 512, false}, CreateCase{192001, 2, 512, false},
                      CreateCase{44100, 0, 512, false}, CreateCase{44100, 3, 512, false},
                      CreateCase{44100, 2, 0, false}, CreateCase{44100, 2, 16385, false},
                      CreateCase{0xFFFFFFFFu, 2, 512, false}, CreateCase{44100, 2, 0xFFFFFFFFu, false},
                      CreateCase{8000, 1, 1, true}, CreateCase{192000, 2, 16384, true},
                      CreateCase{44100, 2, 512, true}, CreateCase{48000, 1, 4096, true}));

// The bound is rate / 2 + 4 * maxFrames + 64 frames: 44100 and 512 give 22050 + 2048 + 64 = 24162.
// At 8 bytes per stereo float frame that is 193296 bytes, which rounds up to 48 * 4096 = 196608,
// the expected storage.
struct BoundCase {
  uint32_t rate;
  uint32_t maxFrames;
  uint32_t bound;
  uint32_t bytes;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.rate << " Hz block " << c.maxFrames; }

class EngineInterfaceBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(EngineInterfaceBound, EveryFifoIsSizedFromRateAndBlock) {
  const BoundCase c = GetParam();
  Stream s(c.rate, 2, c.maxFrames);
  ASSERT_NE(s.handle, nullptr);
  PitchPipeline* p = pipelineOf(s.handle);
  // The FIFOs of both stages are listed because each must have been built under the raised bound;
  // one built after the restore would hold far fewer frames.
  SampleFifo* fifos[] = {&p->getStretcher()->getInputFifo(), &p->getStretcher()->getOutputFifo(),
                         &p->getTransposer()->getPendingFifo(), &p->getTransposer()->getScratchFifo(),
                         &p->getTransposer()->getOutputFifo()};
  for (SampleFifo* f : fifos) {
    EXPECT_EQ(f->getStorageBytes(), c.bytes);
    EXPECT_GE(f->getCapacity(), c.bound);
    // 512 stereo frames fill 4096 bytes, so rounding the storage up adds less than 512 frames to
    // the bound.
    EXPECT_LT(f->getCapacity(), c.bound + 512);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, EngineInterfaceBound,
                         ::testing::Values(BoundCase{44100, 512, 24162, 196608},
                                           BoundCase{192000, 16384, 161600, 1294336},
                                           BoundCase{8000, 1, 4068, 32768}));

TEST(EngineInterface, VersionAndRealtimeFlag) {
  EXPECT_EQ(tessel_pitch_version(), 10401);
  EXPECT_EQ(tessel_pitch_realtime_settings(), 1);
  tessel_pitch_destroy(nullptr);
}

struct PitchCase {
  float ratio;
  int32_t result;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << "ratio " << c.ratio; }

class EngineInterfacePitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(EngineInterfacePitch, AcceptsOneOctaveEitherWay) {
  Stream s;
  // A ratio other than the default 1.0 is set first, so that a refused call which reset the pitch
  // would be told apart from one that left it alone.
  ASSERT_EQ(tessel_pitch_pitch(s.handle, 1.25f), 1);
  EXPECT_EQ(tessel_pitch_pitch(s.handle, GetParam().ratio), GetParam().result);
  const float expected = GetParam().result ? GetParam().ratio : 1.25f;
  EXPECT_EQ(pipelineOf(s.handle)->getUserPitch(), expected);
  EXPECT_EQ(pipelineOf(s.handle)->poisoned, 0);
}

// Both ends of the range are accepted. NaN fails every ordered comparison, so a check written as
// "refuse if below 0.5 or above 2" would let it through; its case guards against that.
INSTANTIATE_TEST_SUITE_P(Ratios, EngineInterfacePitch,
                         ::testing::Values(PitchCase{0.5f, 1}, PitchCase{2.0f, 1}, PitchCase{1.0f, 1},
                                           PitchCase{0.4999f, 0}, PitchCase{2.0001f, 0},
                                           PitchCase{std::numeric_limits<float>::quiet_NaN(), 0},
                                           PitchCase{std::numeric_limits<float>::infinity(), 0},
                                           PitchCase{-1.0f, 0}, PitchCase{0.0f, 0}));

TEST(EngineInterface, ProcessRefusesWithoutConsuming) {
  Stream s;
  PitchPipeline* p = pipelineOf(s.handle);
  // One frame more than the stream's 512-frame limit, so the same buffer serves the oversized call
  // and the valid empty one.
  std::vector<float> block = testhost::sine(440.0, 44100.0, 513, 2);
  // A null block is refused even with a count of 0, whereas a real block with a count of 0
  // succeeds and returns 0.
  EXPECT_EQ(tessel_pitch_process(s.handle, nullptr, 0), -1);
  EXPECT_EQ(tessel_pitch_process(s.handle, nullptr, 16), -1);
  EXPECT_EQ(tessel_pitch_process(s.handle, block.data(), 513), -1);
  // Neither the transposer's pending FIFO nor the pipeline's input count may have grown, so a
  // caller can repeat a refused call with correct arguments without hearing frames twice.
  EXPECT_EQ(p->getTransposer()->getPendingFifo().availableFrames(), 0u);
  EXPECT_EQ(p->pendingInputFrames(), 0u);
  EXPECT_EQ(tessel_pitch_process(s.handle, block.data(), 0), 0);
  EXPECT_EQ(p->poisoned, 0);
}

TEST(EngineInterface, FirstBlocksReturnNothingAndKeepTheInput) {
  Stream s;
  const std::vector<float> input = testhost::sine(440.0, 44100.0, 512, 2);
  std::vector<float> block = input;
  for (int call = 0; call < 11; ++call) {
    // Processing writes its output over the block, so the input is copied in again before each
    // call and kept apart for the comparison.
    std::copy(input.begin(), input.end(), block.begin());
    ASSERT_EQ(tessel_pitch_process(s.handle, block.data(), 512), 0) << call;
    ASSERT_EQ(block, input) << call;
  }
  // Output starts once the stretcher's first step has run, then keeps pace.
  int32_t total = 0;
  for (int call = 0; call < 200; ++call) {
    std::copy(input.begin(), input.end(), block.begin());
    const int32_t n = tessel_pitch_process(s.handle, block.data(), 512);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 512);
    // Just the first n frames, 2 * n floats, are output; the rest of the block must still hold the
    // input. With n = 100, the check runs from float 200 to 1023.
    for (std::size_t i = 2 * static_cast<std::size_t>(n); i < block.size(); ++i) ASSERT_EQ(block[i], input[i]);
    total += n;
  }
  // 200 blocks carry 102400 frames, so more than 90400 must come back. The allowance of 12000
  // covers frames still held in the stages when the loop ends.
  EXPECT_GT(total, 200 * 512 - 12000);
}

struct SettingCase {
  uint32_t id;
  uint32_t value;
  int32_t result;
  int32_t readBack;  // get_setting(id) afterwards
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << "set(" << c.id << ", " << c.value << ")"; }

class EngineInterfaceSetting : public ::testing::TestWithParam<SettingCase> {};

// A refused value must leave the earlier one readable and the stream unpoisoned, so each case
// reads the setting back whatever the result was.
TEST_P(EngineInterfaceSetting, AcceptsOnlyValidValues) {
  const SettingCase c = GetParam();
  Stream s;
  EXPECT_EQ(tessel_pitch_set_setting(s.handle, c.id, c.value), c.result);
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, static_cast<int32_t>(c.id)), c.readBack);
  EXPECT_EQ(pipelineOf(s.handle)->poisoned, 0);
}

// Setting 5 with value 0 is accepted yet still reads 8, so 0 keeps the current value there, while
// 0 for settings 3 and 4 is stored as 0. The id 0xFFFFFFFF becomes -1 in the read and returns 0,
// as an unknown id does.
INSTANTIATE_TEST_SUITE_P(
    Values, EngineInterfaceSetting,
    ::testing::Values(SettingCase{1, 32, 1, 32}, SettingCase{1, 31, 0, 32}, SettingCase{1, 0, 0, 32},
                      SettingCase{0, 2, 0, 1}, SettingCase{0, 0, 1, 0}, SettingCase{0, 1, 1, 1},
                      SettingCase{2, 2, 0, 0}, SettingCase{2, 1, 1, 1}, SettingCase{5, 33, 0, 8},
                      SettingCase{5, 32, 1, 32}, SettingCase{5, 0, 1, 8}, SettingCase{3, 126, 0, 0},
                      SettingCase{3, 125, 1, 125}, SettingCase{3, 0, 1, 0}, SettingCase{4, 125, 1, 125},
                      SettingCase{4, 126, 0, 0}, SettingCase{6, 0, 0, 0}, SettingCase{0xFFFFFFFFu, 1, 0, 0},
                      SettingCase{3, 0xFFFFFFFFu, 0, 0}));

TEST(EngineInterface, FreshStreamSettings) {
  Stream s;
  // Indexed by setting id, 0 to 5. Ids outside that range read 0, which a caller cannot tell from
  // a stored 0.
  const int32_t expected[] = {1, 32, 0, 0, 0, 8};
  for (int32_t id = 0; id < 6; ++id) EXPECT_EQ(tessel_pitch_get_setting(s.handle, id), expected[id]) << id;
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, -1), 0);
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, 6), 0);
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, std::numeric_limits<int32_t>::min()), 0);
}

TEST(EngineInterface, NullHandleIsRefused) {
  float block[2] = {0, 0};
  EXPECT_EQ(tessel_pitch_pitch(nullptr, 1.0f), 0);
  EXPECT_EQ(tessel_pitch_process(nullptr, block, 1), -1);
  EXPECT_EQ(tessel_pitch_set_setting(nullptr, 0, 1), 0);
  EXPECT_EQ(tessel_pitch_get_setting(nullptr, 1), 0);
}

TEST(EngineInterface, OverflowPoisonsTheStreamForGood) {
  Stream s;
  PitchPipeline* p = pipelineOf(s.handle);
  // Stored while the stream is healthy, so that the reads after the failure can show that
  // poisoning keeps earlier settings.
  ASSERT_EQ(tessel_pitch_set_setting(s.handle, 3, 40), 1);
  // Leave no room in the stretcher's input: the next block cannot be stored.
  SampleFifo& input = p->getStretcher()->getInputFifo();
  // Two floats per frame for the full capacity. The frames go straight into the stretcher's FIFO,
  // past the block limit of the interface, and the count fills exactly the room that is left.
  std::vector<float> filler(2 * static_cast<std::size_t>(input.getCapacity()));
  input.putFrames(filler.data(), input.getCapacity() - input.availableFrames());
  std::vector<float> block = testhost::sine(440.0, 44100.0, 512, 2);
  EXPECT_EQ(tessel_pitch_process(s.handle, block.data(), 512), -1);
  EXPECT_EQ(p->poisoned, 1);

  EXPECT_EQ(tessel_pitch_process(s.handle, block.data(), 512), -1);
  // An empty block returns 0 on a healthy stream, so the -1 shows that the poison check comes
  // before the shortcut for a count of 0.
  EXPECT_EQ(tessel_pitch_process(s.handle, block.data(), 0), -1);
  EXPECT_EQ(tessel_pitch_pitch(s.handle, 1.5f), 0);
  EXPECT_EQ(p->getUserPitch(), 1.0f);
  EXPECT_EQ(tessel_pitch_set_setting(s.handle, 0, 0), 0);
  // Valid values are used on purpose: on a healthy stream these calls return 1, so poisoning is
  // the sole cause of the 0.
  EXPECT_EQ(tessel_pitch_set_setting(s.handle, 1, 32), 0);
  // Reads still work on a poisoned stream, unlike changes and processing.
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, 0), 1);
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, 3), 40);
  EXPECT_EQ(tessel_pitch_get_setting(s.handle, 5), 8);
}

TEST(EngineInterface, ThrowingSettingPoisons) {
  Stream s;
  PitchPipeline* p = pipelineOf(s.handle);
  // Make the next coefficient design fail; the interface itself never asks
  // for another filter length.
  EXPECT_THROW(p->getTransposer()->getAntiAliasFilter()->setLength(24), std::runtime_error);
  // The new rate asks for a new filter cutoff and thus a new design, which throws. The exception
  // must stop at the interface: the caller sees 0 and the stream is poisoned.
  EXPECT_EQ(tessel_pitch_pitch(s.handle, 1.5f), 0);
  EXPECT_EQ(p->poisoned, 1);
  // Going back to a ratio that worked before does not revive the stream.
  EXPECT_EQ(tessel_pitch_pitch(s.handle, 1.0f), 0);
  float block[4] = {};
  EXPECT_EQ(tessel_pitch_process(s.handle, block, 2), -1);
}

}  // namespace
}  // namespace pitchengine
