#include "engine/exact_feed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/stretch_timing.h"

namespace pitchengine {

namespace {

constexpr uint32_t kFilterCentre = 16;  // the filter's frame j is centred on its tap j + 16
const float kSilence[128] = {};

}  // namespace

ExactFeed::ExactFeed(RateShifter& t, OverlapStretcher& s)
    : transposer(t), stretcher(s), fade(new float[OverlapStretcher::kTailBytes / sizeof(float)]()) {}

void ExactFeed::setChannels(int count) {
  channels = static_cast<uint32_t>(count);
  history.setChannels(channels);
}

void ExactFeed::record(const float* samples, uint32_t count) {
  history.append(samples, count);
  fed += count;
}

double ExactFeed::consumed() const { return written - stretcher.getInputFifo().availableFrames(); }

double ExactFeed::ledgerLag() const {
  const double primed = stretcher.isTailFilled() ? stretcher.getOverlapLength() : 0;
  return stretcher.getInputFifo().availableFrames() + primed + transposerHeld(rate) + alignment - (target - consumed());
}

double ExactFeed::alignmentAt(float t) const {
  int rate = 0, sequence = 0, seek = 0, overlap = 0;
  stretcher.getParameters(&rate, &sequence, &seek, &overlap);
  return contentHoldBack(rate, t, sequence, seek, overlap);
}

void ExactFeed::settingsChanged() {
  if (!active || !started) return;
  const double now = alignmentAt(tempo);
  target += now - alignment;
  alignment = now;
}

void ExactFeed::activate(bool transposerFirst, float newRate, float newTempo, double lag) {
  active = true;
  rate = transposer.getRate();
  tempo = stretcher.getTempo();
  SampleFifo& input = stretcher.getInputFifo();
  const bool inFlight = !input.isEmpty() || stretcher.isTailFilled() || !stretcher.getOutputFifo().isEmpty() ||
                        !transposer.getPendingFifo().isEmpty();
  if (!inFlight) {
    // Nothing fed yet, or all of it out: the first frame starts afresh.
    transposer.getOutputFifo().putFrames(stretcher.getOutputFifo().readPointer(),
                                         stretcher.getOutputFifo().availableFrames());
    stretcher.getOutputFifo().clear();
    restart();
    queue.push({fed, newRate, newTempo});
    return;
  }
  started = true;
  if (!transposerFirst) {
    // The stretcher already holds input frames: carry on from them.
    written = input.availableFrames();
    continuous = history.held();
    origin = written - static_cast<double>(fed);
    alignment = alignmentAt(tempo);
    // Owing nothing, the ledger accounts for ledgerLag(); owing the
    // difference, for the lag the stream has.
    target = 0;
    target += ledgerLag() - lag;
    queue.push({fed, newRate, newTempo});
    return;
  }

  // The stretcher's frames are transposed at the old rate and the
  // transposer holds more: find the input behind them and start from it.
  transferAll(stretcher.getOutputFifo(), transposer.getOutputFifo());
  const double waiting = input.availableFrames() + transposer.getPendingFifo().availableFrames() + kFilterCentre;
  const auto back = static_cast<uint32_t>(
      std::min<double>({std::round(waiting * rate), static_cast<double>(history.held()), static_cast<double>(fed)}));

  // The old tail continues the output; it fades out while the new path,
  // started on a silent tail, fades in.
  const uint32_t overlap = static_cast<uint32_t>(stretcher.getOverlapLength());
  std::memcpy(fade.get(), stretcher.getTailBuffer(), sizeof(float) * overlap * channels);
  fadeFrames = std::clamp<uint32_t>(static_cast<uint32_t>(overlap / newRate), 1, overlap);
  fadeDone = 0;

  transposer.getPendingFifo().clear();
  transposer.resetInterpolation();
  std::memset(lastInput, 0, sizeof lastInput);
  std::memset(lastOutput, 0, sizeof lastOutput);
  stretcher.clearInput();
  transposer.setRate(newRate);
  stretcher.setTempo(newTempo);
  rate = newRate;
  tempo = newTempo;
  alignment = alignmentAt(tempo);
  written = 0;
  target = 0;
  continuous = history.held();
  // The silent tail, and the frames fed again from the history, are not
  // recorded again: afterwards the history's newest frames are still the
  // stretcher's input.
  feedZeros(overlap, false);
  origin = written - static_cast<double>(fed - back);
  // Set as if the frames to be fed again already waited; what the stages
  // make of them comes off the lag and the ledger alike.
  target += ledgerLag() + back - lag;
  const InputHistory::Runs runs = history.recent(back);
  feed(runs.first, runs.firstFrames, false);
  feed(runs.second, runs.secondFrames, false);
}

void ExactFeed::restart() {
  started = false;
  continuous = 0;
  written = 0;
  target = 0;
  RatioQueue::Change due{};
  if (queue.popDue(UINT64_MAX, due)) switchTo(due.rate, due.tempo);
}

void ExactFeed::change(float newRate, float newTempo) {
  const RatioQueue::Change* last = queue.newest();
  const float r = last ? last->rate : rate;
  const float t = last ? last->tempo : tempo;
  if (static_cast<double>(std::fabs(newRate - r)) < 1e-10 && static_cast<double>(std::fabs(newTempo - t)) < 1e-10)
    return;
  queue.push({fed, newRate, newTempo});
}

void ExactFeed::start(uint64_t firstFrame) {
  RatioQueue::Change due{};
  if (queue.popDue(firstFrame, due)) switchTo(due.rate, due.tempo);
  started = true;
  // Silence in front places the content as late as at the fastest tempo;
  // later changes of tempo keep it there.
  alignment = alignmentAt(tempo);
  feedZeros(static_cast<uint32_t>(std::llround(-alignment)), true);
  origin = written - static_cast<double>(firstFrame);
}

void ExactFeed::put(const float* samples, uint32_t count) {
  if (!started) start(fed);
  fed += count;
  feed(samples, count, true);
}

void ExactFeed::feedZeros(uint32_t count, bool recorded) {
  const uint32_t chunk = 128 / channels;
  while (count > 0) {
    const uint32_t n = std::min(count, chunk);
    feed(kSilence, n, recorded);
    count -= n;
  }
}

uint32_t ExactFeed::unconsume(uint32_t frames) {
  SampleFifo& input = stretcher.getInputFifo();
  const uint32_t waiting = input.availableFrames();
  const uint64_t behind = std::min<uint64_t>(continuous, history.held());
  frames = static_cast<uint32_t>(std::min<uint64_t>(frames, behind - std::min<uint64_t>(behind, waiting)));
  if (frames == 0) return 0;
  const InputHistory::Runs runs = history.recent(waiting + frames);
  input.clear();
  input.putFrames(runs.first, runs.firstFrames);
  input.putFrames(runs.second, runs.secondFrames);
  return frames;
}

void ExactFeed::applyDue() {
  // At most one change per step: one that waits for the next step takes
  // the newest ratio due by then.
  if (switchedSinceStep) return;
  // A step emits the input from its best match, on average half the seek
  // window past the read position; it belongs to the ratio in force at the
  // middle of what it emits.
  const double middle = consumed() - origin + 0.5 * stretcher.getSeekFrames() +
                        0.5 * (stretcher.getSequenceFrames() - stretcher.getOverlapLength());
  RatioQueue::Change due{};
  if (middle >= 0 && queue.popDue(static_cast<uint64_t>(middle), due)) switchTo(due.rate, due.tempo);
}

double ExactFeed::transposerHeld(float r) const {
  const double phase = static_cast<const RateShifterFloat&>(transposer).getPhase();
  if (!transposer.isAntiAliasFilterEnabled()) return -phase / r;
  const double pending = transposer.getPendingFifo().availableFrames();
  // At rates of 1 and above the filter holds input frames ahead of the
  // interpolation; below 1 it holds interpolated ones behind it.
  return r >= 1.0f ? (pending - phase) / r : pending - phase / r;
}

void ExactFeed::switchTo(float newRate, float newTempo) {
  const double heldBefore = transposerHeld(rate);
  SampleFifo& out = transposer.getOutputFifo();
  const uint32_t outBefore = out.availableFrames();
  if (static_cast<double>(std::fabs(newRate - rate)) >= 1e-10) {
    const bool wasUp = rate >= 1.0f;
    const bool goesUp = newRate >= 1.0f;
    SampleFifo& pending = transposer.getPendingFifo();
    if (transposer.isAntiAliasFilterEnabled() && wasUp != goesUp) {
      // The filter moves to the other side of the interpolation. Its
      // frames past the centre have not been emitted yet; the new filter
      // gets the last frames on its new side as history.
      const uint32_t held = pending.availableFrames();
      const uint32_t unreached = held > kFilterCentre ? held - kFilterCentre : 0;
      float rest[2 * 64];
      const uint32_t keep = std::min<uint32_t>(unreached, 64);
      std::memcpy(rest, pending.readPointer() + (held - keep) * channels, sizeof(float) * keep * channels);
      pending.clear();
      if (wasUp) {
        // Input frames for a filter ahead of the interpolation: they are
        // interpolated now, behind the last outputs as filter history.
        pending.putFrames(lastOutput, kFilterCentre);
        transposer.setRate(newRate);
        transposer.putFrames(rest, keep);
      } else {
        // Interpolated frames waiting for a filter behind it: they are
        // output as they are; the last input frames are the new history.
        out.putFrames(rest, keep);
        pending.putFrames(lastInput, kFilterCentre);
        transposer.setRate(newRate);
      }
    } else {
      transposer.setRate(newRate);
    }
  }
  const uint32_t emitted = out.availableFrames() - outBefore;
  if (emitted > 0) remember(lastOutput, out.readPointer() + static_cast<std::size_t>(outBefore) * channels, emitted);
  // Held frames re-timed at the new rate come out longer or shorter: the
  // next advance pays the difference, in input frames.
  target -= (heldBefore - emitted - transposerHeld(newRate)) * static_cast<double>(newRate) * newTempo;
  if (static_cast<double>(std::fabs(newTempo - tempo)) >= 1e-10) stretcher.setTempo(newTempo);
  rate = newRate;
  tempo = newTempo;
  switchedSinceStep = true;
  if (started) {
    // Content that has to land later is repeated now, from the frames just
    // consumed, rather than by a shorter next advance: the stretcher may
    // need more input before that advance than the old tempo did.
    const double now = alignmentAt(tempo);
    const double move = now - alignment;
    target += move;
    if (move <= -1.0) unconsume(static_cast<uint32_t>(-move));
    alignment = now;
  }
}

void ExactFeed::feed(const float* samples, uint32_t count, bool recorded) {
  SampleFifo& input = stretcher.getInputFifo();
  while (count > 0) {
    applyDue();
    const uint32_t waiting = input.availableFrames();
    const uint32_t overlap = static_cast<uint32_t>(stretcher.getOverlapLength());
    const bool primed = stretcher.isTailFilled();
    const uint32_t threshold = static_cast<uint32_t>(stretcher.getInputNeeded()) + (primed ? 0 : overlap);
    const uint32_t n = std::min(count, threshold > waiting ? threshold - waiting : 1u);
    if (waiting + n >= threshold) {
      // This write runs a step: choose what it consumes. Priming, if it
      // comes first, adds the overlap to both sides.
      const double emits = stretcher.getSequenceFrames() - stretcher.getOverlapLength();
      const double advance = std::max(0.0, std::floor(target - consumed() + emits * tempo));
      stretcher.setSkipFraction(static_cast<float>(advance) - stretcher.getSkipPerStep() + 0.5f);
    }
    if (recorded) {
      history.append(samples, n);
      continuous += n;
    }
    stretcher.putFrames(samples, n);
    written += n;
    if (!primed && stretcher.isTailFilled()) target += overlap;
    passToTransposer();
    samples += static_cast<std::size_t>(n) * channels;
    count -= n;
  }
}

void ExactFeed::remember(float* last, const float* frames, uint32_t count) const {
  const uint32_t keep = std::min<uint32_t>(count, kFilterCentre);
  const uint32_t shift = kFilterCentre - keep;
  std::memmove(last, last + keep * channels, sizeof(float) * shift * channels);
  std::memcpy(last + shift * channels, frames + (count - keep) * channels, sizeof(float) * keep * channels);
}

void ExactFeed::passToTransposer() {
  SampleFifo& steps = stretcher.getOutputFifo();
  const uint32_t emitted = steps.availableFrames();
  if (emitted == 0) return;
  switchedSinceStep = false;
  target += static_cast<double>(emitted) * tempo;
  remember(lastInput, steps.readPointer(), emitted);
  SampleFifo& out = transposer.getOutputFifo();
  const uint32_t before = out.availableFrames();
  transferAll(steps, transposer);
  const uint32_t made = out.availableFrames() - before;
  float* fresh = out.readPointer() + static_cast<std::size_t>(before) * channels;
  for (uint32_t i = 0; i < made && fadeDone < fadeFrames; ++i, ++fadeDone) {
    const float w = 1.0f - static_cast<float>(fadeDone) / static_cast<float>(fadeFrames);
    for (uint32_t c = 0; c < channels; ++c) fresh[i * channels + c] += fade[fadeDone * channels + c] * w;
  }
  remember(lastOutput, fresh, made);
}

}  // namespace pitchengine
