#pragma once

#include <cstdint>
#include <vector>

namespace tonewarp {

// An 8-bit RGBA image, not premultiplied, rows of width·4 bytes.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace tonewarp
