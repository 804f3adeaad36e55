#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/base/error.h"

namespace tonewarp {

// Larger than any caption font; a bigger file is not the font we look for.
inline constexpr size_t kFontFileLimit = size_t(16) << 20;

// [any] The whole content of a font file. Only a regular file of at most
// limit bytes is read; it is opened without blocking, so a FIFO or device
// given a font's name cannot stall the caller, and a file that ends before
// its stated size is an error.
tessel::Result<std::vector<uint8_t>> readFontFile(const std::string& path, size_t limit = kFontFileLimit);

}  // namespace tonewarp
