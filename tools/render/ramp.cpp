/*
 * Tells which value holds at a frame and which automation points a block needs. The constructors
 * reduce their input to breakpoints sorted by frame, on which ValueAt and onSlope find their
 * segment by binary search. PointsFor merges the breakpoints of a block with the multiples of the
 * interval that lie on slopes, and MaxPointsPerBlock gives the capacity to reserve for it. Nothing
 * changes after construction, so blocks may be queried in any order.
 */
#include "tools/render/ramp.h"

#include <algorithm>
#include <stdexcept>

namespace transpona::render {

Ramp::Ramp(double semitones) : points_{{0, semitones, false}}, interval_(1) {}

Ramp::Ramp(double from, double to, int64_t frames, int32_t interval) : interval_(interval) {
    if (interval < 1) throw std::invalid_argument("ramp interval must be positive");
    // 1000 frames put the end value at frame 999; with one frame or none only the start value
    // remains.
    const int64_t last = std::max<int64_t>(frames - 1, 0);
    points_.push_back({0, from, false});
    if (last > 0) points_.push_back({last, to, false});
}

Ramp::Ramp(std::vector<Breakpoint> breakpoints, int32_t interval) : points_(std::move(breakpoints)), interval_(interval) {
    if (interval < 1) throw std::invalid_argument("ramp interval must be positive");
    if (points_.empty()) throw std::invalid_argument("a ramp needs a breakpoint");
    // Equal frames are allowed, and the later breakpoint then sets the value from that frame on.
    for (size_t i = 1; i < points_.size(); ++i)
        if (points_[i].frame < points_[i - 1].frame) throw std::invalid_argument("breakpoints out of order");
    // The value before the first breakpoint reaches the plug-in at frame 0.
    if (points_.front().frame > 0) points_.insert(points_.begin(), Breakpoint{0, points_.front().semitones, false});
}

double Ramp::ValueAt(int64_t frame) const {
    const auto next = std::upper_bound(points_.begin(), points_.end(), frame,
                                       [](int64_t f, const Breakpoint& b) { return f < b.frame; });
    if (next == points_.begin()) return points_.front().semitones;
    const Breakpoint& at = next[-1];
    if (next == points_.end() || next->step) return at.semitones;
    // The divisor is at least 1, because next lies after frame and at does not. From 0 at frame 0
    // to 12 at frame 100, frame 25 gives 3.
    return at.semitones + (next->semitones - at.semitones) * (double(frame - at.frame) / double(next->frame - at.frame));
}

bool Ramp::onSlope(int64_t f) const {
    const auto next = std::upper_bound(points_.begin(), points_.end(), f,
                                       [](int64_t frame, const Breakpoint& b) { return frame < b.frame; });
    if (next == points_.begin() || next == points_.end() || next->step) return false;
    return next[-1].frame < f && next[-1].semitones != next->semitones;
}

size_t Ramp::MaxPointsPerBlock(int32_t n) const {
    // Grid points, plus the most breakpoints any n frames hold.
    size_t most = 0;
    // Slides a window over the sorted breakpoints: j is the first one less than n frames before i.
    // n must be at least 1, which stops j at i.
    for (size_t i = 0, j = 0; i < points_.size(); ++i) {
        while (points_[j].frame <= points_[i].frame - n) ++j;
        most = std::max(most, i - j + 1);
    }
    return static_cast<size_t>(n / interval_) + 2 + most;
}

size_t Ramp::PointsFor(int64_t start, int32_t n, RampPoint* out, size_t capacity) const {
    size_t count = 0;
    const int64_t end = start + n;
    auto add = [&](int64_t frame) {
        if (count < capacity) out[count++] = RampPoint{static_cast<int32_t>(frame - start), ValueAt(frame)};
    };
    // Merge the breakpoints in the block with the grid points on slopes.
    auto bp = std::lower_bound(points_.begin(), points_.end(), start,
                               [](const Breakpoint& b, int64_t f) { return b.frame < f; });
    const int64_t step = interval_;
    // First multiple of the interval at or after start: with 128, start 130 gives 256.
    int64_t grid = start <= 0 ? 0 : ((start + step - 1) / step) * step;
    while (grid < end || (bp != points_.end() && bp->frame < end)) {
        const int64_t nextBreak = bp != points_.end() ? bp->frame : INT64_MAX;
        while (grid < end && grid < nextBreak && !onSlope(grid)) grid += step;
        const int64_t f = std::min(nextBreak, grid);
        if (f >= end) break;
        // Breakpoints sharing a frame yield one point, and a grid point there is used up as well,
        // so the offsets strictly increase.
        add(f);
        while (bp != points_.end() && bp->frame == f) ++bp;
        if (grid == f) grid += step;
    }
    return count;
}

}  // namespace transpona::render
