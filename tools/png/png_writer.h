#pragma once

// PNG files for the build-time generators and the image tests: 8-bit RGBA,
// not interlaced.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tessel/base/error.h"

namespace transpona::png {

// The PNG encoding of a width × height RGBA image with rows of width·4 bytes.
tessel::Result<std::vector<uint8_t>> encodeRGBA(std::span<const uint8_t> pixels, int width, int height);

// encodeRGBA written to path, replacing what is there.
tessel::Status writeRGBA(const std::string& path, std::span<const uint8_t> pixels, int width, int height);

}  // namespace transpona::png
