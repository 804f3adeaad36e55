#pragma once

#include <cstdint>
#include <span>

namespace tonewarp {

// [main] Draws dial frame f (0..64) over the editor image in the dial's
// box: opaque atlas pixels replace the colour, translucent ones blend
// ((s·a + d·(255 − a) + 255) div 256), transparent ones leave it. The
// image's alpha bytes never change. pixels holds kEditorImageBytes.
void overlayDial(std::span<uint8_t> pixels, int frame);

}  // namespace tonewarp
