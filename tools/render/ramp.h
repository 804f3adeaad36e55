#pragma once

// Where the "Semi Tones" automation points go: breakpoints joined by
// straight lines or steps, sent as points every `interval` frames along
// each line and exactly at every breakpoint. A fixed shift is one point at
// frame 0; a ramp runs from the start value at frame 0 to the end value at
// the last input frame, the last frame included.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace transpona::render {

struct RampPoint {
    int32_t offset;  // within the block
    double semitones;
};

struct Breakpoint {
    int64_t frame;
    double semitones;
    bool step;  // the value jumps here; the line before it holds the previous value
};

class Ramp {
public:
    // A constant shift: a single point at frame 0.
    explicit Ramp(double semitones);
    // A linear ramp over `frames` input frames.
    Ramp(double from, double to, int64_t frames, int32_t interval);
    // Breakpoints in order of their frames; the first value holds before
    // the first, the last after the last. At least one.
    Ramp(std::vector<Breakpoint> breakpoints, int32_t interval);

    double ValueAt(int64_t frame) const;

    // Most points one block of n frames can get.
    size_t MaxPointsPerBlock(int32_t n) const;

    // Writes the points that fall into [start, start + n), in order, with
    // offsets relative to start; returns their count (at most capacity).
    size_t PointsFor(int64_t start, int32_t n, RampPoint* out, size_t capacity) const;

private:
    // Whether frame f lies strictly inside a line that changes the value.
    bool onSlope(int64_t f) const;

    std::vector<Breakpoint> points_;
    int32_t interval_;
};

}  // namespace transpona::render
