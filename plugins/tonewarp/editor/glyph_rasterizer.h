#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plugins/tonewarp/editor/truetype_font.h"

namespace tonewarp {

// The caption face: a font's outlines at a fixed size, unhinted, turned
// into anti-aliased coverage and composited into an 8-bit mask.
class glyphRasterizer {
public:
    // The font must outlive the face.
    glyphRasterizer(const TrueTypeFont& font, int pixelsPerEm);

    const TrueTypeFont& Font() const { return *font; }

    // [main] Draws character c with its origin at (x26, y26), in 26.6
    // fixed-point mask pixels with y growing downward, composited "over"
    // the width × height mask (mask = glyph + mask·(1 − glyph)); coverage
    // outside the mask is dropped. False when the font has no glyph for c
    // or its outline cannot be read; the mask may then hold part of it.
    bool drawOver(char32_t c, int32_t x26, int32_t y26, std::span<uint8_t> mask, int width, int height);

private:
    const TrueTypeFont* font;
    float scale;                    // pixels per font unit
    std::vector<uint8_t> coverage;  // scratch for one glyph
};

}  // namespace tonewarp
