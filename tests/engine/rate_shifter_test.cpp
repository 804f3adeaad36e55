/*
 * Tests the 32-tap anti-alias filter and the rate shifter that combines it with linear
 * interpolation. The makers at the top set the extension mask and FIFO capacity, which are global,
 * before building an object and put them back afterwards. The filter is tested alone through its
 * coefficients and evaluate. The shifter is fed with putFrames, inspected through readPointer and
 * emptied with receiveFrames; frames too few for the filter wait in its pending FIFO. Exact
 * interpolation checks switch the filter off first, because its 32 frames of history would hide
 * the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anti_alias_filter.h"
#include "engine/extensions.h"
#include "engine/fir_kernel.h"
#include "engine/fir_kernel_sse.h"
#include "engine/rate_shifter.h"
#include "test_signal.h"
#include "tests/support/signals.h"

namespace pitchengine {
namespace {

using enginetest::Lcg;
using enginetest::thrownMessage;

std::unique_ptr<AntiAliasFilter> makeFilter(bool sse) {
  // The kernel form is picked while the filter is being built, so the mask has to be in place
  // before construction. It is cleared straight after, or later objects would lose their SSE form
  // too.
  if (!sse) maskExtensions(kExtensionSse);
  auto f = std::make_unique<AntiAliasFilter>(32);
  maskExtensions(0);
  return f;
}

std::unique_ptr<RateShifter> makeShifter(bool sse) {
  if (!sse) maskExtensions(kExtensionSse);
  // The capacity must be raised before newInstance for the new shifter to get it, and goes back to
  // 32 so that the next test starts from the same state.
  setFifoCapacity(1u << 14);
  std::unique_ptr<RateShifter> r(RateShifter::newInstance());
  setFifoCapacity(32);
  maskExtensions(0);
  return r;
}

TEST(EngineRate, CreationGoesThroughFactories) {
  // A plain new must throw, because it would bypass the choice of kernel that newInstance makes.
  EXPECT_THROW((void)new RateShifterFloat(), std::runtime_error);
  EXPECT_EQ(thrownMessage([] { (void)new FirKernel(); }),
            "FirKernel: create instances through newInstance, not a plain new-expression");
  auto sse = makeFilter(true);
  auto base = makeFilter(false);
  EXPECT_NE(dynamic_cast<const FirKernelSSE*>(&sse->getKernel()), nullptr);
  EXPECT_EQ(dynamic_cast<const FirKernelSSE*>(&base->getKernel()), nullptr);
}

TEST(EngineRate, HalfBandCoefficientsAreNearlyAPulse) {
  auto f = makeFilter(true);
  const float* c = f->getKernel().getCoefficients();
  EXPECT_EQ(f->getKernel().getResultScale(), 16384.0f);
  // The expected values fit a scaled tap moved half a unit away from zero: the centre is 16384 +
  // 0.5, and the other taps, almost zero at this cutoff, land just beyond 0.5 in size.
  EXPECT_EQ(c[16], 16384.5f);
  for (int i = 0; i < 32; ++i) {
    if (i == 16) continue;
    EXPECT_GE(std::abs(c[i]), 0.5000005f) << i;
    EXPECT_LE(std::abs(c[i]), 0.5000095f) << i;
    // The signs make the halves cancel: fifteen taps near +0.5 and sixteen near -0.5 add to -0.5,
    // which offsets the extra half in the centre and leaves a sum of about 16384.
    EXPECT_EQ(c[i] > 0.0f, i % 2 == 0) << i;
  }
}

TEST(EngineRate, QuarterBandCoefficients) {
  auto f = makeFilter(true);
  f->setCutoff(0.25);
  const float* c = f->getKernel().getCoefficients();
  EXPECT_NEAR(c[16], 10933.44, 0.01);
  // Taps 15 and 17 must match because the filter is symmetric about tap 16, not about the middle
  // of the array.
  EXPECT_NEAR(c[15], 3449.80, 0.01);
  EXPECT_NEAR(c[17], 3449.80, 0.01);
  double sum = 0.0;
  for (int i = 0; i < 32; ++i) sum += c[i];
  // The tolerance of 16 is what 32 taps can gather if each is off by half a unit.
  EXPECT_NEAR(sum, 16384.0, 16.0);
  // The paired copy is pre-scaled, two of each, 16-byte aligned.
  const auto& sse = dynamic_cast<const FirKernelSSE&>(f->getKernel());
  const float* paired = sse.getPairedCoefficients();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(paired) % 16, 0u);
  for (int i = 0; i < 32; ++i) {
    // Each value appears twice so that one tap multiplies the left and right samples together. The
    // centre tap here becomes 10933.44 / 16384, about 0.667, at indices 32 and 33.
    EXPECT_EQ(paired[2 * i], c[i] / 16384.0f) << i;
    EXPECT_EQ(paired[2 * i + 1], c[i] / 16384.0f) << i;
  }
}

TEST(EngineRate, OnlyThirtyTwoTapsInMultiplesOfEight) {
  auto f = makeFilter(true);
  EXPECT_EQ(thrownMessage([&] { f->setLength(31); }), "Only the released 32-tap filter is supported");
  // newInstance hands over a raw pointer that the caller owns, hence the delete at the end.
  FirKernel* k = FirKernel::newInstance();
  const float values[12] = {};
  EXPECT_EQ(thrownMessage([&] { k->setCoefficients(values, 12, 14); }), "filter length must be a multiple of 8");
  delete k;
}

struct CutoffCase {
  float rate;
  double cutoff;
};

void PrintTo(const CutoffCase& c, std::ostream* os) { *os << "rate " << c.rate; }

class EngineRateCutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(EngineRateCutoff, FollowsTheRate) {
  auto r = makeShifter(true);
  r->setRate(GetParam().rate);
  EXPECT_EQ(r->getAntiAliasFilter()->getCutoff(), GetParam().cutoff);
}

// Above rate 1 the cutoff is 0.5 / rate, below it 0.5 * rate, so 2.0 and 0.5 both give 0.25. The
// 1.5 case divides in float before widening, because the comparison is exact and a double division
// would give other low bits.
INSTANTIATE_TEST_SUITE_P(Rates, EngineRateCutoff,
                         ::testing::Values(CutoffCase{2.0f, 0.25}, CutoffCase{0.5f, 0.25}, CutoffCase{1.0f, 0.5},
                                           CutoffCase{1.5f, static_cast<double>(0.5f / 1.5f)},
                                           CutoffCase{0.75f, 0.375}));

struct EvaluateCase {
  uint32_t frames;
  uint32_t channels;
  bool sse;
  // The filter consumes 32 frames of history, so the count is frames - 32, or 0 when there are too
  // few. The SSE stereo form also rounds down to an even count: 35 frames leave 3 and write 2, and
  // 33 write none where the base form writes 1.
  uint32_t written;
};

void PrintTo(const EvaluateCase& c, std::ostream* os) { *os << c.frames << " frames " << c.channels << " ch " << (c.sse ? "sse" : "base"); }

class EngineRateEvaluate : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(EngineRateEvaluate, WritesFramesBeyondTheTaps) {
  const EvaluateCase c = GetParam();
  auto f = makeFilter(c.sse);
  std::vector<float> in(2 * 64, 1.0f);
  std::vector<float> out(2 * 64, -7.0f);
  EXPECT_EQ(f->evaluate(out.data(), in.data(), c.frames, c.channels), c.written);
  // The -7 fill is a marker: it must survive behind the reported frames, which shows that nothing
  // was written past the count.
  for (uint32_t i = c.written * c.channels; i < out.size(); ++i) ASSERT_EQ(out[i], -7.0f) << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, EngineRateEvaluate,
                         ::testing::Values(EvaluateCase{31, 1, true, 0}, EvaluateCase{31, 2, true, 0},
                                           EvaluateCase{32, 2, true, 0}, EvaluateCase{33, 1, true, 1},
                                           EvaluateCase{33, 2, true, 0}, EvaluateCase{33, 2, false, 1},
                                           EvaluateCase{34, 2, true, 2}, EvaluateCase{35, 2, true, 2},
                                           EvaluateCase{64, 1, false, 32}, EvaluateCase{64, 2, true, 32}));

TEST(EngineRate, StereoFormsAgreeAndPassDc) {
  auto sse = makeFilter(true);
  auto base = makeFilter(false);
  for (double cutoff : {0.5, 0.25, 0.4}) {
    sse->setCutoff(cutoff);
    base->setCutoff(cutoff);
    Lcg rng(3);
    // 300 - 32 leaves 268, an even number, so the SSE and base forms return the same count and can
    // be compared sample by sample.
    const uint32_t frames = 300;
    std::vector<float> in(2 * frames);
    for (float& v : in) v = rng.signal();
    std::vector<float> a(2 * frames), b(2 * frames), m(frames), left(frames);
    ASSERT_EQ(sse->evaluate(a.data(), in.data(), frames, 2), 268u);
    ASSERT_EQ(base->evaluate(b.data(), in.data(), frames, 2), 268u);
    for (uint32_t i = 0; i < 2 * 268; ++i) ASSERT_NEAR(a[i], b[i], 1e-5) << i;
    for (uint32_t i = 0; i < frames; ++i) left[i] = in[2 * i];
    ASSERT_EQ(base->evaluate(m.data(), left.data(), frames, 1), 268u);
    // Mono and stereo of the base form must match bit for bit, whereas the SSE result above is
    // only held to a tolerance.
    for (uint32_t i = 0; i < 268; ++i) ASSERT_EQ(m[i], b[2 * i]) << i;

    // A constant input comes out multiplied by the sum of the taps over the scale. Taking that sum
    // from the real coefficients keeps the check valid at cutoffs where it is not exactly 1.
    const double dcGain = [&] {
      double s = 0.0;
      for (int i = 0; i < 32; ++i) s += base->getKernel().getCoefficients()[i];
      return s / 16384.0;
    }();
    std::vector<float> dc(2 * 40, 0.25f);
    ASSERT_EQ(sse->evaluate(a.data(), dc.data(), 40, 2), 8u);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[static_cast<std::size_t>(i)], 0.25 * dcGain, 1e-6);
  }
}

// The centre tap is designed as 1.0 whatever the cutoff, so below half band
// the filter passes about a third of the stop band.
TEST(EngineRate, QuarterBandFilterResponse) {
  auto f = makeFilter(true);
  f->setCutoff(0.25);
  auto rms = [&](double frequency) {
    // With a sample rate of 1.0 the frequency is in cycles per sample, the same unit as the
    // cutoff.
    const std::vector<float> in = testhost::sine(frequency, 1.0, 2000, 2, 1.0);
    std::vector<float> out(in.size());
    const uint32_t n = f->evaluate(out.data(), in.data(), 2000, 2);
    double s = 0.0;
    for (uint32_t i = 0; i < 2 * n; ++i) s += static_cast<double>(out[i]) * out[i];
    return std::sqrt(s / (2.0 * n));
  };
  // A unit sine has an RMS of sqrt(0.5), so the pass band has a gain of about 1. The other
  // frequencies are measured relative to this one.
  const double pass = rms(0.05);
  EXPECT_NEAR(pass, std::sqrt(0.5), 0.02);
  EXPECT_NEAR(rms(0.2) / pass, 0.998, 0.01);
  // An ideal quarter-band filter has a centre tap of 0.5. Using 1.0 adds a pulse of 0.5 that lets
  // every frequency through, so the gain is 1.5 in the pass band against 0.5 in the stop band, a
  // ratio of one third.
  EXPECT_NEAR(rms(0.4) / pass, 0.333, 0.01);
  EXPECT_NEAR(rms(0.3) / pass, 0.336, 0.01);
}

TEST(EngineRate, FreshTransposerStartsFromSilence) {
  auto r = makeShifter(true);
  r->enableAntiAliasFilter(0);
  const float in[8] = {1, -1, 2, -2, 3, -3, 4, -4};
  r->putFrames(in, 4);
  // The interpolator begins at a zeroed previous frame and emits it first, so four frames in give
  // five out.
  ASSERT_EQ(r->availableFrames(), 5u);
  const float* out = r->readPointer();
  const float expected[10] = {0, 0, 1, -1, 2, -2, 3, -3, 4, -4};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  // Discards the frames already checked, so readPointer then shows only the second batch. That
  // batch gives exactly four frames because the start-up frame is spent.
  r->receiveFrames(5);
  const float more[8] = {5, -5, 6, -6, 7, -7, 8, -8};
  r->putFrames(more, 4);
  ASSERT_EQ(r->availableFrames(), 4u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r->readPointer()[i], more[i]) << i;
}

TEST(EngineRate, HalfRateInsertsMidpoints) {
  auto r = makeShifter(true);
  r->enableAntiAliasFilter(0);
  r->setRate(0.5f);
  std::vector<float> in(2 * 100);
  for (int i = 0; i < 100; ++i) {
    in[2 * static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    in[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(-(i + 1));
  }
  r->putFrames(in.data(), 100);
  const uint32_t n = r->availableFrames();
  EXPECT_GE(n, 199u);
  EXPECT_LE(n, 202u);
  const float* out = r->readPointer();
  // Odd output frames lie halfway between two input frames: between 1 and 2 the result must be
  // 1.5. The loop stops one frame early because it also reads the following frame.
  for (uint32_t j = 1; j + 1 < n; j += 2) {
    ASSERT_EQ(out[2 * j], 0.5f * (out[2 * j - 2] + out[2 * j + 2])) << j;
    ASSERT_EQ(out[2 * j + 1], 0.5f * (out[2 * j - 1] + out[2 * j + 3])) << j;
  }
}

TEST(EngineRate, ChannelChangeResetsInterpolation) {
  auto r = makeShifter(true);
  r->enableAntiAliasFilter(0);
  const float in[4] = {1, 1, 1, 1};
  r->putFrames(in, 2);
  r->clear();
  r->setChannels(1);
  r->putFrames(in, 2);
  // After clear alone, two frames would give two. The third is the silent start-up frame, which
  // shows that setChannels resets the interpolator.
  ASSERT_EQ(r->availableFrames(), 3u);
  EXPECT_EQ(r->readPointer()[0], 0.0f);  // previous frame zeroed again
}

TEST(EngineRate, ClearDropsFramesButKeepsInterpolation) {
  auto r = makeShifter(true);
  // Frames waiting for the filter alone keep the stage non-empty.
  const float few[8] = {1, -1, 2, -2, 3, -3, 4, -4};
  // The filter is on by default and needs more than 32 frames, so these four stay in the pending
  // FIFO and no output appears.
  r->putFrames(few, 4);
  EXPECT_EQ(r->availableFrames(), 0u);
  EXPECT_EQ(r->getPendingFifo().availableFrames(), 4u);
  EXPECT_FALSE(r->isEmpty());
  r->clear();
  EXPECT_TRUE(r->isEmpty());
  EXPECT_EQ(r->getPendingFifo().availableFrames(), 0u);

  // With the filter bypassed a fresh stage starts from silence (5 frames for
  // 4); after clear the phase carries on, so 4 frames give exactly those 4.
  r->enableAntiAliasFilter(0);
  r->putFrames(few, 4);
  ASSERT_EQ(r->availableFrames(), 5u);
  EXPECT_FALSE(r->isEmpty());
  r->clear();
  EXPECT_TRUE(r->isEmpty());
  const float more[8] = {5, -5, 6, -6, 7, -7, 8, -8};
  r->putFrames(more, 4);
  ASSERT_EQ(r->availableFrames(), 4u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r->readPointer()[i], more[i]) << i;
}

// Length bookkeeping of both filter placements: the output is input / rate
// long, apart from the filter history and the interpolator's start.
struct LengthCase {
  float rate;
  uint32_t channels;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << "rate " << c.rate << " ch " << c.channels; }

class EngineRateLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(EngineRateLength, OutputIsInputOverRate) {
  const LengthCase c = GetParam();
  auto r = makeShifter(true);
  r->setChannels(static_cast<int>(c.channels));
  r->setRate(c.rate);
  Lcg rng(5);
  std::vector<float> block(512 * c.channels);
  uint32_t out = 0;
  const uint32_t blocks = 100;
  for (uint32_t b = 0; b < blocks; ++b) {
    for (float& v : block) v = rng.signal();
    r->putFrames(block.data(), 512);
    // The request is far larger than one block can produce, so each call empties the output and
    // returns the number of frames it held.
    out += r->receiveFrames(1u << 20);
  }
  // At rate 2.0 this expects 25600 frames within 20, at 0.5 it expects 102400 within 71. The part
  // divided by the rate covers input still held back for the filter, the constant covers the
  // interpolator's start.
  EXPECT_NEAR(out, 512.0 * blocks / c.rate, 34.0 / c.rate + 3.0);
  // Up to 33 frames may wait, not 32, because the SSE stereo filter writes nothing for a single
  // surplus frame.
  EXPECT_LE(r->getPendingFifo().availableFrames(), 33u);
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineRateLength,
                         ::testing::Values(LengthCase{0.5f, 2}, LengthCase{0.5f, 1}, LengthCase{0.8909f, 2},
                                           LengthCase{1.0f, 2}, LengthCase{1.3348f, 2}, LengthCase{2.0f, 2},
                                           LengthCase{2.0f, 1}));

}  // namespace
}  // namespace pitchengine
