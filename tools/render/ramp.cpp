#include "tools/render/ramp.h"

#include <algorithm>
#include <stdexcept>

namespace transpona::render {

Ramp::Ramp(double semitones) : from_(semitones), to_(semitones), last_(0), interval_(1), ramp_(false) {}

Ramp::Ramp(double from, double to, int64_t frames, int32_t interval)
    : from_(from), to_(to), last_(std::max<int64_t>(frames - 1, 0)), interval_(interval), ramp_(true) {
    if (interval < 1) throw std::invalid_argument("ramp interval must be positive");
}

double Ramp::ValueAt(int64_t frame) const {
    if (!ramp_ || frame <= 0) return from_;
    if (frame >= last_) return to_;
    return from_ + (to_ - from_) * (static_cast<double>(frame) / static_cast<double>(last_));
}

size_t Ramp::MaxPointsPerBlock(int32_t n) const {
    if (!ramp_) return 1;
    return static_cast<size_t>(n / interval_) + 2;
}

size_t Ramp::PointsFor(int64_t start, int32_t n, RampPoint* out, size_t capacity) const {
    size_t count = 0;
    auto add = [&](int64_t frame) {
        if (count < capacity) out[count++] = RampPoint{static_cast<int32_t>(frame - start), ValueAt(frame)};
    };
    const int64_t end = start + n;
    if (!ramp_) {
        if (start <= 0 && end > 0) add(0);
        return count;
    }
    // First multiple of the interval at or after start.
    const int64_t step = interval_;
    int64_t f = start <= 0 ? 0 : ((start + step - 1) / step) * step;
    for (; f < end && f <= last_; f += step) add(f);
    // The end value lands exactly on the last frame.
    if (last_ % step != 0 && last_ >= start && last_ < end) add(last_);
    return count;
}

}  // namespace transpona::render
