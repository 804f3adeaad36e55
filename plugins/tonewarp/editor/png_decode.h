#pragma once

#include <cstdint>
#include <span>

#include "plugins/tonewarp/editor/rgba_image.h"
#include "tessel/base/error.h"

namespace tonewarp {

// [any] Decodes a PNG of any colour type into 8-bit RGBA, not
// premultiplied. Other image formats are refused.
tessel::Result<RgbaImage> decodePNG(std::span<const uint8_t> bytes);

}  // namespace tonewarp
