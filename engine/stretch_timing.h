#pragma once

// The stretcher's step timing as it derives it from the sample rate, the
// tempo and its settings, and where the content of its output lands. Header
// only: the plug-in sizes its delay from the same numbers without linking
// the engine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace pitchengine {

struct StretchTiming {
  int32_t overlapFrames = 0;
  int32_t sequenceFrames = 0;
  int32_t seekFrames = 0;
  int32_t inputNeeded = 0;
};

// sequenceMs and seekMs of 0 follow the tempo; overlapMs is the overlap in ms.
inline StretchTiming stretchTiming(int32_t sampleRate, double tempo, int32_t sequenceMs = 0, int32_t seekMs = 0,
                                   int32_t overlapMs = 8) {
  StretchTiming t;
  int32_t ov = sampleRate * overlapMs / 1000;
  if (ov < 17) ov = 16;
  ov -= ov % 8;
  t.overlapFrames = ov;

  if (sequenceMs <= 0) {
    const double x = 150.0 - 50.0 * tempo;
    sequenceMs = x < 50.0 ? 50 : static_cast<int32_t>(std::min(125.0, x) + 0.5);
  }
  if (seekMs <= 0) {
    const double y = 28.333333333333332 - 6.666666666666667 * tempo;
    seekMs = y < 15.0 ? 15 : static_cast<int32_t>(std::min(25.0, y) + 0.5);
  }
  t.sequenceFrames = std::max(sampleRate * sequenceMs / 1000, 2 * ov);
  t.seekFrames = sampleRate * seekMs / 1000;

  const float skip = static_cast<float>(tempo) * static_cast<float>(t.sequenceFrames - ov);
  const int32_t whole = static_cast<int32_t>(skip + 0.5f);
  t.inputNeeded = std::max(whole + ov, t.sequenceFrames) + t.seekFrames;
  return t;
}

// How far ahead of a plain count the content of the stretcher-first chain
// runs, in input frames, on average. A step copies sequence - overlap input
// frames at their own speed from the best match within the seek window
// (on average half the window past the read position, itself one overlap
// past the first frame, which primed the tail); between steps the read
// position advances by tempo times that. The transposer's filter emits
// frame j from its taps j .. j + 31, sixteen of its input frames ahead.
//
// The best match is not spread evenly over the window for voiced sound:
// at unison the stretcher continues the previous sequence exactly (offset
// near 0); slower than real time (pitch down) the match comes early in
// the window; faster, a little late. voicedMatchShift holds how much
// earlier, in ms, speech-like material lands than the even spread says,
// measured through the engine by envelope correlation (up to 16 phrases
// at 44.1 and 48 kHz), by the tempo's distance from unison in semitones.
inline double voicedMatchShift(double tempo) {
  struct Point {
    double semitones;  // -12 * log2(tempo): the pitch shift at this tempo
    double ms;
  };
  static constexpr Point kTable[] = {
      {-12, 8.2},   {-11, 8.5}, {-10, 7.8}, {-9, 7.7},   {-8, 7.5},  {-7, 7.4},  {-6, 6.6},  {-5, 6.0},
      {-4, 5.4},    {-3, 5.0},  {-2, 3.8},  {-1, 3.5},   {-0.5, 3.6}, {-0.25, 7.2}, {0, 10.5}, {0.25, 8.4},
      {0.5, 3.9},   {1, 1.0},   {1.5, 1.1}, {2, -0.2},   {3, 0.0},   {4, -0.8},  {5, -1.1},  {6, -1.8},
      {7, -2.0},    {8, -1.8},  {9, -2.5},  {10, -2.3},  {11, -2.5}, {12, -2.5}};
  const double s = -12.0 * std::log2(tempo);
  if (s <= kTable[0].semitones) return kTable[0].ms;
  for (const Point* p = kTable + 1; p != std::end(kTable); ++p) {
    if (s <= p->semitones) {
      const Point& a = p[-1];
      return a.ms + (p->ms - a.ms) * (s - a.semitones) / (p->semitones - a.semitones);
    }
  }
  return std::end(kTable)[-1].ms;
}

inline double contentLead(const StretchTiming& t, double tempo, int32_t sampleRate) {
  const double emitted = t.sequenceFrames - t.overlapFrames;
  return t.overlapFrames + 0.5 * t.seekFrames + 0.5 * emitted * (1.0 - tempo) + 16.0 * std::min(tempo, 1.0) -
         0.001 * voicedMatchShift(tempo) * sampleRate;
}

// The fastest tempo a pitch shift takes the stretcher to: an octave down.
inline constexpr double kFastestTempo = 2.0;

// How far the content is held back at this tempo so that it lands where it
// does at the fastest tempo, where it lands latest: at most 0, in frames.
inline double contentHoldBack(int32_t sampleRate, double tempo, int32_t sequenceMs = 0, int32_t seekMs = 0,
                              int32_t overlapMs = 8) {
  const double floor =
      contentLead(stretchTiming(sampleRate, kFastestTempo, sequenceMs, seekMs, overlapMs), kFastestTempo, sampleRate);
  const double lead = contentLead(stretchTiming(sampleRate, tempo, sequenceMs, seekMs, overlapMs), tempo, sampleRate);
  return std::min(0.0, floor - lead);
}

}  // namespace pitchengine
