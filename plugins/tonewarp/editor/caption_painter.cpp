/*
 * Paints a caption in two stages: glyphs accumulate in a supersampled coverage mask, which is then
 * reduced and blended into the image. Nothing reaches the image until every glyph has been drawn,
 * so a failure part way leaves it untouched. The rasteriser is kept between calls, while the mask
 * is cleared for each line that gets laid out.
 */
#include "plugins/tonewarp/editor/caption_painter.h"

#include <algorithm>
#include <limits>

#include "plugins/tonewarp/editor/caption_layout.h"
#include "plugins/tonewarp/editor/editor_geometry.h"

namespace tonewarp {

void pitchCocoaCaptions::paint(const TrueTypeFont& font, std::span<uint8_t> pixels, std::string_view text,
                               int top) {
    if (pixels.size() < kEditorImageBytes) return;
    auto layout = layoutCaption(font, text);
    if (!layout.ok()) return;
    // The face is recognised by its address, so a font passed here must stay alive while later
    // paints may use it.
    if (!raster || &raster->Font() != &font) raster.emplace(font, kCaptionPixelsPerEm);
    mask.assign(size_t(kCaptionMaskWidth) * kCaptionMaskHeight, 0);

    const int64_t u = font.UnitsPerEm();
    const int64_t width = int64_t(layout->width) * kCaptionPixelsPerEm / (4 * u);
    const int64_t left = (kCaptionWidth - width) / 2;  // truncates toward zero
    // Rounded up to a whole mask row: an ascent of 2059 at 2048 units per em is 75.4 rows, so the
    // baseline is 76.
    const int64_t baseline = (int64_t(font.Ascent()) * kCaptionPixelsPerEm + u - 1) / u;
    constexpr int64_t kMaxOrigin = std::numeric_limits<int32_t>::max() / 64;
    for (const glyphPosition& g : layout->glyphs) {
        const int64_t x = 4 * left + int64_t(g.x) * kCaptionPixelsPerEm / u;
        // Keeps the multiplication by 64 below within int32_t.
        if (x < -kMaxOrigin || x > kMaxOrigin || baseline < -kMaxOrigin || baseline > kMaxOrigin) return;
        if (!raster->drawOver(g.character, static_cast<int32_t>(x * 64), static_cast<int32_t>(baseline * 64), mask,
                              kCaptionMaskWidth, kCaptionMaskHeight))
            return;
    }
    resolveCaptionMask(mask, pixels, top);
}

void resolveCaptionMask(std::span<const uint8_t> mask, std::span<uint8_t> pixels, int top) {
    if (mask.size() < size_t(kCaptionMaskWidth) * kCaptionMaskHeight || pixels.size() < kEditorImageBytes) return;
    auto at = [&](int x, int y) { return int(mask[size_t(y) * kCaptionMaskWidth + size_t(x)]); };
    for (int i = 0; i < kCaptionHeight; ++i) {
        const int row = top + i;
        if (row < 0 || row >= pitchCocoaSize.Height) continue;
        for (int j = 0; j < kCaptionWidth; ++j) {
            int sum = 0;
            for (int y = 4 * i; y < 4 * i + 4; ++y) {
                for (int x = 4 * j; x < 4 * j + 4; ++x) {
                    const int d = at(x, y);
                    const int l = x >= 1 ? std::max(0, at(x - 1, y) - d) : 0;
                    const int b = y + 1 < kCaptionMaskHeight ? std::max(0, at(x, y + 1) - d) : 0;
                    // An empty sample above a full one gets (11 * 255 + 8) / 16 = 175, and one to
                    // the right of a full one gets 96.
                    sum += std::min(255, d + (6 * l + 11 * b + 8) / 16);
                }
            }
            const int k = sum / 16;
            uint8_t* p = &pixels[size_t(row) * kEditorStride + size_t(kCaptionLeft + j) * 4];
            // Rounds to nearest; k = 0 keeps the byte and k = 255 gives the caption colour
            // exactly.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((255 - k) * p[c] + k * kCaptionColour[c] + 127) / 255);
        }
    }
}

}  // namespace tonewarp
