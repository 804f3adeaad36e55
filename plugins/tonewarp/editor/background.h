#pragma once

#include <cstdint>
#include <vector>

namespace tonewarp {

// [any] The editor's background for a seed: horizontal streak noise on a
// dark warm grey, kEditorImageBytes of RGBA with every alpha 255. The same
// seed gives the same bytes on every machine (the filter runs in single
// precision, operation by operation).
std::vector<uint8_t> makeBackground(uint32_t seed);

// [any] A fresh seed for an attachment's background: the upper 32 bits of a
// 64-bit number from the process's random source.
uint32_t backgroundSeed();

}  // namespace tonewarp
