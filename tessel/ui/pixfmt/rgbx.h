#pragma once

// Conversion of RGBA images to the surface's pixel format: R, G, B and a
// fourth byte of 255, scaled to the destination size by nearest neighbour
// (rounding down).

#include <cstdint>
#include <span>

#include "tessel/base/error.h"
#include "tessel/ui/pixfmt/image.h"

namespace tessel::ui::pixfmt {

inline const Error& ErrDestinationTooSmall = Error::Sentinel("pixfmt: destination too small");
inline const Error& ErrEmptySource = Error::Sentinel("pixfmt: empty source image");

// [any] Fills width × height pixels of dst (rows width·4 bytes apart) from
// img. An image without pixels is ErrEmptySource: there is nothing to
// sample.
Status RGBX(std::span<uint8_t> dst, const RGBAImage& img, int width, int height);

}  // namespace tessel::ui::pixfmt
