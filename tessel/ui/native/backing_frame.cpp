/*
 * Converts an image into a buffer kept between calls, in full or by a band of rows.
 */
#include "tessel/ui/native/backing_frame.h"

#include "tessel/ui/pixfmt/rgbx.h"

namespace tessel::ui::native {

Result<bool> BackingFrame::update(const pixfmt::RGBAImage& image, pixfmt::Rect dirty, int bw, int bh) {
    if (bw != w || bh != h) {
        pixels.assign(size_t(bw) * size_t(bh) * 4, 0);
        w = bw;
        h = bh;
        // The buffer now holds zeros, so this forces a full conversion below.
        ok = false;
    }
    // A dirty rectangle outside the image would address rows the buffer
    // does not have.
    dirty = dirty.intersect(image.rect);
    // A size mismatch also means a full conversion, because rows of image and buffer then do not
    // correspond.
    const bool whole = image.rect.dx() != bw || image.rect.dy() != bh || dirty == image.rect || !ok;
    if (whole) {
        if (Status st = pixfmt::RGBX(pixels, image, bw, bh); !st.ok()) return st.error();
        changed = {0, bh};
    } else {
        if (dirty.empty()) return false;
        const pixfmt::RGBAImage rows = image.sub({image.rect.minX, dirty.minY, image.rect.maxX, dirty.maxY});
        // For a 100 pixel wide image with minY 10 and a dirty minY of 12, this is 2 * 100 * 4 =
        // 800 bytes.
        const size_t offset = size_t(dirty.minY - image.rect.minY) * size_t(bw) * 4;
        if (Status st = pixfmt::RGBX(std::span<uint8_t>(pixels).subspan(offset), rows, bw, dirty.dy()); !st.ok())
            return st.error();
        changed = {dirty.minY - image.rect.minY, dirty.maxY - image.rect.minY};
    }
    ok = true;
    return true;
}

void BackingFrame::drop() {
    pixels = {};
    w = h = 0;
    ok = false;
}

}  // namespace tessel::ui::native
