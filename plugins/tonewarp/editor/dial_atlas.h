#pragma once

#include "plugins/tonewarp/editor/rgba_image.h"

namespace tonewarp {

// [any] The embedded dial strip decoded: 3640 × 56, not premultiplied.
// Decoded on first use, once per process, and shared read-only after.
const RgbaImage& dialAtlas();

}  // namespace tonewarp
