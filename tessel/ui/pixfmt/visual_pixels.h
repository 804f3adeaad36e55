#pragma once

// RGBX pixels in the byte order of a true-colour display visual (an X
// server's): each channel moved to its mask's bits, the pixel written in
// 2, 3 or 4 bytes, most or least significant byte first.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tessel/base/error.h"

namespace tessel::ui::pixfmt {

struct VisualLayout {
    int bytesPerPixel = 4;  // 2, 3 or 4
    bool msbFirst = false;  // the image byte order
    uint32_t red = 0xFF0000;
    uint32_t green = 0x00FF00;
    uint32_t blue = 0x0000FF;
};

inline const Error& ErrUnsupportedVisual = Error::Sentinel("pixfmt: unsupported visual layout");

// [any] Whether PackRows can write pixels of this layout: 2 to 4 bytes a
// pixel and contiguous masks of 1 to 16 bits that fit the pixel.
bool Supported(const VisualLayout& layout);

// [any] Packs rows [first, last) of src (RGBX, width pixels a row) into the
// same rows of dst, whose rows are stride bytes apart.
// ErrDestinationTooSmall when a buffer is short, ErrUnsupportedVisual for
// a layout Supported refuses.
Status PackRows(std::span<uint8_t> dst, size_t stride, std::span<const uint8_t> src, int width, int first, int last,
                const VisualLayout& layout);

}  // namespace tessel::ui::pixfmt
