/*
 * Blends one frame of the dial strip into the editor image, row by row, after checking that the
 * image is large enough and the frame exists.
 */
#include "plugins/tonewarp/editor/overlay_dial.h"

#include <stdexcept>

#include "plugins/tonewarp/editor/dial_atlas.h"
#include "plugins/tonewarp/editor/editor_geometry.h"

namespace tonewarp {

void overlayDial(std::span<uint8_t> pixels, int frame) {
    if (pixels.size() < kEditorImageBytes || frame < 0 || frame >= kDialFrames)
        throw std::invalid_argument("overlayDial: no editor image or no such frame");
    const RgbaImage& atlas = dialAtlas();
    const size_t atlasStride = size_t(atlas.width) * 4;
    for (int y = 0; y < kDialSize; ++y) {
        // Frames lie side by side, so frame selects a horizontal offset within atlas row y.
        const uint8_t* src = &atlas.pixels[size_t(y) * atlasStride + size_t(frame) * kDialSize * 4];
        uint8_t* dst = &pixels[size_t(kDialTop + y) * kEditorStride + size_t(kDialLeft) * 4];
        for (int x = 0; x < kDialSize; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            if (a == 0) continue;
            // Source 200 over 100 at alpha 128 gives (25600 + 12700 + 255) / 256 = 150.
            for (int c = 0; c < 3; ++c)
                dst[c] = a == 255 ? src[c] : static_cast<uint8_t>((src[c] * a + dst[c] * (255 - a) + 255) / 256);
        }
    }
}

}  // namespace tonewarp
