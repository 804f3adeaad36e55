/*
 * Turns one character at a time into anti-aliased coverage and blends it into a caller's 8-bit
 * mask. drawOver asks the font for the glyph and its outline, toVertices rewrites the contours in
 * the rasteriser's form, and the result is drawn into a scratch bitmap just large enough for the
 * glyph. That bitmap is then clipped to the mask while it is composited. The scratch buffer
 * belongs to the object and is refilled by each drawing, so two calls must not run on one object
 * at once.
 */
#include "plugins/tonewarp/editor/glyph_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Only the rasteriser of this library is used, on outlines the font reader
// has checked; its own font parsing never sees a font file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace tonewarp {

namespace {

// A glyph box beyond this, in pixels either way, is no caption glyph.
constexpr int kMaxGlyphPixels = 1024;
// The rasteriser's curve flattening tolerance, in pixels.
constexpr float kFlatness = 0.35f;

// The rasteriser's vertices store coordinates as short, so a larger value would be cut silently by
// the casts in vertex().
bool fitsShort(int32_t v) { return v >= std::numeric_limits<short>::min() && v <= std::numeric_limits<short>::max(); }

stbtt_vertex vertex(unsigned char type, int32_t x, int32_t y, int32_t cx = 0, int32_t cy = 0) {
    stbtt_vertex v{};
    v.type = type;
    v.x = static_cast<short>(x), v.y = static_cast<short>(y);
    v.cx = static_cast<short>(cx), v.cy = static_cast<short>(cy);
    return v;
}

// TrueType contours as moves, lines and quadratic curves. Two control points
// in a row imply the on-curve point halfway between them.
bool toVertices(const glyphOutline& outline, std::vector<stbtt_vertex>& out) {
    out.clear();
    for (const outlinePoint& p : outline.points)
        if (!fitsShort(p.x) || !fitsShort(p.y)) return false;
    size_t first = 0;
    for (size_t end : outline.contourEnds) {
        // contourEnds holds the index of a contour's last point, inclusive. Ends 3 and 7 give
        // contours of four points each, 0..3 and 4..7.
        if (end < first || end >= outline.points.size()) return false;
        const outlinePoint* pts = &outline.points[first];
        const size_t n = end - first + 1;
        first = end + 1;
        auto mid = [](const outlinePoint& a, const outlinePoint& b) {
            return outlinePoint{(a.x + b.x) >> 1, (a.y + b.y) >> 1, true};
        };
        outlinePoint start;
        size_t from = 0, to = n;
        if (pts[0].onCurve) {
            start = pts[0], from = 1;
        } else if (pts[n - 1].onCurve) {
            // The last point becomes the start and is left out of the walk, since the closing
            // segment below returns to it anyway.
            start = pts[n - 1], to = n - 1;
        } else {
            // With neither end on the curve, the contour starts at the implied point between them,
            // and both stay in the walk as control points.
            start = mid(pts[0], pts[n - 1]);
        }
        out.push_back(vertex(STBTT_vmove, start.x, start.y));
        const outlinePoint* control = nullptr;
        for (size_t i = from; i < to; ++i) {
            const outlinePoint& q = pts[i];
            if (q.onCurve) {
                out.push_back(control ? vertex(STBTT_vcurve, q.x, q.y, control->x, control->y)
                                      : vertex(STBTT_vline, q.x, q.y));
                control = nullptr;
            } else {
                if (control) {
                    const outlinePoint m = mid(*control, q);
                    out.push_back(vertex(STBTT_vcurve, m.x, m.y, control->x, control->y));
                }
                control = &q;
            }
        }
        // Closes the contour explicitly; a control point still pending bends this last segment.
        out.push_back(control ? vertex(STBTT_vcurve, start.x, start.y, control->x, control->y)
                              : vertex(STBTT_vline, start.x, start.y));
    }
    return true;
}

}  // namespace

glyphRasterizer::glyphRasterizer(const TrueTypeFont& f, int pixelsPerEm)
    : font(&f), scale(float(pixelsPerEm) / float(f.UnitsPerEm())) {}

bool glyphRasterizer::drawOver(char32_t c, int32_t x26, int32_t y26, std::span<uint8_t> mask, int width,
                               int height) {
    if (width < 0 || height < 0 || mask.size() < size_t(width) * size_t(height)) return false;
    auto glyph = font->GlyphIndex(c);
    // Glyph 0 is the font's missing-glyph shape, so it counts as no glyph rather than being drawn
    // as a box.
    if (!glyph.ok() || *glyph == 0) return false;
    auto outline = font->Outline(*glyph);
    if (!outline.ok()) return false;
    std::vector<stbtt_vertex> vertices;
    if (!toVertices(*outline, vertices)) return false;
    if (vertices.empty()) return true;  // a blank glyph

    // 26.6 values count 64ths of a pixel: 96 is 1.5 pixels.
    const float shiftX = float(x26) / 64, shiftY = float(y26) / 64;
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    auto include = [&](short vx, short vy) {
        // Font units grow upward and mask rows downward, hence the negated y.
        const float px = vx * scale + shiftX, py = -vy * scale + shiftY;
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    };
    // A curve stays within its control point's triangle, so this box holds it.
    for (const stbtt_vertex& v : vertices) {
        include(v.x, v.y);
        if (v.type == STBTT_vcurve) include(v.cx, v.cy);
    }
    // Rounding outward keeps partly covered edge pixels: x from -0.3 to 5.2 gives left -1 and w 7.
    const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    const int w = static_cast<int>(std::ceil(x1)) - left, h = static_cast<int>(std::ceil(y1)) - top;
    if (w <= 0 || h <= 0) return true;
    if (w > kMaxGlyphPixels || h > kMaxGlyphPixels) return false;

    coverage.assign(size_t(w) * size_t(h), 0);
    stbtt__bitmap bitmap{w, h, w, coverage.data()};
    stbtt_Rasterize(&bitmap, kFlatness, vertices.data(), static_cast<int>(vertices.size()), scale, scale, shiftX,
                    shiftY, left, top, 1, nullptr);

    // A box starting above or left of the mask skips its hidden rows and columns: with top -3, j
    // starts at 3, which is mask row 0.
    for (int j = std::max(0, -top); j < h && top + j < height; ++j) {
        for (int i = std::max(0, -left); i < w && left + i < width; ++i) {
            const unsigned g = coverage[size_t(j) * size_t(w) + size_t(i)];
            uint8_t& m = mask[size_t(top + j) * size_t(width) + size_t(left + i)];
            // Adding 127 rounds the division to nearest. Glyph 128 over mask 100 gives 128 +
            // (12700 + 127) / 255 = 178, and the sum cannot exceed 255.
            m = static_cast<uint8_t>(g + (m * (255 - g) + 127) / 255);
        }
    }
    return true;
}

}  // namespace tonewarp
