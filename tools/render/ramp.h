#pragma once

// Where the "Semi Tones" automation points go: one at frame 0 for a fixed
// shift; for a ramp, points every `interval` frames on a straight line from
// the start value at frame 0 to the end value at the last input frame, the
// last frame included.

#include <cstddef>
#include <cstdint>

namespace transpona::render {

struct RampPoint {
    int32_t offset;  // within the block
    double semitones;
};

class Ramp {
public:
    // A constant shift: a single point at frame 0.
    explicit Ramp(double semitones);
    // A linear ramp over `frames` input frames.
    Ramp(double from, double to, int64_t frames, int32_t interval);

    double ValueAt(int64_t frame) const;

    // Most points one block of n frames can get.
    size_t MaxPointsPerBlock(int32_t n) const;

    // Writes the points that fall into [start, start + n), in order, with
    // offsets relative to start; returns their count (at most capacity).
    size_t PointsFor(int64_t start, int32_t n, RampPoint* out, size_t capacity) const;

private:
    double from_;
    double to_;
    int64_t last_;  // the frame at which the ramp reaches `to_`
    int32_t interval_;
    bool ramp_;
};

}  // namespace transpona::render
