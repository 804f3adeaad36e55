/*
 * Derives an effective rate and tempo from the user's rate, tempo and pitch, and pushes frames
 * through the two stages in the order that rate calls for. Setters store their value and go
 * through changeRates, which retunes the stages in place or hands them to the exact feed;
 * putFrames branches on the same feed state. Sample rate and channel count must both be set before
 * the first putFrames. The raw stage pointers are owned here, while outputPipe only points at
 * whichever stage holds finished frames.
 */
#include "engine/pitch_pipeline.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace pitchengine {

PitchPipeline::PitchPipeline() : PipeStage(nullptr) {
  transposer = RateShifter::newInstance();
  try {
    stretcher = OverlapStretcher::newInstance();
    feed = std::make_unique<ExactFeed>(*transposer, *stretcher);
    outputPipe = stretcher;
    // Zero differs from the 1.0 that updateStageRates is about to compute, so both stages receive
    // their first rate and tempo.
    effectiveRate = 0.0f;
    effectiveTempo = 0.0f;
    userRate = 1.0f;
    userTempo = 1.0f;
    userPitch = 1.0f;
    updateStageRates();
  } catch (...) {
    // A throwing constructor gets no destructor call, so the raw pointers must be freed here. The
    // feed goes first because it was built on references to both stages; a stretcher that was
    // never created is still null, which delete accepts.
    feed.reset();
    delete stretcher;
    delete transposer;
    throw;
  }
  sampleRateKnown = 0;
  channelCount = 0;
}

PitchPipeline::~PitchPipeline() {
  feed.reset();
  delete transposer;
  delete stretcher;
}

void PitchPipeline::updateStageRates() {
  const float oldRate = effectiveRate;
  const float oldTempo = effectiveTempo;
  // Pitch enters both values so that length cancels out: with pitch 2 and the rest 1, tempo 0.5
  // doubles the length and rate 2 halves it again, an octave up.
  effectiveTempo = userTempo / userPitch;
  effectiveRate = userPitch * userRate;

  if (static_cast<double>(std::fabs(effectiveRate - oldRate)) >= 1e-10) {
    transposer->setRate(effectiveRate);
  }
  // setTempo also resets the stretcher's skip fraction, so an unchanged tempo is not sent again.
  if (static_cast<double>(std::fabs(effectiveTempo - oldTempo)) >= 1e-10) {
    stretcher->setTempo(effectiveTempo);
  }

  if (effectiveRate > 1.0f) {
    if (outputPipe != transposer) {
      // Finished frames skip the transposer; waiting input is transposed at
      // the new rate.
      transferAll(*stretcher, transposer->getOutputFifo());
      transferAll(stretcher->getInputFifo(), *transposer);
      outputPipe = transposer;
    }
  } else if (outputPipe != stretcher) {
    transferAll(*transposer, stretcher->getOutputFifo());
    transferAll(transposer->getPendingFifo(), *stretcher);
    outputPipe = stretcher;
  }
}

void PitchPipeline::changeRates() {
  if (feed->isActive()) {
    effectiveTempo = userTempo / userPitch;
    effectiveRate = userPitch * userRate;
    feed->change(effectiveRate, effectiveTempo);
    return;
  }
  // Exactly 1 counts as the lower side. The first setter cannot cross, as rateSide is still 0:
  // setPitch(1.5) on a new pipeline just records side 2, and a later setPitch(0.8) crosses.
  const int side = userPitch * userRate > 1.0f ? 2 : 1;
  const bool crosses = rateSide != 0 && side != rateSide;
  rateSide = side;
  if (!crosses) {
    updateStageRates();
    return;
  }
  // Moving frames between the stages at a reorder shifts some of them twice
  // or not at all and changes their duration; from here on the stretcher
  // stays first and the feed carries every frame across changes.
  effectiveTempo = userTempo / userPitch;
  effectiveRate = userPitch * userRate;
  // The first argument tells the feed whether the transposer ran first until now, so it must be
  // read before outputPipe changes below. The counts become doubles before subtracting because
  // output can exceed input: 1000 fed and 1500 produced gives -500, where unsigned arithmetic
  // would wrap.
  feed->activate(outputPipe == stretcher, effectiveRate, effectiveTempo,
                 static_cast<double>(framesFed) - static_cast<double>(framesProduced));
  outputPipe = transposer;
}

void PitchPipeline::setRate(float r) {
  userRate = r;
  changeRates();
}

void PitchPipeline::setRatePercent(float percent) {
  userRate = percent * 0.01f + 1.0f;
  changeRates();
}

void PitchPipeline::setTempo(float t) {
  userTempo = t;
  changeRates();
}

void PitchPipeline::setTempoPercent(float percent) {
  userTempo = percent * 0.01f + 1.0f;
  changeRates();
}

void PitchPipeline::setPitch(float p) {
  userPitch = p;
  changeRates();
}

void PitchPipeline::setPitchOctaves(float o) {
  // The factor is ln 2, so this is 2 to the power o: 1 gives 2, -1 gives 0.5.
  userPitch = std::exp(o * 0.6931472f);
  changeRates();
}

// The cast selects the float overload; without it this would call itself.
void PitchPipeline::setPitchSemitones(int s) { setPitchSemitones(static_cast<float>(s)); }

void PitchPipeline::setPitchSemitones(float s) {
  userPitch = std::exp((s / 12.0f) * 0.6931472f);
  changeRates();
}

void PitchPipeline::setChannels(int count) {
  // Checked before anything is stored, so a refused count leaves both stages and the feed on their
  // old, matching layout.
  if (count != 1 && count != 2) throw std::runtime_error("channel count must be 1 or 2");
  channelCount = static_cast<uint32_t>(count);
  transposer->setChannels(count);
  stretcher->setChannels(count);
  feed->setChannels(count);
}

void PitchPipeline::setSampleRate(int rate) {
  sampleRateKnown = 1;
  stretcher->setParameters(rate, -1, -1, -1);
}

void PitchPipeline::putFrames(const float* samples, uint32_t count) {
  if (!sampleRateKnown) throw std::runtime_error("PitchPipeline: sample rate not set");
  if (channelCount == 0) throw std::runtime_error("PitchPipeline: channel count not set");
  if (feed->isActive()) {
    if (count > 0) feed->put(samples, count);
    return;
  }
  feed->record(samples, count);
  // This repeats the order test of updateStageRates, which keeps `second` equal to outputPipe, the
  // stage availableFrames is meant to measure.
  PipeStage* first = effectiveRate > 1.0f ? static_cast<PipeStage*>(stretcher) : transposer;
  PipeStage* second = effectiveRate > 1.0f ? static_cast<PipeStage*>(transposer) : stretcher;
  const uint32_t before = availableFrames();
  first->putFrames(samples, count);
  transferAll(*first, *second);
  framesFed += count;
  framesProduced += availableFrames() - before;
}

void PitchPipeline::clear() {
  transposer->clear();
  stretcher->clear();
  feed->restart();
}

uint32_t PitchPipeline::pendingInputFrames() const {
  return stretcher ? stretcher->getInputFifo().availableFrames() : 0;
}

void PitchPipeline::flush() {
  // 128 zeros are enough for 64 frames of two channels. At most 128 rounds, or 8192 silent frames,
  // go in, and the loop ends as soon as the available count moves. putFrames still throws here if
  // the format is not set.
  static const float silence[128] = {};
  const uint32_t before = availableFrames();
  for (int i = 0; i < 128; ++i) {
    putFrames(silence, 64);
    if (availableFrames() != before) break;
  }
  transposer->clear();
  stretcher->clearInput();
  feed->restart();
}

int PitchPipeline::setSetting(int id, int value) {
  int rate = 0;
  int sequence = 0;
  int seek = 0;
  int overlap = 0;
  // Reads all current values first, so that changing one of the three durations passes the others
  // back as they were.
  stretcher->getParameters(&rate, &sequence, &seek, &overlap);
  switch (id) {
    case 0:
      transposer->enableAntiAliasFilter(value != 0);
      return 1;
    case 1:
      transposer->getAntiAliasFilter()->setLength(static_cast<uint32_t>(value));
      return 1;
    case 2:
      stretcher->enableQuickSearch(value != 0);
      return 1;
    case 3:
      stretcher->setParameters(rate, value, seek, overlap);
      feed->settingsChanged();
      return 1;
    case 4:
      stretcher->setParameters(rate, sequence, value, overlap);
      feed->settingsChanged();
      return 1;
    case 5:
      stretcher->setParameters(rate, sequence, seek, value);
      feed->settingsChanged();
      return 1;
    default:
      return 0;
  }
}

int PitchPipeline::getSetting(int id) const {
  int sequence = 0;
  int seek = 0;
  int overlap = 0;
  switch (static_cast<unsigned>(id)) {
    case 0:
      return transposer->isAntiAliasFilterEnabled();
    case 1:
      return static_cast<int>(transposer->getAntiAliasFilter()->getLength());
    case 2:
      return stretcher->isQuickSearchEnabled();
    case 3:
      stretcher->getParameters(nullptr, &sequence, nullptr, nullptr);
      return sequence;
    case 4:
      stretcher->getParameters(nullptr, nullptr, &seek, nullptr);
      return seek;
    case 5:
      stretcher->getParameters(nullptr, nullptr, nullptr, &overlap);
      return overlap;
    default:
      // An unknown id reads the same as a switched-off filter or quick search; only setSetting's
      // return value tells them apart.
      return 0;
  }
}

}  // namespace pitchengine
