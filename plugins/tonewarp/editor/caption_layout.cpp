/*
 * Turns a line of text into pen positions in font units. The text goes through UTF-16 to code
 * points, and one pass over them looks up the glyph, adds the kerning with the glyph before it,
 * records the pen and then advances.
 */
#include "plugins/tonewarp/editor/caption_layout.h"

#include <limits>

#include "tessel/vst3/text.h"

namespace tonewarp {

namespace {

// Code points of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::vector<char32_t> codePoints(std::string_view text) {
    const std::u16string units = tessel::vst3::UTF8ToUTF16(text);
    std::vector<char32_t> out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            // A surrogate pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600.
            out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

}  // namespace

tessel::Result<captionLayout> layoutCaption(const TrueTypeFont& font, std::string_view text) {
    captionLayout layout;
    int64_t pen = 0;
    uint16_t previous = 0;
    for (char32_t c : codePoints(text)) {
        auto glyph = font.GlyphIndex(c);
        if (!glyph.ok()) return glyph.error();
        if (*glyph == 0) return tessel::Errorf("caption: no glyph for U+{:04X}", uint32_t(c));
        auto advance = font.Advance(*glyph);
        if (!advance.ok()) return advance.error();
        // Glyph 0 was refused above, so a previous of 0 can only mean the start of the line.
        if (previous != 0) {
            auto kerning = font.Kerning(previous, *glyph);
            if (kerning.ok()) pen += *kerning;
        }
        // Tested in 64 bits before the pen is narrowed; the upper test includes the advance, so
        // the width fits too.
        if (pen < std::numeric_limits<int32_t>::min() || pen + *advance > std::numeric_limits<int32_t>::max())
            return tessel::Error("caption: line too long");
        layout.glyphs.push_back({c, static_cast<int32_t>(pen)});
        pen += *advance;
        previous = *glyph;
    }
    layout.width = static_cast<int32_t>(pen);
    return layout;
}

}  // namespace tonewarp
