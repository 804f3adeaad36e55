// Ratio changes that cross unison, through the exported functions: the lag
// stays bounded and the output neither runs away nor poisons the stream,
// whatever the automation; once exact, a stream's lag after any automation
// is that of a fresh stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/pitch_pipeline.h"
#include "engine/tessel_pitch.h"
#include "test_signal.h"
#include "tests/support/automation.h"

namespace pitchengine {
namespace {

using testhost::Automation;
using testhost::Pattern;

struct Outcome {
  int64_t maxLag = 0;  // fed minus returned
  int64_t minHeld = 0;   // fed minus produced: below 0, output waits unreturned
  int64_t maxHeld = 0;
  bool poisoned = false;
};

class Stream {
 public:
  Stream(uint32_t rate, uint32_t block, bool exactFromStart) : rate(rate), block(block), samples(2 * block) {
    h = tessel_pitch_create(rate, 2, block);
    if (exactFromStart) {
      tessel_pitch_pitch(h, 0.5f);
      tessel_pitch_pitch(h, 2.0f);
    }
  }
  ~Stream() { tessel_pitch_destroy(h); }

  // Feeds `seconds` of noise, setting the ratio from `semitones` before every block.
  template <typename F>
  Outcome feed(double seconds, F&& semitones, int64_t measureFrom = 0) {
    Outcome run;
    run.minHeld = INT64_MAX;
    run.maxHeld = INT64_MIN;
    const auto total = int64_t(seconds * rate);
    for (int64_t start = 0; start < total; start += block, ++blocks) {
      if (tessel_pitch_pitch(h, float(std::pow(2.0, semitones(double(start) / rate, blocks) / 12.0))) != 1) {
        run.poisoned = true;
        return run;
      }
      for (float& v : samples) v = noise.signal() * 0.3f;
      const int32_t got = tessel_pitch_process(h, samples.data(), block);
      if (got < 0) {
        run.poisoned = true;
        return run;
      }
      fed += block;
      returned += got;
      if (start < measureFrom) continue;
      const int64_t held = fed - returned - int64_t(static_cast<PitchPipeline*>(h)->availableFrames());
      run.maxLag = std::max(run.maxLag, fed - returned);
      run.minHeld = std::min(run.minHeld, held);
      run.maxHeld = std::max(run.maxHeld, held);
    }
    return run;
  }

 private:
  void* h;
  uint32_t rate, block;
  std::vector<float> samples;
  enginetest::Lcg noise{7};
  int64_t fed = 0, returned = 0;
  uint64_t blocks = 0;
};

TEST(EngineCrossing, LagStaysBoundedUnderAnyAutomation) {
  struct Where {
    uint32_t rate, block;
  } wheres[] = {{48000, 512}, {8000, 7}, {44100, 4096}, {192000, 1024}};
  for (const Where& w : wheres) {
    for (Pattern pattern : testhost::kPatterns) {
      for (bool exact : {false, true}) {
        SCOPED_TRACE(::testing::Message() << w.rate << " Hz, " << w.block << " frames, " << patternName(pattern)
                                          << (exact ? ", exact from the start" : ""));
        Stream s(w.rate, w.block, exact);
        const double seconds = 12;
        Automation automation(pattern, seconds, w.rate);
        const Outcome r = s.feed(seconds, [&](double t, uint64_t b) { return automation.at(t, b); });
        ASSERT_FALSE(r.poisoned);
        // Before, these grew by seconds within the run. Now they stay
        // within the stretcher's window and a block.
        EXPECT_LT(r.maxLag, int64_t(0.17 * w.rate) + w.block);
        EXPECT_GT(r.minHeld, -int64_t(0.1 * w.rate) - int64_t(w.block));
      }
    }
  }
}

TEST(EngineCrossing, AfterAnyAutomationTheLagIsAFreshStreamsLag) {
  for (uint32_t block : {64u, 512u, 3000u}) {
    Stream fresh(48000, block, true);
    const Outcome steady = fresh.feed(8, [](double, uint64_t) { return 5.0; }, 4 * 48000);
    for (Pattern pattern : testhost::kPatterns) {
      SCOPED_TRACE(::testing::Message() << block << " frames, " << patternName(pattern));
      Stream s(48000, block, true);
      Automation automation(pattern, 10, block);
      ASSERT_FALSE(s.feed(10, [&](double t, uint64_t b) { return automation.at(t, b); }).poisoned);
      const Outcome after = s.feed(8, [](double, uint64_t) { return 5.0; }, 4 * 48000);
      // Nothing gained or lost: the same frames wait, as far as blocks of
      // this size can see (a step may fall anywhere in one).
      EXPECT_NEAR(double(after.maxHeld), double(steady.maxHeld), block + 40.0);
      EXPECT_NEAR(double(after.minHeld), double(steady.minHeld), block + 40.0);
    }
  }
}

}  // namespace
}  // namespace pitchengine
