#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/tonewarp/editor/truetype_font.h"
#include "tessel/base/error.h"

namespace tonewarp {

// A laid-out glyph: its character and pen position in font units.
struct glyphPosition {
    char32_t character = 0;
    int32_t x = 0;
};

struct captionLayout {
    std::vector<glyphPosition> glyphs;
    int32_t width = 0;  // the pen after the last advance, font units
};

// [any] Lays a UTF-8 line out in font units: each glyph's advance, plus the
// pair kerning before it (a failed kerning lookup counts as 0). A character
// without a glyph, or an advance that cannot be read, fails the whole line.
tessel::Result<captionLayout> layoutCaption(const TrueTypeFont& font, std::string_view text);

}  // namespace tonewarp
