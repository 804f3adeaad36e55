/*
 * Scales an RGBA image into a caller's buffer row by row, picking source rows and columns by
 * integer division and forcing the fourth byte to 255.
 */
#include "tessel/ui/pixfmt/rgbx.h"

#include <cstring>

namespace tessel::ui::pixfmt {

Status RGBX(std::span<uint8_t> dst, const RGBAImage& img, int width, int height) {
    if (width < 0 || height < 0 || dst.size() < size_t(width) * size_t(height) * 4) return ErrDestinationTooSmall;
    const int sw = img.rect.dx();
    const int sh = img.rect.dy();
    if (sw <= 0 || sh <= 0) return ErrEmptySource;
    const size_t rowBytes = size_t(width) * 4;
    for (int j = 0; j < height; ++j) {
        // The 64-bit product keeps j * sh from overflowing. The result stays below sh: shrinking 5
        // rows to 2 takes source rows 0 and 2.
        const int sy = height == sh ? j : int(int64_t(j) * sh / height);
        const uint8_t* src = img.pix.data() + size_t(sy) * size_t(img.stride);
        uint8_t* out = dst.data() + size_t(j) * rowBytes;
        // Equal widths need no column sampling, so the row is copied whole and its alpha
        // overwritten.
        if (width == sw) {
            std::memcpy(out, src, rowBytes);
            for (size_t i = 3; i < rowBytes; i += 4) out[i] = 255;
            continue;
        }
        for (int i = 0; i < width; ++i) {
            const uint8_t* p = src + size_t(int64_t(i) * sw / width) * 4;
            out[size_t(i) * 4] = p[0];
            out[size_t(i) * 4 + 1] = p[1];
            out[size_t(i) * 4 + 2] = p[2];
            out[size_t(i) * 4 + 3] = 255;
        }
    }
    return OK();
}

}  // namespace tessel::ui::pixfmt
