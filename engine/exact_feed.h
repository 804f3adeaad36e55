#pragma once

#include <cstdint>
#include <memory>

#include "engine/input_history.h"
#include "engine/overlap_stretcher.h"
#include "engine/rate_shifter.h"
#include "engine/ratio_queue.h"

namespace pitchengine {

// Drives the stages once a stream's ratio has crossed unison: the stretcher
// runs first at every ratio, so the frames waiting in it are always input
// frames, and it is fed one step at a time so that each step's advance is
// chosen here. A rate or tempo change waits until the stretcher reaches
// the input frame it was made at; the transposer's waiting frames are then
// re-timed at the new rate, and whatever that moves in its output count is
// paid back through the stretcher's next advance, as is the change in where
// the content lands at the new tempo. Nothing is lost or gained: the output
// keeps the input's duration, whatever the ratio does.
class ExactFeed {
 public:
  ExactFeed(RateShifter& transposer, OverlapStretcher& stretcher);
  ExactFeed(const ExactFeed&) = delete;
  ExactFeed& operator=(const ExactFeed&) = delete;

  void setChannels(int count);
  // Input frames while the feed is not active: recorded, so that a
  // crossing can restart the stages from the input itself.
  void record(const float* samples, uint32_t count);

  bool isActive() const { return active; }
  // Takes over at a crossing, `lag` being the input frames fed that have
  // not come out yet. With the transposer first and frames in flight, the
  // stages restart from the recorded input behind the frames still
  // waiting; the old order's next overlap fades out into the new. Whatever
  // the old order had gained or lost, the stretcher pays back over its
  // next steps.
  void activate(bool transposerFirst, float rate, float tempo, double lag);
  // A change made after every frame recorded so far.
  void change(float rate, float tempo);
  // Input frames once active; the results wait in the transposer's output.
  void put(const float* samples, uint32_t count);
  // The stages were emptied: the next frame starts afresh.
  void restart();
  // The stretcher's settings changed: its timing, and with it the content's
  // place, follows them.
  void settingsChanged();

 private:
  struct Span {
    const float* samples;
    uint32_t frames;
  };

  void start(uint64_t firstFrame);
  // Writes into the stretcher one step at a time. Recorded frames extend
  // the history, whose newest frames are then the stretcher's input.
  void feed(const float* samples, uint32_t count, bool recorded);
  void feedZeros(uint32_t count, bool recorded);
  // Puts the `frames` input frames the stretcher consumed last back in
  // front of its input.
  uint32_t unconsume(uint32_t frames);
  void applyDue();
  void switchTo(float newRate, float newTempo);
  void passToTransposer();
  // Frames the transposer will still emit from what it holds, at rate r.
  double transposerHeld(float r) const;
  double consumed() const;
  // The lag the ledger accounts for: the stretcher's waiting frames, its
  // primed overlap, what the transposer holds, the hold-back, less the
  // advance still owed.
  double ledgerLag() const;
  // How far the content is held back at this tempo (contentHoldBack).
  double alignmentAt(float t) const;
  void remember(float* last, const float* frames, uint32_t count) const;

  RateShifter& transposer;
  OverlapStretcher& stretcher;
  InputHistory history;
  RatioQueue queue;
  bool active = false;
  bool started = false;
  bool switchedSinceStep = false;
  uint32_t channels = 2;
  uint64_t fed = 0;
  float rate = 1.0f;
  float tempo = 1.0f;
  double written = 0;    // frames written into the stretcher since taking over
  double target = 0;     // what it should have consumed of them
  double origin = 0;     // the stretcher frame that holds input frame 0
  double alignment = 0;  // hold-back applied so far, in input frames
  uint64_t continuous = 0;  // newest history frames that run into the stretcher's input
  float lastInput[32] = {};   // the transposer's last 16 input frames
  float lastOutput[32] = {};  // and its last 16 output frames
  std::unique_ptr<float[]> fade;
  uint32_t fadeFrames = 0;
  uint32_t fadeDone = 0;
};

}  // namespace pitchengine
