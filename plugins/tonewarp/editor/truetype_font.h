#pragma once

// A TrueType font as the captions read it: character map, advances, pair
// kerning, ascent, PostScript name and glyph outlines. Font files come from
// folders a user can write, so every read is checked against the bytes the
// file really has; a malformed font gives errors, never a read past its end.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tessel/base/error.h"

namespace tonewarp {

struct outlinePoint {
    int32_t x = 0;
    int32_t y = 0;  // font units, y up
    bool onCurve = true;
};

// Quadratic contours in TrueType form: on-curve points and control points,
// with implied on-curve points between two control points.
struct glyphOutline {
    std::vector<outlinePoint> points;
    std::vector<size_t> contourEnds;  // index of each contour's last point
};

class TrueTypeFont {
public:
    // Checks the table directory and every table the reads below use; the
    // units per em must lie in 16..16384. The font keeps the bytes.
    static tessel::Result<TrueTypeFont> Parse(std::vector<uint8_t> bytes);
    // The same for bytes that outlive the font (the module's own copy).
    static tessel::Result<TrueTypeFont> ParseUnowned(std::span<const uint8_t> bytes);

    int32_t UnitsPerEm() const { return unitsPerEm; }
    // The typographic ascent, in font units.
    int32_t Ascent() const { return ascent; }
    // Name ID 6; empty when the font has none.
    const std::string& PostScriptName() const { return postScriptName; }

    // The glyph of a code point; 0 when the character map has none.
    tessel::Result<uint16_t> GlyphIndex(char32_t c) const;
    // Advance width in font units.
    tessel::Result<int32_t> Advance(uint16_t glyph) const;
    // Horizontal kerning of a pair in font units; 0 without a kern table.
    tessel::Result<int32_t> Kerning(uint16_t left, uint16_t right) const;
    // The outline with composite glyphs resolved; empty for a blank glyph.
    tessel::Result<glyphOutline> Outline(uint16_t glyph) const;

private:
    struct Table {
        size_t offset = 0;
        size_t length = 0;
    };

    TrueTypeFont() = default;
    static tessel::Result<TrueTypeFont> parse(TrueTypeFont font);
    std::span<const uint8_t> bytes() const { return ownsBytes ? std::span<const uint8_t>(owned) : unowned; }
    std::span<const uint8_t> slice(const Table& t) const { return bytes().subspan(t.offset, t.length); }
    tessel::Status appendOutline(uint16_t glyph, int depth, size_t& components, glyphOutline& out) const;

    std::vector<uint8_t> owned;
    std::span<const uint8_t> unowned;
    bool ownsBytes = false;

    int32_t unitsPerEm = 0;
    int32_t ascent = 0;
    bool longOffsets = false;
    uint16_t numGlyphs = 0;
    uint16_t numHMetrics = 0;
    std::string postScriptName;

    Table hmtx, loca, glyf, kern;
    Table charMap;  // the chosen cmap subtable, to the end of the cmap table
    uint16_t charMapFormat = 0;
};

}  // namespace tonewarp
