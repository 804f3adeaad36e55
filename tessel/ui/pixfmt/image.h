#pragma once

// RGBA images as the editor layers pass them: 8-bit R, G, B, A per pixel,
// rows `stride` bytes apart, covering `rect` (which need not start at 0).
// The image does not own its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::ui::pixfmt {

struct Rect {
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;

    int dx() const { return maxX - minX; }
    int dy() const { return maxY - minY; }
    bool empty() const { return minX >= maxX || minY >= maxY; }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(minX, o.minX), std::max(minY, o.minY), std::min(maxX, o.maxX), std::min(maxY, o.maxY)};
        return r.empty() ? Rect{} : r;
    }
    bool operator==(const Rect&) const = default;
};

struct RGBAImage {
    std::span<const uint8_t> pix;
    int stride = 0;
    Rect rect;

    // The part of the image inside r (clipped to it), sharing the bytes.
    RGBAImage sub(Rect r) const {
        r = r.intersect(rect);
        if (r.empty()) return RGBAImage{{}, stride, r};
        const size_t start = size_t(r.minY - rect.minY) * size_t(stride) + size_t(r.minX - rect.minX) * 4;
        return RGBAImage{pix.subspan(start), stride, r};
    }
};

}  // namespace tessel::ui::pixfmt
