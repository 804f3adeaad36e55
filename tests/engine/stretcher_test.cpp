/*
 * Tests the overlap stretcher, which changes duration by cross-fading sequences of input at the
 * offset where they match best. The first overlap's worth of frames fills a tail buffer; after
 * that, a step runs once the input FIFO holds getInputNeeded frames, and findBestOffset compares
 * the input with the tail to place the cross-fade. Tests of the search fill the tail through
 * putFrames and then call findBestOffset on a buffer of their own. Vector and plain forms share
 * the same checks where the processor can run them, with the form chosen when the object is built.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/extensions.h"
#include "engine/overlap_stretcher.h"
#include "engine/overlap_stretcher_sse.h"
#include "test_signal.h"
#include "tests/support/signals.h"

namespace pitchengine {
namespace {

using enginetest::AlignedBuffer;
using enginetest::Lcg;

// A stretcher with room for a few seconds of input, of the engine's own
// form unless one is given.
std::unique_ptr<OverlapStretcher> makeStretcher(KernelForm form = kernelForm()) {
  enginetest::ScopedKernelForm scoped(form);
  // The scoped form chosen above lasts until the function returns, so it covers the factory call.
  // The capacity has no such guard and is put back by hand after construction.
  setFifoCapacity(1u << 18);
  std::unique_ptr<OverlapStretcher> s(OverlapStretcher::newInstance());
  setFifoCapacity(32);
  return s;
}

// Exposes the correlations for direct checks.
class SseProbe : public OverlapStretcherSSE {
 public:
  using OverlapStretcherSSE::correlateStereo;
};
// The using declarations make the correlation functions callable from the tests. Unlike a plain
// new, declaring these classes as local objects is allowed.
class BaseProbe : public OverlapStretcher {
 public:
  using OverlapStretcher::correlateStereo;
};

TEST(EngineStretch, FactoryFollowsTheExtensionMask) {
  auto sse = makeStretcher(KernelForm::Sse);
  auto base = makeStretcher(KernelForm::Plain);
  EXPECT_NE(dynamic_cast<OverlapStretcherSSE*>(sse.get()), nullptr);
  EXPECT_EQ(dynamic_cast<OverlapStretcherSSE*>(base.get()), nullptr);
  EXPECT_THROW((void)new OverlapStretcher(), std::runtime_error);
}

TEST(EngineStretch, ConstructedForCdRateAtTempoOne) {
  auto s = makeStretcher();
  // At 44100 Hz, 8 ms is 352.8 frames, cut to 352. The automatic 100 ms sequence gives 4410 and
  // the 22 ms search gives 970, with fractions dropped.
  EXPECT_EQ(s->getOverlapLength(), 352);
  EXPECT_EQ(s->getSequenceFrames(), 4410);
  EXPECT_EQ(s->getSeekFrames(), 970);
  EXPECT_EQ(s->getSkipPerStep(), 4058.0f);
  // The advance is 4410 - 352 = 4058. Input needed is that advance plus the overlap, 4410, plus
  // the 970 frames the search may move.
  EXPECT_EQ(s->getInputNeeded(), 5380);
  EXPECT_EQ(s->getChannels(), 2);
  EXPECT_EQ(s->isTailFilled(), 0);
  int rate = 0, seq = -1, seek = -1, overlap = 0;
  s->getParameters(&rate, &seq, &seek, &overlap);
  EXPECT_EQ(rate, 44100);
  // Sequence and search report 0 because they are automatic, not the lengths in use. The starting
  // values of -1 make sure that the zeros were really written.
  EXPECT_EQ(seq, 0);
  EXPECT_EQ(seek, 0);
  EXPECT_EQ(overlap, 8);
}

struct OverlapCase {
  int sampleRate;
  int overlapMs;
  int frames;
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.sampleRate << " Hz " << c.overlapMs << " ms"; }

class EngineStretchOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(EngineStretchOverlap, RoundsToMultipleOfEightAtLeastSixteen) {
  const OverlapCase c = GetParam();
  auto s = makeStretcher();
  s->setParameters(c.sampleRate, 0, 0, c.overlapMs);
  EXPECT_EQ(s->getOverlapLength(), c.frames);
}

// Lengths are cut down to a multiple of 8: 3 ms at 44100 Hz is 132.3 frames and becomes 128. 1 ms
// at 8000 Hz is only 8 frames and is raised to the minimum of 16.
INSTANTIATE_TEST_SUITE_P(Rates, EngineStretchOverlap,
                         ::testing::Values(OverlapCase{8000, 8, 64}, OverlapCase{44100, 8, 352},
                                           OverlapCase{192000, 8, 1536}, OverlapCase{8000, 1, 16},
                                           OverlapCase{44100, 3, 128}, OverlapCase{192000, 32, 6144},
                                           OverlapCase{48000, 8, 384}));

struct TimingCase {
  float tempo;
  int sequenceMs;
  int seekMs;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << "tempo " << c.tempo; }

class EngineStretchTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(EngineStretchTiming, AutomaticLengthsFollowTempo) {
  const TimingCase c = GetParam();
  auto s = makeStretcher();
  s->setTempo(c.tempo);
  EXPECT_EQ(s->getSequenceFrames(), 44100 * c.sequenceMs / 1000);
  EXPECT_EQ(s->getSeekFrames(), 44100 * c.seekMs / 1000);
  // Sequences overlap by 352 frames, so each adds only its length minus 352 to the output, and the
  // input moves by tempo times that.
  const float skip = c.tempo * static_cast<float>(s->getSequenceFrames() - 352);
  EXPECT_EQ(s->getSkipPerStep(), skip);
  const int whole = static_cast<int>(skip + 0.5f);
  // Either term can decide. At tempo 2.0 the advance does: 3706 + 352 exceeds the 2205-frame
  // sequence, so 4058 + 661 = 4719 are needed. At 0.5 the sequence of 5512 exceeds 2580 + 352,
  // giving 5512 + 1102 = 6614.
  EXPECT_EQ(s->getInputNeeded(), std::max(whole + 352, s->getSequenceFrames()) + s->getSeekFrames());
}

// Between 0.5 and 2.0 the lengths follow a straight line, 125 to 50 ms and 25 to 15 ms; at 1.0 the
// search comes to 21.67 and is rounded to 22. Outside that range the end values hold, which the
// 0.25 and 4.0 cases check.
INSTANTIATE_TEST_SUITE_P(Tempi, EngineStretchTiming,
                         ::testing::Values(TimingCase{0.5f, 125, 25}, TimingCase{1.0f, 100, 22},
                                           TimingCase{2.0f, 50, 15}, TimingCase{0.25f, 125, 25},
                                           TimingCase{4.0f, 50, 15}));

TEST(EngineStretch, FixedSequenceNoLongerFollowsTempo) {
  auto s = makeStretcher();
  // Zero means different things here: a zero rate or overlap keeps the current value, but a zero
  // search length selects the automatic one, which still follows the tempo to 15 ms.
  s->setParameters(0, 40, 0, 0);
  s->setTempo(2.0f);
  EXPECT_EQ(s->getSequenceFrames(), 44100 * 40 / 1000);
  EXPECT_EQ(s->getSeekFrames(), 44100 * 15 / 1000);
  EXPECT_EQ(s->getOverlapLength(), 352);
  int rate = 0, seq = 0, seek = -1, overlap = 0;
  s->getParameters(&rate, &seq, &seek, &overlap);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(seq, 40);
  EXPECT_EQ(seek, 0);
  EXPECT_EQ(overlap, 8);
}

TEST(EngineStretch, FirstOutputAfterOverlapPlusInputNeeded) {
  auto s = makeStretcher();
  const std::vector<float> in = testhost::sine(440.0, 44100.0, 5732, 2);
  // One frame short of the overlap must not count as filled. The next frame completes the tail,
  // and those 352 frames leave the input FIFO.
  s->putFrames(in.data(), 351);
  EXPECT_EQ(s->isTailFilled(), 0);
  s->putFrames(in.data() + 2 * 351, 1);
  EXPECT_EQ(s->isTailFilled(), 1);
  EXPECT_EQ(s->getInputFifo().availableFrames(), 0u);
  // This brings the input to 5379 frames, one short of the 5380 a step needs. The single frame
  // after it sets off exactly one step.
  s->putFrames(in.data() + 2 * 352, 5731 - 352);
  EXPECT_EQ(s->availableFrames(), 0u);
  s->putFrames(in.data() + 2 * 5731, 1);
  // One step: the cross-fade plus the middle of the sequence.
  EXPECT_EQ(s->availableFrames(), 352u + (4410u - 2 * 352u));
  // Only the advance is removed, so 1322 frames stay for the next step, which therefore needs just
  // 4058 new ones.
  EXPECT_EQ(s->getInputFifo().availableFrames(), 5380u - 4058u);
}

TEST(EngineStretch, ClearingTheTailUnprimes) {
  auto s = makeStretcher();
  const std::vector<float> in = testhost::sine(440.0, 44100.0, 400, 2);
  s->putFrames(in.data(), 400);
  ASSERT_EQ(s->isTailFilled(), 1);
  s->clearInput();
  EXPECT_EQ(s->isTailFilled(), 0);
  EXPECT_EQ(s->getInputFifo().availableFrames(), 0u);
  // The samples must be zeroed along with the flag, or old audio could leak into a later
  // comparison or cross-fade. Of the 400 frames fed, 352 were in the tail and 48 in the input
  // FIFO.
  for (int i = 0; i < 2 * 352; ++i) ASSERT_EQ(s->getTailBuffer()[i], 0.0f) << i;
}

struct SkipCase {
  float tempo;
  float skipPerStep;
  // The frames each successive step must take from the input, in order.
  std::vector<uint32_t> consumed;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << "tempo " << c.tempo; }

class EngineStretchSkip : public ::testing::TestWithParam<SkipCase> {};

TEST_P(EngineStretchSkip, FractionalAdvanceCarriesAcrossSteps) {
  const SkipCase& c = GetParam();
  auto s = makeStretcher();
  // The sequence is fixed at 100 ms so that the advance is a simple multiple of the tempo: 0.125 *
  // 4058 = 507.25.
  s->setParameters(44100, 100, 0, 8);
  s->setTempo(c.tempo);
  ASSERT_EQ(s->getSkipPerStep(), c.skipPerStep);
  const std::vector<float> in = testhost::sine(300.0, 44100.0, 20000, 2);
  std::size_t fed = 352;
  s->putFrames(in.data(), 352);
  const auto needed = static_cast<uint32_t>(s->getInputNeeded());
  for (uint32_t expected : c.consumed) {
    // Tops the FIFO up to exactly the needed level, so one step runs and the shortfall afterwards
    // equals what it consumed.
    const uint32_t add = needed - s->getInputFifo().availableFrames();
    s->putFrames(in.data() + 2 * fed, add);
    fed += add;
    EXPECT_EQ(needed - s->getInputFifo().availableFrames(), expected);
  }
}

// The fraction is carried, not dropped. With 507.25 the running total is 507.25, 1014.5, 1521.75,
// 2029, so the fourth step takes 508. Without the carry, the tempo would drift over long input.
INSTANTIATE_TEST_SUITE_P(Fractions, EngineStretchSkip,
                         ::testing::Values(SkipCase{0.125f, 507.25f, {507, 507, 507, 508, 507}},
                                           SkipCase{0.25f, 1014.5f, {1014, 1015, 1014, 1015}},
                                           SkipCase{1.0f, 4058.0f, {4058, 4058, 4058}}));

// Period-100 pattern, bit-identical in every period.
float pattern(int frame) {
  // The table is computed once and then only read. Calling sin for frame 100 instead of frame 0
  // could differ in the last bits and break the exact ties the search test depends on.
  static const std::vector<float> table = [] {
    std::vector<float> t(100);
    for (int i = 0; i < 100; ++i) {
      t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * M_PI * i / 100.0) +
                                                          0.3 * std::sin(2.0 * M_PI * 3.0 * i / 100.0));
    }
    return t;
  }();
  // Adding 100 after the first remainder handles negative frames, for which C++ gives a negative
  // remainder: -3 becomes 97.
  return table[static_cast<std::size_t>(((frame % 100) + 100) % 100)];
}

// Primes the stretcher with the pattern from frame 0 and returns an aligned
// input whose frame k holds pattern(k + shift).
AlignedBuffer primedInput(OverlapStretcher& s, int shift, int frames) {
  const int overlap = s.getOverlapLength();
  std::vector<float> tail(2 * static_cast<std::size_t>(overlap));
  for (int i = 0; i < overlap; ++i) tail[2 * static_cast<std::size_t>(i)] = tail[2 * static_cast<std::size_t>(i) + 1] = pattern(i);
  // Exactly one overlap is fed to a fresh stretcher, so all of it goes into the tail and the input
  // FIFO stays empty.
  s.putFrames(tail.data(), static_cast<uint32_t>(overlap));
  AlignedBuffer in(2 * static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) in[2 * static_cast<std::size_t>(k)] = in[2 * static_cast<std::size_t>(k) + 1] = pattern(k + shift);
  return in;
}

class EngineStretchSearch : public ::testing::TestWithParam<KernelForm> {};

TEST_P(EngineStretchSearch, EqualScoresKeepTheSmallestOffset) {
  if (!enginetest::runsHere(GetParam())) GTEST_SKIP() << "the processor does not run this form";
  auto s = makeStretcher(GetParam());
  // Matches at offsets 38, 138, 238, ... all score exactly the same.
  AlignedBuffer in = primedInput(*s, 62, 970 + 352);
  // Frame 38 holds pattern(100), which equals pattern(0), the start of the tail. A later match
  // with an equal score must not replace an earlier one, or the answer would depend on the order
  // of the search.
  EXPECT_EQ(s->findBestOffset(in.data()), 38);
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineStretchSearch, ::testing::ValuesIn(enginetest::kAllForms),
                         [](const auto& info) { return enginetest::formName(info.param); });

TEST(EngineStretch, SseNeverChoosesAnUnalignedCandidate) {
  auto base = makeStretcher(KernelForm::Plain);
  // The true match lies at odd offsets, which are unaligned in stereo.
  AlignedBuffer b = primedInput(*base, 63, 970 + 352);
  // With a shift of 63 the match is at 100 - 63 = 37. The plain form has no alignment rule and
  // finds it exactly.
  EXPECT_EQ(base->findBestOffset(b.data()), 37);
  for (const KernelForm form : enginetest::kVectorForms) {
    if (!enginetest::runsHere(form)) continue;
    auto sse = makeStretcher(form);
    AlignedBuffer a = primedInput(*sse, 63, 970 + 352);
    const int chosen = sse->findBestOffset(a.data());
    // A stereo frame of floats takes 8 bytes, so from an aligned start only even offsets fall on
    // 16-byte boundaries. The best the vector forms can do is a neighbour of 37.
    EXPECT_EQ(chosen % 2, 0) << enginetest::formName(form);
    EXPECT_TRUE(chosen == 36 || chosen == 38) << chosen << " " << enginetest::formName(form);
  }

  SseProbe probe;
  BaseProbe reference;
  AlignedBuffer r(2 * 352);
  // One frame longer than the reference, so that correlating from x.data() + 2 still reads inside
  // the buffer.
  AlignedBuffer x(2 * 353);
  Lcg rng(7);
  for (int i = 0; i < 2 * 352; ++i) r[static_cast<std::size_t>(i)] = rng.signal() * 1000.0f;
  for (int i = 0; i < 2 * 353; ++i) x[static_cast<std::size_t>(i)] = rng.signal();
  // An unaligned candidate is not measured at all but gets a score so low that any real one beats
  // it. One frame is off by 8 bytes, and one float, in the next check, by 4.
  EXPECT_EQ(probe.correlateStereo(x.data() + 2, r.data()), -1e50);
  EXPECT_EQ(probe.correlateStereo(x.data() + 1, r.data()), -1e50);
  const double lanes = probe.correlateStereo(x.data(), r.data());
  // The plain correlation leaves out the first frame while the SSE one includes it, so that
  // frame's two products are added before comparing.
  const double plain = reference.correlateStereo(x.data(), r.data()) +
                       static_cast<double>(x[0] * r[0] + x[1] * r[1]);
  EXPECT_NEAR(lanes, plain, 1e-3 * std::abs(plain) + 1e-2);
}

TEST(EngineStretch, MonoStretchProducesInverseTempoLength) {
  for (const KernelForm form : enginetest::kAllForms) {
    if (!enginetest::runsHere(form)) continue;
    auto s = makeStretcher(form);
    s->setChannels(1);
    s->setTempo(0.8f);
    const std::vector<float> in = testhost::sine(220.0, 44100.0, 44100 * 3, 1);
    for (std::size_t at = 0; at < in.size(); at += 1000) {
      s->putFrames(in.data() + at, static_cast<uint32_t>(std::min<std::size_t>(1000, in.size() - at)));
    }
    const double produced = s->availableFrames();
    // Frames still in the input FIFO and the 352 that filled the tail have not gone through a
    // step, so they are taken off before dividing by the tempo. The tolerance allows for output
    // that comes in whole steps.
    const double expected = (44100.0 * 3 - s->getInputFifo().availableFrames() - 352) / 0.8;
    EXPECT_NEAR(produced, expected, 400.0) << enginetest::formName(form);
  }
}

// Settings that the interface accepts but the stretcher cannot take literally:
// a sequence no longer than the overlap.
struct ShortSequenceCase {
  int sampleRate;
  int sequenceMs;
  int overlapMs;
  int channels;
};

void PrintTo(const ShortSequenceCase& c, std::ostream* os) { *os << c.sampleRate << " Hz seq " << c.sequenceMs << " ms overlap " << c.overlapMs << " ms ch " << c.channels; }

class EngineStretchShortSequence : public ::testing::TestWithParam<ShortSequenceCase> {};

TEST_P(EngineStretchShortSequence, StaysInsideInputAndKeepsLength) {
  const ShortSequenceCase c = GetParam();
  auto s = makeStretcher();
  s->setChannels(c.channels);
  s->setParameters(c.sampleRate, c.sequenceMs, 0, c.overlapMs);
  s->setTempo(0.75f);
  int seq = 0;
  s->getParameters(nullptr, &seq, nullptr, nullptr);
  // The requested length is reported back even when the stretcher has to work with another one. At
  // 8000 Hz, 1 ms is 8 frames against an overlap of 256. Null pointers mark the values the caller
  // does not want.
  EXPECT_EQ(seq, c.sequenceMs);
  Lcg rng(11);
  const auto frames = static_cast<std::size_t>(c.sampleRate);
  std::vector<float> in(frames * static_cast<std::size_t>(c.channels));
  for (float& v : in) v = rng.signal();
  uint32_t out = 0;
  // Sized for stereo, so 4096 frames fit with either channel count.
  std::vector<float> sink(2 * 4096);
  for (std::size_t at = 0; at < frames; at += 512) {
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(512, frames - at));
    ASSERT_NO_THROW(s->putFrames(in.data() + at * static_cast<std::size_t>(c.channels), n));
    while (!s->isEmpty()) out += s->receiveFrames(sink.data(), 4096);
  }
  // Only input that has left the FIFO can have produced output. The tolerance grows with the
  // sequence length because output arrives one sequence at a time.
  const double consumed = static_cast<double>(frames) - s->getInputFifo().availableFrames();
  EXPECT_NEAR(out, consumed / 0.75, 2.0 * s->getSequenceFrames() + 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineStretchShortSequence,
                         ::testing::Values(ShortSequenceCase{8000, 1, 32, 2}, ShortSequenceCase{8000, 1, 1, 1},
                                           ShortSequenceCase{16000, 1, 1, 2}, ShortSequenceCase{44100, 5, 32, 2},
                                           ShortSequenceCase{192000, 8, 8, 2}));

struct QuickCase {
  int sampleRate;
  int seekMs;
  int channels;
  int misalign;  // frames added to an aligned input pointer
};

void PrintTo(const QuickCase& c, std::ostream* os) { *os << c.sampleRate << " Hz seek " << c.seekMs << " ms ch " << c.channels << " misalign " << c.misalign; }

class EngineStretchQuick : public ::testing::TestWithParam<QuickCase> {};

TEST_P(EngineStretchQuick, ResultStaysInsideTheSeekWindow) {
  const QuickCase c = GetParam();
  auto s = makeStretcher();
  s->setChannels(c.channels);
  s->setParameters(c.sampleRate, 0, c.seekMs, 8);
  s->enableQuickSearch(1);
  const int seek = s->getSeekFrames();
  Lcg rng(static_cast<uint64_t>(c.sampleRate + c.seekMs));
  // The last allowed offset reads up to seek + overlap - 1 frames. The 8 spare frames leave room
  // for the misaligned start.
  const int frames = seek + s->getOverlapLength() + 8;
  AlignedBuffer in(static_cast<std::size_t>(c.channels * frames));
  for (int trial = 0; trial < 40; ++trial) {
    for (int i = 0; i < c.channels * frames; ++i) in[static_cast<std::size_t>(i)] = rng.signal();
    std::vector<float> tail(static_cast<std::size_t>(c.channels * s->getOverlapLength()));
    for (float& v : tail) v = rng.signal();
    // The tail has to be emptied first, because frames put into a primed stretcher go to the input
    // FIFO and the search would keep using the old tail.
    s->clearInput();
    s->putFrames(tail.data(), static_cast<uint32_t>(s->getOverlapLength()));
    // Moving the start by one stereo frame shifts it 8 bytes off a 16-byte boundary, so the
    // candidates that are aligned are now the odd offsets. The result must still lie in the
    // window.
    const int offset = s->findBestOffset(in.data() + c.channels * c.misalign);
    ASSERT_GE(offset, 0);
    ASSERT_LT(offset, seek);
  }
}

// At 8000 Hz, 1 ms gives a window of only 8 frames, where a coarse search could most easily step
// past the end.
INSTANTIATE_TEST_SUITE_P(Windows, EngineStretchQuick,
                         ::testing::Values(QuickCase{8000, 1, 2, 0}, QuickCase{8000, 15, 2, 0},
                                           QuickCase{8000, 15, 1, 0}, QuickCase{44100, 2, 2, 1},
                                           QuickCase{44100, 22, 2, 1}, QuickCase{44100, 22, 2, 0},
                                           QuickCase{44100, 22, 1, 1}));

}  // namespace
}  // namespace pitchengine
