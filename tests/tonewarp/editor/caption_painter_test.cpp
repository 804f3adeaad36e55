/*
 * Tests the caption text from layout to pixels. Layout places glyphs in font units with kerning,
 * the painter turns a line into a coverage mask, and the mask is resolved into the image at four
 * samples per pixel in each direction. Most tests paint onto a uniform image and compare it with
 * an untouched copy, so the bounds and the count of changed pixels show where the text went. That
 * comparison also checks that alpha stays as it was.
 */
#include "plugins/tonewarp/editor/caption_painter.h"

#include <gtest/gtest.h>

#include <vector>

#include "font_builder.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/caption_layout.h"
#include "plugins/tonewarp/editor/editor_geometry.h"

namespace {

using namespace tonewarp;

// A mid-grey image, so that any painted pixel shows.
std::vector<uint8_t> greyImage() {
    std::vector<uint8_t> px(kEditorImageBytes);
    // An alpha of 200 instead of 255 makes it visible if painting ever writes an opaque value over
    // it.
    for (size_t i = 0; i < px.size(); i += 4) px[i] = 40, px[i + 1] = 50, px[i + 2] = 60, px[i + 3] = 200;
    return px;
}

struct Changed {
    // The bounds start inside out, beyond any pixel of the image, so the first changed pixel sets
    // all four. If nothing changed, they stay that way and the count is 0.
    int left = 1000, right = -1, top = 1000, bottom = -1, count = 0;
};

Changed changedBetween(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Changed c;
    for (int y = 0; y < pitchCocoaSize.Height; ++y)
        for (int x = 0; x < pitchCocoaSize.Width; ++x) {
            const size_t i = (size_t(y) * pitchCocoaSize.Width + x) * 4;
            EXPECT_EQ(b[i + 3], a[i + 3]) << "alpha changed at " << x << "," << y;
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
            c.left = std::min(c.left, x), c.right = std::max(c.right, x);
            c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
            ++c.count;
        }
    return c;
}

TEST(TonewarpCaptionLayout, AdvancesAndKernsInFontUnits) {
    const TrueTypeFont& embedded = embeddedCaptionFont();
    const uint16_t one = *embedded.GlyphIndex(U'1'), two = *embedded.GlyphIndex(U'2');
    tonewarp::testing::FontTables t = tonewarp::testing::captionTables();
    // The pair is ordered: 1 followed by 2 moves closer by 300 units, 2 followed by 1 does not. In
    // "121" only the second glyph's own gap shrinks, and the third simply inherits the shift.
    t["kern"] = tonewarp::testing::kernTable({{one, two, -300}});
    auto font = TrueTypeFont::Parse(tonewarp::testing::buildFont(t));
    ASSERT_TRUE(font.ok());
    const int32_t a1 = *font->Advance(one), a2 = *font->Advance(two);

    auto layout = layoutCaption(*font, "121");
    ASSERT_TRUE(layout.ok());
    ASSERT_EQ(layout->glyphs.size(), 3u);
    EXPECT_EQ(layout->glyphs[0].character, U'1');
    EXPECT_EQ(layout->glyphs[0].x, 0);
    EXPECT_EQ(layout->glyphs[1].x, a1 - 300);
    EXPECT_EQ(layout->glyphs[2].x, a1 - 300 + a2);
    EXPECT_EQ(layout->width, a1 - 300 + a2 + a1);

    // One unusable character fails the whole line. The byte 0xFF in the second string cannot occur
    // in UTF-8 text at all.
    EXPECT_FALSE(layoutCaption(*font, "1X2").ok());
    EXPECT_FALSE(layoutCaption(*font, "1\xff").ok());
}

TEST(TonewarpCaptionPainter, CentresTheLineInItsBox) {
    pitchCocoaCaptions captions;
    const std::vector<uint8_t> before = greyImage();
    for (int top : {kLabelTop, kReadoutTop}) {
        std::vector<uint8_t> px = before;
        captions.paint(embeddedCaptionFont(), px, "Semitones", top);
        const Changed c = changedBetween(before, px);
        ASSERT_GT(c.count, 100);
        EXPECT_GE(c.top, top);
        EXPECT_LT(c.bottom, top + kCaptionHeight);
        EXPECT_GE(c.left, kCaptionLeft);
        // Comparing the sum of the edges with twice the centre avoids halves, so 3 here means the
        // line may sit up to 1.5 pixels off column 65.
        EXPECT_LE(std::abs((c.left + c.right) - 2 * 65), 3) << c.left << ".." << c.right;
        // Bold strokes reach the caption colour.
        int brightest = 0;
        for (size_t i = 0; i < px.size(); i += 4) brightest = std::max<int>(brightest, px[i]);
        EXPECT_GE(brightest, 230);
    }
}

TEST(TonewarpCaptionPainter, PaintsNothingForALineItCannotLayOut) {
    pitchCocoaCaptions captions;
    const std::vector<uint8_t> before = greyImage();
    // The image has to stay identical, so the good characters ahead of a bad one must not be
    // painted either. The last string is an accented letter in valid UTF-8.
    for (const char* text : {"Semitones!", "3 : 25 ct", "\xc3\xa9"}) {
        std::vector<uint8_t> px = before;
        captions.paint(embeddedCaptionFont(), px, text, kLabelTop);
        EXPECT_EQ(px, before) << text;
    }
}

TEST(TonewarpCaptionPainter, ClipsAWideLineAtBothEndsOfItsBox) {
    pitchCocoaCaptions captions;
    const std::vector<uint8_t> before = greyImage();
    std::vector<uint8_t> px = before;
    // The line is wider than the box, so paint must reach its first and last columns and stop
    // there.
    captions.paint(embeddedCaptionFont(), px, "00000000000000000", kReadoutTop);
    const Changed c = changedBetween(before, px);
    EXPECT_EQ(c.left, kCaptionLeft);
    EXPECT_EQ(c.right, kCaptionLeft + kCaptionWidth - 1);
}

// Each sample gains 6/16 of the rise from its left neighbour and 11/16 of
// the rise from the one below, across block edges too.
TEST(TonewarpCaptionPainter, ResolveThickensTowardTheRightAndUpward) {
    struct Case {
        int sampleX, sampleY;
        std::vector<std::tuple<int, int, int>> coverage;  // column, row, k
    };
    const std::vector<Case> cases{
        {5, 5, {{1, 1, (255 + 96 + 175) / 16}}},
        {4, 4, {{1, 1, (255 + 96) / 16}, {1, 0, 175 / 16}}},
        {7, 0, {{1, 0, 255 / 16}, {2, 0, 96 / 16}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mask(size_t(kCaptionMaskWidth) * kCaptionMaskHeight, 0);
        mask[size_t(c.sampleY) * kCaptionMaskWidth + size_t(c.sampleX)] = 255;
        std::vector<uint8_t> px = greyImage();
        const std::vector<uint8_t> before = px;
        resolveCaptionMask(mask, px, kLabelTop);
        int changed = 0;
        for (auto [col, row, k] : c.coverage) {
            const size_t i = (size_t(kLabelTop + row) * pitchCocoaSize.Width + size_t(kCaptionLeft + col)) * 4;
            // Adding 127 before dividing by 255 rounds to the nearest value. With k = 32 the first
            // channel goes from 40 to (223 * 40 + 32 * 236 + 127) / 255 = 65.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(px[i + ch], ((255 - k) * before[i + ch] + k * kCaptionColour[ch] + 127) / 255)
                    << "sample " << c.sampleX << "," << c.sampleY << " pixel " << col << "," << row;
            ++changed;
        }
        // The total must equal the number of listed pixels, so no coverage may spill into a pixel
        // that is not listed.
        EXPECT_EQ(changedBetween(before, px).count, changed) << "sample " << c.sampleX << "," << c.sampleY;
    }

    // Full coverage is the caption colour itself; alpha stays.
    std::vector<uint8_t> full(size_t(kCaptionMaskWidth) * kCaptionMaskHeight, 255);
    std::vector<uint8_t> px = greyImage();
    resolveCaptionMask(full, px, kReadoutTop);
    const size_t i = (size_t(kReadoutTop + 23) * pitchCocoaSize.Width + 122) * 4;
    EXPECT_EQ(px[i], 236);
    EXPECT_EQ(px[i + 1], 235);
    EXPECT_EQ(px[i + 2], 230);
    EXPECT_EQ(px[i + 3], 200);
    EXPECT_EQ(changedBetween(greyImage(), px).count, kCaptionWidth * kCaptionHeight);
}

}  // namespace
