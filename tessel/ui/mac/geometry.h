#pragma once

#include <cstdint>

#include "tessel/ui/mac/services.h"

namespace tessel::ui::mac {

// The frame of a width × height view at the top-left corner of a parent
// with these bounds: the parent's own y axis grows downward when it is
// flipped and upward otherwise.
inline Rect TopLeftFrame(Rect bounds, bool flipped, int32_t width, int32_t height) {
    const double y = flipped ? bounds.origin.y : bounds.origin.y + bounds.size.height - height;
    return Rect{{bounds.origin.x, y}, {double(width), double(height)}};
}

}  // namespace tessel::ui::mac
