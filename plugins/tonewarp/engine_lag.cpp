#include "plugins/tonewarp/engine_lag.h"

#include <algorithm>
#include <cmath>

#include "engine/stretch_timing.h"

namespace tonewarp {

// Why engineLagBound holds.
//
// The processor opens every stream in the engine's exact mode: the
// stretcher runs first at every ratio and the engine chooses each of its
// advances (engine/exact_feed.h). Let D be the frames fed minus the frames
// the engine has produced (output waiting inside it included), after a
// call. A call returns at most the n frames it was given, so the lag (fed
// minus returned) never falls: it is the running maximum of D, and bounding
// D after every call bounds the lag for every block size.
//
// Count the stretcher's input in its own frames: it has been written W + C
// frames (the input, after h frames of silence put in front at the start)
// and consumed C of them, W still waiting. Every step emits E frames and
// the engine then owes E * t frames of advance at the step's tempo t = 1/p;
// priming the first overlap (ov frames) is owed as it is taken. A
// re-timing of the transposer's waiting frames at a new rate, which makes
// it emit x frames more or fewer than the frames it held were worth, owes
// x frames less or more; a change of the content's hold-back a(t) (below,
// at most 0) owes its difference. Writing A for the advance owed so far,
// the engine has produced
//   A - ov - (a(t) - a(t0)) - H
// frames, H being what the transposer still holds in output frames, and
// D = fed - produced = W + ov + H + a(t) + (C - A), since h = -a(t0).
//
// Each step consumes floor(A - C + E * t) frames, so C - A is in (-1, 0]
// after it. Between steps it moves only at a re-timing (at most one per
// step, as a change waits until the stretcher's read position reaches the
// frame it was made at) by at most what the transposer held, 33 frames and
// its phase: 34. A hold-back that falls is taken at once, by putting the
// frames consumed last back in front of the stretcher's input, so it never
// waits for the next step; one that rises only lowers D until then.
//
// After any call W < N(t), the input one step at tempo t needs, since the
// stretcher steps while that much waits. H is at most 33 (the filter keeps
// 32 or 33 frames of history, the phase under one frame), or 50 until the
// next step after a change that moves the filter to the other side of the
// interpolation (16 frames of history and up to 17 re-fed frames, doubled
// at half the rate). So
//   D <= max over t of (N(t) + a(t)) + ov + 50 + 34 + 8,
// the 8 frames for single-precision rounding of the phase. The hold-back
// a(t) = lead(1/2) - lead(t), lead being where the content lands
// (pitchengine::contentLead), makes the content land as late at every
// tempo as at tempo 2, an octave down; it is largest there, so a is never
// positive. N + a peaks near tempo 1.4 (about 129 ms at 48 kHz), while the
// stretcher alone needs most at tempo 1/2 (150 ms), where the hold-back
// takes 66 ms off.
//
// A stream that crosses unison on its own while transposer-first carries
// its waiting frames over once (the stages restart from the input behind
// them); the processor never does this, as its streams are exact from the
// first frame.

namespace {

constexpr int32_t kTransposerHeld = 50;
constexpr int32_t kUnpaidRetime = 34;
constexpr int32_t kRounding = 8;

double worstWaitingPlusHoldBack(int32_t fs) {
    double worst = 0;
    auto at = [&](double t) {
        t = std::clamp(t, 0.5, pitchengine::kFastestTempo);
        worst = std::max(worst, pitchengine::stretchTiming(fs, t).inputNeeded + pitchengine::contentHoldBack(fs, t));
    };
    constexpr int kSteps = 8192;
    for (int i = 0; i <= kSteps; ++i) at(0.5 * std::pow(4.0, double(i) / kSteps));
    // Both sides of every millisecond step of the automatic lengths.
    for (double e : {-1e-9, 1e-9}) {
        for (int ms = 50; ms <= 125; ++ms) at((149.5 - ms) / 50.0 + e);
        for (int ms = 15; ms <= 25; ++ms) at((28.333333333333332 - (ms - 0.5)) / 6.666666666666667 + e);
    }
    return worst;
}

}  // namespace

int32_t engineLagBound(uint32_t sampleRate) {
    const auto fs = static_cast<int32_t>(sampleRate);
    const int32_t ov = pitchengine::stretchTiming(fs, 1.0).overlapFrames;
    return static_cast<int32_t>(std::ceil(worstWaitingPlusHoldBack(fs))) + ov + kTransposerHeld + kUnpaidRetime +
           kRounding;
}

double engineContentLead(uint32_t sampleRate) {
    const auto fs = static_cast<int32_t>(sampleRate);
    return pitchengine::contentLead(pitchengine::stretchTiming(fs, pitchengine::kFastestTempo),
                                    pitchengine::kFastestTempo, fs);
}

}  // namespace tonewarp
