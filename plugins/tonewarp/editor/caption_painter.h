#pragma once

// The caption painter: one centred line of text in a 115 × 24 caption box,
// drawn at 4 × 4 supersampling into a coverage mask and resolved into the
// editor image in the caption colour.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plugins/tonewarp/editor/glyph_rasterizer.h"
#include "plugins/tonewarp/editor/truetype_font.h"

namespace tonewarp {

// The mask: the caption box at 4 × 4 supersampling.
inline constexpr int kCaptionMaskWidth = 460;
inline constexpr int kCaptionMaskHeight = 96;
// Glyphs are drawn at 75 mask pixels per em.
inline constexpr int kCaptionPixelsPerEm = 75;

class pitchCocoaCaptions {
public:
    // [main] Paints text centred in the caption box whose top row is top,
    // into the 129 × 128 editor image. A line that cannot be laid out or
    // rasterised (a character without a glyph, an unreadable outline) paints
    // nothing. The face and the mask are made on the first paint and reused.
    void paint(const TrueTypeFont& font, std::span<uint8_t> pixels, std::string_view text, int top);

private:
    std::optional<glyphRasterizer> raster;
    std::vector<uint8_t> mask;
};

// [main] Resolves a 460 × 96 coverage mask into the caption box at top:
// each pixel's coverage is the mean of its 4 × 4 samples, each thickened by
// the rise from its left and lower neighbours, and blends the pixel toward
// the caption colour. Alpha bytes stay as they are.
void resolveCaptionMask(std::span<const uint8_t> mask, std::span<uint8_t> pixels, int top);

}  // namespace tonewarp
