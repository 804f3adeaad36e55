/*
 * Composes the editor image from back to front. The background overwrites the whole buffer first,
 * which clears the previous dial and captions, so the same buffer can be reused for the next
 * image.
 */
#include "plugins/tonewarp/editor/editor_image.h"

#include <algorithm>
#include <stdexcept>

#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/overlay_dial.h"

namespace tonewarp {

void renderEditorImage(std::span<uint8_t> pixels, std::span<const uint8_t> background, const pitchVisual& visual,
                       pitchCocoaCaptions& captions, const TrueTypeFont& font) {
    // Checked before anything is written, so a wrong size throws with the pixels unchanged.
    if (pixels.size() != kEditorImageBytes || background.size() != kEditorImageBytes)
        throw std::invalid_argument("renderEditorImage: the image and the background must be 129 × 128 RGBA");
    std::copy(background.begin(), background.end(), pixels.begin());
    overlayDial(pixels, visual.frame);
    captions.paint(font, pixels, kCaptionLabel, kLabelTop);
    captions.paint(font, pixels, visual.readout, kReadoutTop);
}

}  // namespace tonewarp
