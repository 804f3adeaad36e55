#pragma once

// Files the build copies into the module, so the editor reads nothing from
// disk for its dial and its fallback caption font.

#include <cstdint>
#include <span>

namespace tonewarp {

// assets/dial.png: the dial strip, 3640 × 56 8-bit RGBA, 65 frames of 56 × 56.
std::span<const uint8_t> dialPNG();

// assets/fonts/caption-sans-bold.ttf: the caption font used when the
// system's is not found.
std::span<const uint8_t> embeddedCaptionFontFile();

}  // namespace tonewarp
