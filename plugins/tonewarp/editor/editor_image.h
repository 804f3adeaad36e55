#pragma once

#include <cstdint>
#include <span>

#include "plugins/tonewarp/editor/caption_painter.h"
#include "plugins/tonewarp/editor/pitch_visual.h"
#include "plugins/tonewarp/editor/truetype_font.h"

namespace tonewarp {

// [main] Builds one editor image (129 × 128 RGBA, kEditorImageBytes) in
// pixels: the background copied in, the visual's dial frame over it, the
// label "Semitones" in the top caption box and the readout in the bottom
// one. A caption that cannot be painted is left out; the rest still shows.
void renderEditorImage(std::span<uint8_t> pixels, std::span<const uint8_t> background, const pitchVisual& visual,
                       pitchCocoaCaptions& captions, const TrueTypeFont& font);

}  // namespace tonewarp
