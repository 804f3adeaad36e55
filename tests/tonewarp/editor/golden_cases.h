#pragma once

// The editor images kept as golden files, as the editor attached on the
// memory platform presents them: a fixed background seed and the embedded
// caption font, so they look the same on every machine.

#include <cstdint>
#include <string>
#include <vector>

namespace tonewarp::testing {

struct GoldenImage {
    std::string file;  // under tests/tonewarp/editor/golden
    std::vector<uint8_t> pixels;  // 129 × 128 RGBA
};

// At −12, −3.25, 0, +1 and +12 semitones set by the host, and in the middle
// of a drag that started at +1; none when the editor cannot attach.
std::vector<GoldenImage> renderGoldenImages();

}  // namespace tonewarp::testing
