#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/extensions.h"
#include "engine/fir_kernel.h"
#include "engine/fir_kernel_avx2.h"
#include "engine/fir_kernel_sse.h"
#include "engine/overlap_stretcher.h"
#include "engine/overlap_stretcher_avx2.h"
#include "engine/overlap_stretcher_sse.h"
#include "engine/rate_shifter.h"
#include "test_signal.h"

// Every kernel form on the same inputs, compared bit for bit with the
// arithmetic it is defined by: the vector forms with the four-lane SSE
// order, the plain forms with the scalar one.

namespace pitchengine {
namespace {

using enginetest::AlignedBuffer;
using enginetest::formName;
using enginetest::kAllForms;
using enginetest::Lcg;
using enginetest::runsHere;
using enginetest::ScopedKernelForm;

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Values over sixteen octaves, so that any change in the order of the
// additions changes the rounding.
float wideSignal(Lcg& rng) {
  return rng.signal() * std::ldexp(1.0f, static_cast<int>(rng.range(0, 16)) - 8);
}

class EngineKernelForm : public ::testing::TestWithParam<KernelForm> {
 protected:
  void SetUp() override {
    if (!runsHere(GetParam())) GTEST_SKIP() << "the processor does not run this form";
  }
};

// The vector forms only: where the plain form has no counterpart or is the
// reference.
class EngineVectorForm : public EngineKernelForm {};

std::string formLabel(const ::testing::TestParamInfo<KernelForm>& info) { return formName(info.param); }

TEST(EngineKernels, FormsFollowTheMaskAndTheCap) {
  const KernelForm widest = processorHasAvx2() ? KernelForm::Avx2 : KernelForm::Sse;
  EXPECT_EQ(availableExtensions(), 24u);
  EXPECT_EQ(kernelForm(), widest);
  maskExtensions(kExtensionSse2);
  EXPECT_EQ(availableExtensions(), 8u);
  EXPECT_EQ(kernelForm(), widest);
  maskExtensions(kExtensionSse);
  EXPECT_EQ(availableExtensions(), 16u);
  EXPECT_EQ(kernelForm(), KernelForm::Plain);
  maskExtensions(0);
  limitKernelForm(KernelForm::Sse);
  EXPECT_EQ(availableExtensions(), 24u);
  EXPECT_EQ(kernelForm(), KernelForm::Sse);
  limitKernelForm(KernelForm::Plain);
  EXPECT_EQ(kernelForm(), KernelForm::Plain);
  limitKernelForm(KernelForm::Avx2);
  EXPECT_EQ(kernelForm(), widest);
}

TEST_P(EngineKernelForm, FactoriesBuildTheForm) {
  const KernelForm form = GetParam();
  ScopedKernelForm scoped(form);
  EXPECT_EQ(kernelForm(), form);
  std::unique_ptr<OverlapStretcher> stretcher(OverlapStretcher::newInstance());
  std::unique_ptr<FirKernel> fir(FirKernel::newInstance());
  EXPECT_EQ(dynamic_cast<OverlapStretcherSSE*>(stretcher.get()) != nullptr, form != KernelForm::Plain);
  EXPECT_EQ(dynamic_cast<OverlapStretcherAVX2*>(stretcher.get()) != nullptr, form == KernelForm::Avx2);
  EXPECT_EQ(dynamic_cast<FirKernelSSE*>(fir.get()) != nullptr, form != KernelForm::Plain);
  EXPECT_EQ(dynamic_cast<FirKernelAVX2*>(fir.get()) != nullptr, form == KernelForm::Avx2);
}

// --- Stretcher scores --------------------------------------------------------

// Lane k sums a[j] * r[j] for every j = k (mod 4), 0 <= j < 2L, in
// increasing j; the score adds the lanes in order. Unaligned: -1e50.
double fourLaneScore(const float* a, const float* r, int overlap) {
  if (reinterpret_cast<uintptr_t>(a) % 16 != 0) return -1e50;
  float lanes[4] = {};
  for (int j = 0; j < 2 * overlap; ++j) lanes[j % 4] += a[j] * r[j];
  return static_cast<double>(((lanes[0] + lanes[1]) + lanes[2]) + lanes[3]);
}

// Frames 1 .. L - 1, each frame's sum in single precision, added in double.
double plainStereoScore(const float* a, const float* r, int overlap) {
  double sum = 0.0;
  for (int i = 1; i < overlap; ++i) sum += static_cast<double>(a[2 * i] * r[2 * i] + a[2 * i + 1] * r[2 * i + 1]);
  return sum;
}

double monoScore(const float* a, const float* r, int overlap) {
  double sum = 0.0;
  for (int i = 1; i < overlap; ++i) sum += static_cast<double>(a[i] * r[i]);
  return sum;
}

template <typename Form>
class ScoreProbe : public Form {
 public:
  using Form::correlateStereo;
  using Form::scoreMonoCandidates;
  using Form::scoreStereoCandidates;
  float* reference() { return this->weightedReference; }
};

struct OverlapSetting {
  int sampleRate;
  int overlapMs;
  int frames;
};

// 16 and 48 frames leave a few lane blocks; 384 and 1536 are 48 and 192 kHz.
constexpr OverlapSetting kOverlaps[] = {{8000, 1, 16}, {48000, 1, 48}, {48000, 8, 384}, {192000, 8, 1536}};
// Around the passes of 8 and 16 aligned stereo candidates (16 and 32
// offsets) and of 16 mono candidates, and the search's runs of 128.
constexpr int kCounts[] = {1, 2, 15, 17, 31, 33, 47, 64, 128};
// Floats from a 32-byte boundary: aligned, 4 and 8 bytes off (odd or even
// candidates aligned), and 16-byte but not 32-byte aligned.
constexpr int kMisalign[] = {0, 1, 2, 4};

template <typename Form>
void checkScores(KernelForm form) {
  ScoreProbe<Form> probe;
  Lcg rng(static_cast<uint64_t>(form) + 5);
  for (const OverlapSetting& o : kOverlaps) {
    probe.setParameters(o.sampleRate, 0, 0, o.overlapMs);
    ASSERT_EQ(probe.getOverlapLength(), o.frames);
    const int overlap = o.frames;
    for (int i = 0; i < 2 * overlap; ++i) probe.reference()[i] = wideSignal(rng);
    const float* r = probe.reference();
    const std::size_t floats = 2 * static_cast<std::size_t>(128 + overlap) + 16;
    AlignedBuffer input(floats + 8);
    float* base = input.data() + ((32 - reinterpret_cast<uintptr_t>(input.data()) % 32) % 32) / 4;
    for (std::size_t i = 0; i < floats; ++i) base[i] = wideSignal(rng);
    for (int misalign : kMisalign) {
      const float* in = base + misalign;
      for (int count : kCounts) {
        std::vector<double> scores(static_cast<std::size_t>(count) + 1, 7.0);
        probe.scoreStereoCandidates(in, count, scores.data());
        EXPECT_EQ(scores[static_cast<std::size_t>(count)], 7.0) << "wrote past the candidates";
        for (int c = 0; c < count; ++c) {
          const float* a = in + 2 * c;
          const double expected =
              form == KernelForm::Plain ? plainStereoScore(a, r, overlap) : fourLaneScore(a, r, overlap);
          ASSERT_EQ(bitsOf(scores[static_cast<std::size_t>(c)]), bitsOf(expected))
              << "stereo L " << overlap << " misalign " << misalign << " count " << count << " candidate " << c;
          ASSERT_EQ(bitsOf(probe.correlateStereo(a, r)), bitsOf(expected));
        }
        std::fill(scores.begin(), scores.end(), 7.0);
        probe.scoreMonoCandidates(in, count, scores.data());
        EXPECT_EQ(scores[static_cast<std::size_t>(count)], 7.0) << "wrote past the candidates";
        for (int c = 0; c < count; ++c) {
          ASSERT_EQ(bitsOf(scores[static_cast<std::size_t>(c)]), bitsOf(monoScore(in + c, r, overlap)))
              << "mono L " << overlap << " misalign " << misalign << " count " << count << " candidate " << c;
        }
      }
    }
  }
}

TEST_P(EngineKernelForm, EveryScoreAsDefined) {
  switch (GetParam()) {
    case KernelForm::Plain:
      checkScores<OverlapStretcher>(KernelForm::Plain);
      break;
    case KernelForm::Sse:
      checkScores<OverlapStretcherSSE>(KernelForm::Sse);
      break;
    case KernelForm::Avx2:
      checkScores<OverlapStretcherAVX2>(KernelForm::Avx2);
      break;
  }
}

// Unaligned stereo candidates score -1e50 and are passed over: with the
// input 4 bytes off every candidate is unaligned, so the search stays at 0.
TEST_P(EngineVectorForm, SearchPassesOverUnalignedCandidates) {
  ScopedKernelForm scoped(GetParam());
  setFifoCapacity(1u << 14);
  std::unique_ptr<OverlapStretcher> s(OverlapStretcher::newInstance());
  setFifoCapacity(kDefaultFifoCapacity);
  Lcg rng(9);
  std::vector<float> tail(2 * static_cast<std::size_t>(s->getOverlapLength()));
  for (float& v : tail) v = rng.signal();
  s->putFrames(tail.data(), static_cast<uint32_t>(s->getOverlapLength()));
  const std::size_t floats = 2 * static_cast<std::size_t>(s->getSeekFrames() + s->getOverlapLength()) + 8;
  AlignedBuffer in(floats);
  for (std::size_t i = 0; i < floats; ++i) in[i] = rng.signal();
  EXPECT_EQ(s->findBestOffset(in.data() + 1), 0);
  EXPECT_EQ(s->findBestOffset(in.data()) % 2, 0);
  EXPECT_EQ(s->findBestOffset(in.data() + 2) % 2, 1);
}

// --- Anti-alias filter ---------------------------------------------------------

constexpr uint32_t kTaps = 32;

// Output frame f: four lanes over the tap pairs (k, k + 1) in order, source
// frames f + k and f + k + 1 times (c_k, c_k, c_(k+1), c_(k+1)) / scale;
// left is lane 0 + lane 2, right lane 1 + lane 3. Even counts only.
uint32_t laneFilterStereo(float* out, const float* s, uint32_t frames, const float* c, float scale) {
  const uint32_t extra = frames - kTaps;
  const uint32_t count = extra < 2 ? 0 : extra & ~1u;
  for (uint32_t f = 0; f < count; ++f) {
    float lanes[4] = {};
    for (uint32_t k = 0; k < kTaps; k += 2) {
      for (uint32_t q = 0; q < 4; ++q) lanes[q] += s[2 * (f + k) + q] * (c[k + q / 2] / scale);
    }
    out[2 * f] = lanes[0] + lanes[2];
    out[2 * f + 1] = lanes[1] + lanes[3];
  }
  return count;
}

// Per channel (stride 2) or mono (stride 1): groups of four single-precision
// products, ((p0 + p1) + p2) + p3, added into a double sum, then unscaled.
uint32_t plainFilter(float* out, const float* s, uint32_t frames, uint32_t stride, const float* c, float scale) {
  const uint32_t count = frames - kTaps;
  for (uint32_t f = 0; f < count; ++f) {
    for (uint32_t ch = 0; ch < stride; ++ch) {
      double sum = 0.0;
      for (uint32_t k = 0; k < kTaps; k += 4) {
        float p[4];
        for (uint32_t t = 0; t < 4; ++t) p[t] = c[k + t] * s[stride * (f + k + t) + ch];
        sum += static_cast<double>(((p[0] + p[1]) + p[2]) + p[3]);
      }
      out[stride * f + ch] = static_cast<float>(sum * (1.0 / static_cast<double>(scale)));
    }
  }
  return count;
}

TEST_P(EngineKernelForm, EveryFilteredSampleAsDefined) {
  const KernelForm form = GetParam();
  ScopedKernelForm scoped(form);
  std::unique_ptr<FirKernel> fir(FirKernel::newInstance());
  Lcg rng(static_cast<uint64_t>(form) + 17);
  for (int design = 0; design < 3; ++design) {
    float c[kTaps];
    for (float& v : c) v = wideSignal(rng) * 1000.0f;
    fir->setCoefficients(c, kTaps, 14);
    const float scale = fir->getResultScale();
    // Frame counts through the 16-, 8- and 2-frame passes and the odd frame.
    for (uint32_t frames = kTaps; frames <= kTaps + 70; ++frames) {
      for (int misalign : {0, 1, 2, 3}) {
        for (uint32_t channels : {2u, 1u}) {
          std::vector<float> source(2 * static_cast<std::size_t>(frames) + 4);
          for (float& v : source) v = wideSignal(rng);
          const float* s = source.data() + misalign;
          std::vector<float> got(2 * static_cast<std::size_t>(frames) + 8, -7.0f);
          std::vector<float> want(got.size(), -7.0f);
          const uint32_t n = fir->evaluate(got.data(), s, frames, channels);
          const uint32_t expected =
              channels == 2 && form != KernelForm::Plain ? laneFilterStereo(want.data(), s, frames, c, scale)
                                                           : plainFilter(want.data(), s, frames, channels, c, scale);
          ASSERT_EQ(n, expected) << frames << " frames, " << channels << " channels";
          for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(bitsOf(got[i]), bitsOf(want[i]))
                << "float " << i << " of " << frames << " frames, " << channels << " channels, misalign " << misalign;
          }
        }
      }
    }
  }
}

// --- Interpolation ---------------------------------------------------------------

// The vector forms plan the interpolation's phases in runs; the plain form
// steps one output at a time. Calls of every size at rates inside and outside
// the planned range, changing between calls as the phase carries over.
TEST_P(EngineVectorForm, InterpolationAsTheOneFrameLoop) {
  const KernelForm form = GetParam();
  std::unique_ptr<RateShifter> plain;
  {
    ScopedKernelForm scoped(KernelForm::Plain);
    plain.reset(RateShifter::newInstance());
  }
  std::unique_ptr<RateShifter> vector;
  {
    ScopedKernelForm scoped(form);
    vector.reset(RateShifter::newInstance());
  }
  constexpr float kRates[] = {0.5f, 0.6674199f, 0.8908987f, 0.97f, 1.0f, 1.0594631f, 1.3348398f, 1.9f, 2.0f,
                              0.3f, 2.5f, 3.5f, 0.50000006f, 1.9999999f};
  constexpr uint32_t kFrames[] = {1, 2, 3, 4, 5, 7, 33, 255, 256, 257, 600, 1500};
  Lcg rng(23);
  for (int channels : {2, 1}) {
    plain->setChannels(channels);
    vector->setChannels(channels);
    for (int call = 0; call < 400; ++call) {
      const float rate = kRates[rng.range(0, std::size(kRates) - 1)];
      const uint32_t frames = kFrames[rng.range(0, std::size(kFrames) - 1)];
      plain->setRate(rate);
      vector->setRate(rate);
      std::vector<float> source(static_cast<std::size_t>(channels) * frames);
      for (float& v : source) v = wideSignal(rng);
      const std::size_t room = static_cast<std::size_t>(channels) * (4 * frames + 16);
      std::vector<float> want(room, -7.0f), got(room, -7.0f);
      const uint32_t n = channels == 2 ? plain->interpolateStereo(want.data(), source.data(), frames)
                                       : plain->interpolateMono(want.data(), source.data(), frames);
      const uint32_t m = channels == 2 ? vector->interpolateStereo(got.data(), source.data(), frames)
                                       : vector->interpolateMono(got.data(), source.data(), frames);
      ASSERT_EQ(m, n) << "call " << call << " rate " << rate << " frames " << frames;
      for (std::size_t i = 0; i < room; ++i) {
        ASSERT_EQ(bitsOf(got[i]), bitsOf(want[i])) << "call " << call << " float " << i;
      }
      ASSERT_EQ(bitsOf(static_cast<RateShifterFloat&>(*vector).getPhase()),
                bitsOf(static_cast<RateShifterFloat&>(*plain).getPhase()))
          << "call " << call;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineKernelForm, ::testing::ValuesIn(kAllForms), formLabel);
INSTANTIATE_TEST_SUITE_P(Forms, EngineVectorForm, ::testing::ValuesIn(enginetest::kVectorForms), formLabel);

}  // namespace
}  // namespace pitchengine
