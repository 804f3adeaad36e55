#pragma once

// The pixels a surface shows: one buffer at backing resolution, reused while
// the backing size stays the same, updated whole or by the rows of a dirty
// rectangle.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/ui/pixfmt/image.h"

namespace tessel::ui::native {

class BackingFrame {
public:
    // [main] Converts image into a bw × bh buffer: whole when the sizes
    // differ, when dirty covers the image or when the buffer holds no
    // complete image; otherwise only dirty's rows (dirty is first clipped to
    // the image). False, with success, when nothing had to change.
    Result<bool> update(const pixfmt::RGBAImage& image, pixfmt::Rect dirty, int bw, int bh);
    void drop();

    std::span<const uint8_t> bytes() const { return pixels; }
    // The buffer's rows the last update that returned true wrote: [first, last).
    std::pair<int, int> changedRows() const { return changed; }
    int width() const { return w; }
    int height() const { return h; }
    bool complete() const { return ok; }

private:
    std::vector<uint8_t> pixels;
    int w = 0;
    int h = 0;
    bool ok = false;
    std::pair<int, int> changed{0, 0};
};

}  // namespace tessel::ui::native
