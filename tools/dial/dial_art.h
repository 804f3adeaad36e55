#pragma once

// The editor's dial artwork: a gold knob with a darker rim and an embossed
// teardrop pointer, in 65 frames of 56 × 56 side by side.

#include <cstdint>
#include <vector>

namespace transpona::dial {

inline constexpr int kFrameSize = 56;
inline constexpr int kFrames = 65;
inline constexpr int kStripWidth = kFrameSize * kFrames;

// Where frame f's pointer points: degrees clockwise from straight up,
// 225 (lower left) for frame 0 to 495 (lower right) for frame 64.
double pointerDegrees(int frame);

// The strip, kStripWidth × kFrameSize, 8-bit RGBA, not premultiplied; the
// corners outside the knob are fully transparent.
std::vector<uint8_t> renderStrip();

}  // namespace transpona::dial
