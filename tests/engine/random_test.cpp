/*
 * Drives the pitch pipeline through its C interface with sixty random streams, mixing setting
 * changes, pitch changes and audio blocks. Each answer is compared with a small model kept here:
 * settingAccepted predicts which settings are taken, a range test predicts which ratios are taken,
 * and a block must come back finite, bounded and no longer than it went in. The handle is also
 * read as a PitchPipeline, so the test can print inner state on failure and ask searchCostPerFrame
 * what the current settings cost. That cost drains a per-stream budget, which ends expensive
 * streams early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/pitch_pipeline.h"
#include "engine/tessel_pitch.h"
#include "test_signal.h"

namespace pitchengine {
namespace {

using enginetest::Lcg;

// What set_setting must answer for (id, value).
int32_t settingAccepted(uint32_t id, uint32_t value) {
  // The general limits come first, so the switch only narrows them: id 1 takes nothing but 32,
  // while ids 3 and 4 fall to the default and take 0 to 125.
  if (value > 125 || id > 5) return 0;
  switch (id) {
    case 0:
    case 2:
      return value < 2;
    case 1:
      return value == 32;
    case 5:
      return value < 33;
    default:
      return 1;
  }
}

// Rough count of multiply-adds per input frame of the stretcher's search, to
// keep each stream's share of the run small whatever settings it draws.
double searchCostPerFrame(const PitchPipeline& p) {
  const OverlapStretcher& s = *p.getStretcher();
  const double candidates = s.isQuickSearchEnabled() ? 47.0 : static_cast<double>(s.getSeekFrames());
  // The floor of 1 keeps the division finite when the advance is tiny or zero. With a search of
  // 970 frames, an overlap of 352, stereo and an advance of 4058, the result is about 168 per
  // frame, so a budget of 1.2e8 lasts some 713000 frames.
  const double advance = std::max(1.0, static_cast<double>(s.getSkipPerStep()));
  return candidates * s.getOverlapLength() * s.getChannels() / advance;
}

TEST(EngineRandom, AcceptedSettingsRatiosAndBlocksStayHealthy) {
  Lcg rng(0x7e55e1);
  const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
  const uint32_t blocks[] = {1, 3, 64, 100, 256, 512, 1024, 2048, 4096, 16384};
  // Both ends of the valid range, the middle, and the nearest floats just outside each end, which
  // must be refused.
  const float edges[] = {0.5f, 2.0f, 1.0f, 0.49999997f, 2.0000002f};
  std::size_t calls = 0;
  std::size_t produced = 0;
  for (int stream = 0; stream < 60; ++stream) {
    const uint32_t rate = rng.range(0, 4) == 0 ? rng.range(8000, 192000) : rates[rng.range(0, 9)];
    const uint32_t channels = rng.range(1, 2);
    const uint32_t maxFrames = blocks[rng.range(0, 9)];
    void* h = tessel_pitch_create(rate, channels, maxFrames);
    ASSERT_NE(h, nullptr) << rate << " " << channels << " " << maxFrames;
    const PitchPipeline& pipeline = *static_cast<PitchPipeline*>(h);
    // One frame more than the declared maximum, so the deliberately oversized call below still
    // points at real memory.
    std::vector<float> input(static_cast<std::size_t>(maxFrames + 1) * channels);
    std::vector<float> block(input.size());
    const uint32_t typicalBlock = std::min<uint32_t>(maxFrames, 1024);
    double budget = 1.2e8;
    const int streamCalls = static_cast<int>(rng.range(150, 400));
    for (int call = 0; call < streamCalls && budget > 0; ++call) {
      ++calls;
      const uint32_t action = rng.range(0, 99);
      if (action < 8) {
        const uint32_t id = rng.range(0, 6);
        // The first draw is above 125 and must be refused for any id. The second wraps 126 to 130
        // round to 0 to 4, so it stays within the general limit.
        const uint32_t value = rng.range(0, 9) == 0 ? rng.range(126, 1000) : rng.range(0, 130) % 126;
        ASSERT_EQ(tessel_pitch_set_setting(h, id, value), settingAccepted(id, value)) << id << " " << value;
        // Lengths read back as set (0 = automatic); overlap 0 keeps the old one.
        if (settingAccepted(id, value) && id >= 3 && !(id == 5 && value == 0)) {
          ASSERT_EQ(tessel_pitch_get_setting(h, static_cast<int32_t>(id)), static_cast<int32_t>(value));
        }
      } else if (action < 25) {
        const uint32_t kind = rng.range(0, 9);
        float ratio = static_cast<float>(0.5 + 1.5 * rng.unit());
        if (kind == 0) ratio = edges[rng.range(0, 4)];
        if (kind == 1) ratio = std::numeric_limits<float>::quiet_NaN();
        // NaN fails both comparisons, so it is expected to be refused without a case of its own.
        const bool valid = ratio >= 0.5f && ratio <= 2.0f;
        ASSERT_EQ(tessel_pitch_pitch(h, ratio), valid ? 1 : 0) << ratio;
      } else {
        uint32_t frames = rng.range(0, 3) == 0 ? rng.range(0, maxFrames) : rng.range(0, typicalBlock);
        const bool tooMany = rng.range(0, 49) == 0;
        if (tooMany) frames = maxFrames + 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels; ++i) input[i] = rng.signal();
        // The whole buffer is copied, not just the new frames, so that input stays an exact
        // reference for the samples behind the output.
        std::copy(input.begin(), input.end(), block.begin());
        const int32_t n = tessel_pitch_process(h, block.data(), frames);
        if (tooMany) {
          ASSERT_EQ(n, -1);
          // A refused block yields no frames, so it skips the output checks and costs no budget.
          continue;
        }
        ASSERT_GE(n, 0) << "stream " << stream << " call " << call << " rate " << rate << " channels " << channels
                        << " maxFrames " << maxFrames << " frames " << frames << " pitch " << pipeline.getUserPitch()
                        << " settings " << tessel_pitch_get_setting(h, 0) << "," << tessel_pitch_get_setting(h, 2)
                        << "," << tessel_pitch_get_setting(h, 3) << "," << tessel_pitch_get_setting(h, 4) << ","
                        << tessel_pitch_get_setting(h, 5) << " in " << pipeline.getStretcher()->getInputFifo().availableFrames()
                        << " out " << pipeline.getStretcher()->getOutputFifo().availableFrames() << " tout "
                        << pipeline.getTransposer()->getOutputFifo().availableFrames() << " cap "
                        << pipeline.getStretcher()->getInputFifo().getCapacity() << " need "
                        << pipeline.getStretcher()->getInputNeeded();
        ASSERT_LE(n, static_cast<int32_t>(frames));
        const std::size_t written = static_cast<std::size_t>(n) * channels;
        for (std::size_t i = 0; i < written; ++i) {
          ASSERT_TRUE(std::isfinite(block[i]));
          ASSERT_LE(std::abs(block[i]), 4.0f);
        }
        // Processing works in place and must leave everything behind the returned frames alone. If
        // 100 stereo frames go in and 60 come out, samples from index 120 on must still equal the
        // input.
        for (std::size_t i = written; i < block.size(); ++i) ASSERT_EQ(block[i], input[i]);
        produced += static_cast<std::size_t>(n);
        budget -= frames * searchCostPerFrame(pipeline);
      }
    }
    EXPECT_EQ(pipeline.poisoned, 0);
    tessel_pitch_destroy(h);
  }
  // Sixty streams of at least 150 calls make only 9000, so this also fails if the budget cuts too
  // many streams short.
  EXPECT_GT(calls, 10000u);
  EXPECT_GT(produced, 0u);
}

}  // namespace
}  // namespace pitchengine
