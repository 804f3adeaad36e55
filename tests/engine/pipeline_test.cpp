/*
 * Tests PitchPipeline directly, below the C interface, so errors show up as exceptions rather than
 * return codes. The pipeline chains a transposer and a stretcher: a pitch above 1 runs the
 * stretcher first, and other pitches run the transposer first. The tests follow how user rate,
 * tempo and pitch become stage values, what happens to frames in flight when a pitch change
 * crosses between the two orders, and how clear and flush empty the stages. A sample rate and a
 * channel count must be set before frames are accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/extensions.h"
#include "engine/pitch_pipeline.h"
#include "test_signal.h"
#include "tests/support/signals.h"

namespace pitchengine {
namespace {

using enginetest::thrownMessage;

// A pipeline as the interface builds it, with room for 512-frame blocks.
std::unique_ptr<PitchPipeline> makePipeline(int sampleRate = 44100, int channels = 2) {
  // The bound has to be raised before construction, because the FIFOs take their size from it as
  // they are built. For 44100 it comes to 22050 + 2048 + 64 = 24162 frames.
  setFifoCapacity(static_cast<uint32_t>(sampleRate / 2 + 4 * 512 + 64));
  auto p = std::make_unique<PitchPipeline>();
  // Back to 32 at once, so that later FIFOs do not inherit the large bound.
  setFifoCapacity(32);
  p->setSampleRate(sampleRate);
  p->setChannels(1);
  if (channels == 2) p->setChannels(2);
  return p;
}

TEST(EnginePipeline, RefusesFramesUntilConfigured) {
  setFifoCapacity(4096);
  PitchPipeline p;
  setFifoCapacity(32);
  const float frame[2] = {0, 0};
  // With both values missing, the sample rate is reported first; the channel message appears once
  // the rate is set.
  EXPECT_EQ(thrownMessage([&] { p.putFrames(frame, 1); }), "PitchPipeline: sample rate not set");
  p.setSampleRate(44100);
  EXPECT_EQ(thrownMessage([&] { p.putFrames(frame, 1); }), "PitchPipeline: channel count not set");
  EXPECT_EQ(thrownMessage([&] { p.setChannels(3); }), "channel count must be 1 or 2");
  EXPECT_EQ(thrownMessage([&] { p.setChannels(0); }), "channel count must be 1 or 2");
  p.setChannels(2);
  // An empty put on a configured pipeline is valid and produces nothing.
  EXPECT_NO_THROW(p.putFrames(frame, 0));
  EXPECT_EQ(p.availableFrames(), 0u);
  EXPECT_EQ(PitchPipeline::versionNumber, 10401);
  EXPECT_STREQ(PitchPipeline::versionText, "1.4.1");
}

// The transposer runs at the pitch itself and the stretcher at its inverse, so duration is kept:
// pitch 2 gives rate 2 and tempo 0.5.
struct PitchCase {
  float pitch;
  float rate;
  float tempo;
  bool stretcherFirst;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << "pitch " << c.pitch; }

class EnginePipelinePitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(EnginePipelinePitch, SetsStagesAndOrder) {
  const PitchCase c = GetParam();
  auto p = makePipeline();
  p->setPitch(c.pitch);
  EXPECT_EQ(p->getTransposer()->getRate(), c.rate);
  EXPECT_EQ(p->getStretcher()->getTempo(), c.tempo);
  // The output pipe is the last stage, so a stretcher that comes first means the transposer is
  // expected here. The casts give both branches of the conditional a common type.
  const SamplePipe* expected = c.stretcherFirst ? static_cast<const SamplePipe*>(p->getTransposer())
                                                : static_cast<const SamplePipe*>(p->getStretcher());
  EXPECT_EQ(p->getOutputPipe(), expected);
  // Unison is on the transposer-first side. Coming from above, the change
  // crosses: the exact feed takes over and keeps the stretcher first.
  p->setPitch(1.0f);
  EXPECT_EQ(p->getExactFeed().isActive(), c.stretcherFirst);
  EXPECT_EQ(p->getOutputPipe(), c.stretcherFirst ? static_cast<const SamplePipe*>(p->getTransposer())
                                                 : static_cast<const SamplePipe*>(p->getStretcher()));
}

INSTANTIATE_TEST_SUITE_P(Ratios, EnginePipelinePitch,
                         ::testing::Values(PitchCase{2.0f, 2.0f, 0.5f, true}, PitchCase{0.5f, 0.5f, 2.0f, false},
                                           PitchCase{1.5f, 1.5f, 1.0f / 1.5f, true},
                                           PitchCase{1.0f, 1.0f, 1.0f, false},
                                           PitchCase{0.75f, 0.75f, 1.0f / 0.75f, false}));

TEST(EnginePipeline, UnchangedValuesAreNotRecomputed) {
  auto p = makePipeline();
  p->setPitch(1.25f);
  AntiAliasFilter* filter = p->getTransposer()->getAntiAliasFilter();
  // The cutoff and the tempo below are planted in the stages behind the pipeline's back. They
  // survive as long as the pipeline does not push a value again, so any needless recomputation
  // shows up as a lost 0.3 or 3.0.
  filter->setCutoff(0.3);
  p->getStretcher()->setTempo(3.0f);
  p->setPitch(1.25f);  // same rate and tempo: neither stage is touched
  EXPECT_EQ(filter->getCutoff(), 0.3);
  EXPECT_EQ(p->getStretcher()->getTempo(), 3.0f);
  p->setTempo(1.0f);  // tempo unchanged too
  EXPECT_EQ(filter->getCutoff(), 0.3);
  p->setTempo(1.1f);  // only the tempo changes
  EXPECT_EQ(filter->getCutoff(), 0.3);
  // The tempo is divided by the pitch: 1.1 / 1.25 = 0.88. The planted 3.0 is replaced because this
  // value did change.
  EXPECT_EQ(p->getStretcher()->getTempo(), 1.1f / 1.25f);
  p->setRate(0.9f);
  // The rate is now 1.25 * 0.9 = 1.125, above 1, so the cutoff drops to 0.5 / 1.125, about 0.444,
  // to keep content that would alias out of the output.
  EXPECT_EQ(filter->getCutoff(), static_cast<double>(0.5f / (1.25f * 0.9f)));
}

TEST(EnginePipeline, UserRateTempoAndPitchCombine) {
  auto p = makePipeline();
  p->setPitchSemitones(12);
  // Twelve semitones are one octave, so the exponent is ln 2 in single precision. The comparison
  // is exact here, while the following ones allow for rounding.
  EXPECT_EQ(p->getUserPitch(), std::exp(0.6931472f));
  EXPECT_NEAR(p->getUserPitch(), 2.0f, 1e-6f);
  p->setPitchSemitones(-12.0f);
  EXPECT_NEAR(p->getUserPitch(), 0.5f, 1e-6f);
  p->setPitchOctaves(1.0f);
  EXPECT_NEAR(p->getUserPitch(), 2.0f, 1e-6f);
  p->setPitch(1.0f);
  // Percentages are changes from 1: +50 gives 1.5, and -20 below gives 0.8.
  p->setRatePercent(50.0f);
  EXPECT_EQ(p->getUserRate(), 1.5f);
  EXPECT_EQ(p->getEffectiveRate(), 1.5f);
  p->setTempoPercent(-20.0f);
  EXPECT_EQ(p->getUserTempo(), -20.0f * 0.01f + 1.0f);
  p->setPitch(2.0f);
  EXPECT_EQ(p->getEffectiveRate(), 3.0f);
  // Pitch multiplies the rate (1.5 * 2 = 3) but divides the tempo (0.8 / 2 = 0.4). The user rate
  // takes no part in the effective tempo.
  EXPECT_EQ(p->getEffectiveTempo(), p->getUserTempo() / 2.0f);
}

TEST(EnginePipeline, SettingsKeepOtherModes) {
  auto p = makePipeline();
  EXPECT_EQ(p->setSetting(4, 20), 1);
  EXPECT_EQ(p->setSetting(3, 40), 1);
  EXPECT_EQ(p->getSetting(3), 40);
  // 40 ms at 44100 Hz is 1764 frames.
  EXPECT_EQ(p->getStretcher()->getSequenceFrames(), 44100 * 40 / 1000);
  EXPECT_EQ(p->setSetting(3, 0), 1);
  EXPECT_EQ(p->getSetting(3), 0);
  EXPECT_EQ(p->getSetting(4), 20);
  // A value of 0 returns setting 3 to automatic, which here gives 4410 frames, or 100 ms. Setting
  // 4 must keep its 20, since the two are switched separately.
  EXPECT_EQ(p->getStretcher()->getSequenceFrames(), 4410);
  EXPECT_EQ(p->setSetting(5, 12), 1);
  // 12 ms would be 529.2 frames, but the overlap length is rounded down further, to 528.
  EXPECT_EQ(p->getStretcher()->getOverlapLength(), 528);
  // For setting 5 a 0 is accepted and keeps the 12 already there; it has no automatic mode to
  // return to.
  EXPECT_EQ(p->setSetting(5, 0), 1);
  EXPECT_EQ(p->getSetting(5), 12);
  EXPECT_EQ(p->setSetting(0, 0), 1);
  EXPECT_EQ(p->getSetting(0), 0);
  EXPECT_EQ(p->setSetting(2, 1), 1);
  EXPECT_EQ(p->getSetting(2), 1);
  EXPECT_EQ(p->setSetting(6, 1), 0);
  EXPECT_EQ(p->getSetting(1), 32);
  EXPECT_EQ(p->getSetting(-1), 0);
  EXPECT_EQ(p->getSetting(6), 0);
  // At this level a wrong filter length throws, while the unknown id 6 above merely returns 0. The
  // interface has to turn 31 away before it gets here, or the exception would poison the stream.
  EXPECT_THROW(p->setSetting(1, 31), std::runtime_error);
}

// A new sample rate drops explicit values of settings 3 and 4 but keeps setting 5, whose
// milliseconds are converted again: 10 ms at 48000 Hz is 480 frames.
TEST(EnginePipeline, SampleRateMakesLengthsAutomaticAgain) {
  auto p = makePipeline();
  p->setSetting(3, 40);
  p->setSetting(4, 20);
  p->setSetting(5, 10);
  p->setSampleRate(48000);
  EXPECT_EQ(p->getSetting(3), 0);
  EXPECT_EQ(p->getSetting(4), 0);
  EXPECT_EQ(p->getSetting(5), 10);
  EXPECT_EQ(p->getStretcher()->getOverlapLength(), 480);
}

TEST(EnginePipeline, CrossingLeavesInputFramesWaitingInTheStretcher) {
  auto p = makePipeline();
  // Noise rather than a sine: a periodic signal could match at a wrong offset, so a lost or
  // repeated frame might go unnoticed.
  enginetest::Lcg noise(5);
  std::vector<float> in(2 * 512 * 40);
  for (float& v : in) v = noise.signal() * 0.5f;
  OverlapStretcher& s = *p->getStretcher();
  RateShifter& r = *p->getTransposer();
  // The newest input frames, frame for frame, are what the stretcher waits on.
  auto expectNewestInput = [&](size_t fed) {
    const SampleFifo& waiting = s.getInputFifo();
    ASSERT_GT(waiting.availableFrames(), 0u);
    // The waiting frames must be the last ones fed. With 7680 fed and 1000 waiting, the comparison
    // starts at input frame 6680. Fatal assertions in here leave the lambda alone, not the test
    // that called it.
    const float* at = in.data() + 2 * (fed - waiting.availableFrames());
    for (uint32_t i = 0; i < 2 * waiting.availableFrames(); ++i) ASSERT_EQ(s.getInputFifo().readPointer()[i], at[i]) << i;
  };

  // Below 1 the transposer runs first, so the finished frames counted next sit in the stretcher's
  // output.
  p->setPitch(0.8f);
  for (int b = 0; b < 15; ++b) p->putFrames(in.data() + 2 * 512 * b, 512);
  const uint32_t finished = s.availableFrames();
  ASSERT_GT(finished, 0u);
  ASSERT_GT(s.getInputFifo().availableFrames(), 0u);
  const float firstFinished = s.readPointer()[0];

  // Transposer first with frames in flight: the finished frames stay first,
  // untouched, and the stretcher restarts from the input behind the rest.
  p->setPitch(1.5f);
  ASSERT_TRUE(p->getExactFeed().isActive());
  EXPECT_EQ(p->getOutputPipe(), static_cast<const SamplePipe*>(&r));
  // Finished frames have moved from the stretcher to the transposer, now the last stage; left
  // behind, they would be fed through the transposer later and come out late and at the wrong
  // rate.
  EXPECT_EQ(s.availableFrames(), 0u);
  EXPECT_GE(r.availableFrames(), finished);
  EXPECT_EQ(r.readPointer()[0], firstFinished);
  expectNewestInput(15 * 512);

  for (int b = 15; b < 25; ++b) p->putFrames(in.data() + 2 * 512 * b, 512);
  // Crossing back below 1 does not restore the transposer-first order: the exact feed stays in
  // use, and the stretcher keeps receiving unaltered input.
  p->setPitch(0.9f);
  for (int b = 25; b < 40; ++b) p->putFrames(in.data() + 2 * 512 * b, 512);
  EXPECT_EQ(p->getOutputPipe(), static_cast<const SamplePipe*>(&r));
  expectNewestInput(40 * 512);
  EXPECT_FLOAT_EQ(r.getRate(), 0.9f);
  EXPECT_FLOAT_EQ(s.getTempo(), 1.0f / 0.9f);
}

struct ClearCase {
  float pitch;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << "pitch " << c.pitch; }

class EnginePipelineClear : public ::testing::TestWithParam<ClearCase> {};

// Feeds 15 * 512 = 7680 of the 8000 frames, enough to leave output, waiting input and a filled
// tail, so that each of the checks after clear has something to undo.
TEST_P(EnginePipelineClear, EmptiesBothStagesAndUnprimes) {
  auto p = makePipeline();
  p->setPitch(GetParam().pitch);
  const std::vector<float> in = testhost::sine(440.0, 44100.0, 8000, 2);
  for (int b = 0; b < 15; ++b) p->putFrames(in.data() + 2 * 512 * b, 512);
  ASSERT_GT(p->availableFrames(), 0u);
  ASSERT_GT(p->pendingInputFrames(), 0u);
  ASSERT_EQ(p->getStretcher()->isTailFilled(), 1);

  p->clear();
  EXPECT_EQ(p->availableFrames(), 0u);
  EXPECT_EQ(p->pendingInputFrames(), 0u);
  EXPECT_TRUE(p->getTransposer()->isEmpty());
  EXPECT_TRUE(p->getStretcher()->isEmpty());
  EXPECT_EQ(p->getStretcher()->isTailFilled(), 0);
  // The order of the stages is kept.
  const SamplePipe* expected = GetParam().pitch > 1.0f ? static_cast<const SamplePipe*>(p->getTransposer())
                                                       : static_cast<const SamplePipe*>(p->getStretcher());
  EXPECT_EQ(p->getOutputPipe(), expected);
}

// One pitch on each side of 1, so that both stage orders are cleared.
INSTANTIATE_TEST_SUITE_P(Orders, EnginePipelineClear, ::testing::Values(ClearCase{0.8f}, ClearCase{1.25f}));

// 6000 frames at unison complete one stretcher step of 4058 output frames and leave the rest
// waiting. Flush feeds 64 frames at a time until the output grows, which takes 60 * 64 = 3840
// frames here, then drops whatever input remains and unprimes the tail.
TEST(EnginePipeline, FlushStopsAtTheFirstFeedThatAddsOutput) {
  auto p = makePipeline();
  const std::vector<float> in = testhost::sine(440.0, 44100.0, 6000, 2);
  p->putFrames(in.data(), 6000);
  ASSERT_EQ(p->availableFrames(), 4058u);
  p->flush();
  // The second step comes after 60 feeds of 64 frames; more feeds would
  // have made a third.
  EXPECT_EQ(p->availableFrames(), 2u * 4058u);
  EXPECT_EQ(p->pendingInputFrames(), 0u);
  EXPECT_EQ(p->getTransposer()->getPendingFifo().availableFrames(), 0u);
  EXPECT_EQ(p->getStretcher()->isTailFilled(), 0);
}

TEST(EnginePipeline, FlushGivesUpAfter128Feeds) {
  auto p = makePipeline(192000);
  // 128 feeds of 64 frames are 8192, less than the stretcher needs for one step at 192000 Hz. The
  // flush therefore ends with no output, but it must still discard the frames it fed in.
  ASSERT_GT(p->getStretcher()->getInputNeeded(), 128 * 64);
  p->flush();
  EXPECT_EQ(p->availableFrames(), 0u);
  EXPECT_EQ(p->pendingInputFrames(), 0u);
}

}  // namespace
}  // namespace pitchengine
