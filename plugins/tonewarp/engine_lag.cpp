#include "plugins/tonewarp/engine_lag.h"

#include <algorithm>

namespace tonewarp {

// Why engineLagBound holds.
//
// Let D be the frames fed minus the frames the engine has produced (output
// waiting inside it included), measured after a call. A call returns at
// most the n frames it was given, so the lag (fed minus returned) never
// falls: it is the running maximum of D. Returned frames are taken as long
// as any are waiting, so bounding D after every call bounds the lag, for
// every block size; the block size only decides how early the bound is
// reached.
//
// Stretcher, tempo t = 1/p (p the pitch ratio): it keeps `ov` frames as its
// first tail, then runs a step whenever at least N(t) = inputNeeded frames
// wait, each step emitting O = sequence - overlap frames and consuming
// floor(skip + carry) frames, skip = t * O, carry in [0, 1). After a call
// fewer than N frames wait, so the consumed input is at least
// fed - ov - N + 1 and the steps so far have emitted at least
// (fed - ov - N) / t frames.
//
// Transposer, rate p: the 32-tap filter keeps at most 33 frames of history
// (33 when the SSE kernel rounds an odd count down), and linear
// interpolation holds back at most one frame through its phase.
//
//   p > 1, stretcher first: produced >= ((fed - ov - N) * p - 33) / p - 1,
//     so D <= ov + N + 33/p + 1 <= ov + N + 34.
//   p <= 1, transposer first: the stretcher receives at least
//     fed / p - 34 frames, so D <= p * (ov + N + 34) <= ov + N + 34.
//
// N is largest at tempo 1/2 (p = 2): the automatic sequence is then 125 ms
// and the seek window 25 ms, and half the sequence plus the overlap is
// below the whole sequence, so N = sequence + seek. At tempos above 1 the
// factor p = 1/t keeps p * N below 100 + 22 ms plus a frame. So the worst
// case is p = 2: ov + seq(125 ms) + seek(25 ms) + 34.
//
// Two allowances on top: a ratio change above unison re-times the filter
// history (up to 33 frames interpolated at the new rate instead of the
// old: at most 16 frames), and single-precision rounding of the skip and
// the interpolation phase (8 frames; a two-hour stream at 8 kHz moved the
// lag by one frame).
//
// One change downwards, of any size, is covered too: it costs at most half
// of the input waiting in the stretcher (below N at tempo 1/2), and at the
// lower ratio the lag without it is at most p * (ov + N(1/p) + 34), which
// leaves that much room.
//
// Not covered: a change from at or below unison to above it passes the
// frames waiting in the stretcher, already transposed, through the
// transposer again, losing up to half of them (up to N(1) / 2 more lag:
// 0 to +12 semitones at 48 kHz comes out 2798 frames short); and repeated
// changes at or below unison, where waiting frames transposed at one ratio
// are stretched at another, so the lag walks with every change. Single
// sweeps over the whole range stay within the bound; random jumps across
// unison every half second exceed it within seconds.

StretchTiming stretchTiming(uint32_t sampleRate, double tempo) {
    const int32_t fs = static_cast<int32_t>(sampleRate);
    StretchTiming t;
    int32_t ov = fs * 8 / 1000;
    if (ov < 17) ov = 16;
    ov -= ov % 8;
    t.overlapFrames = ov;

    const double x = 150.0 - 50.0 * tempo;
    const int32_t seqMs = x < 50 ? 50 : static_cast<int32_t>(std::min(125.0, x) + 0.5);
    const double y = 28.333333333333332 - 6.666666666666667 * tempo;
    const int32_t seekMs = y < 15 ? 15 : static_cast<int32_t>(std::min(25.0, y) + 0.5);
    t.sequenceFrames = fs * seqMs / 1000;
    t.seekFrames = fs * seekMs / 1000;

    const float skip = static_cast<float>(tempo) * static_cast<float>(t.sequenceFrames - ov);
    const int32_t whole = static_cast<int32_t>(skip + 0.5f);
    t.inputNeeded = std::max(whole + ov, t.sequenceFrames) + t.seekFrames;
    return t;
}

int32_t engineLagBound(uint32_t sampleRate) {
    constexpr int32_t kFilterAndPhase = 34;
    constexpr int32_t kRetimedHistory = 16;
    constexpr int32_t kRounding = 8;
    const StretchTiming worst = stretchTiming(sampleRate, 0.5);
    return worst.overlapFrames + worst.inputNeeded + kFilterAndPhase + kRetimedHistory + kRounding;
}

}  // namespace tonewarp
