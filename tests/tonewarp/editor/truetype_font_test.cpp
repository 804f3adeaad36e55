/*
 * Tests the font reader on the embedded caption font and on fonts rebuilt from its tables with one
 * thing changed. Parsing, glyph lookup, advances, kerning and outlines are first checked on good
 * data, then on fonts that must be refused. The last test feeds cut and randomly damaged copies
 * through all of these and the rasteriser, where an error is as good an answer as a result.
 */
#include "plugins/tonewarp/editor/truetype_font.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "font_builder.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/caption_painter.h"
#include "plugins/tonewarp/editor/embedded_assets.h"
#include "plugins/tonewarp/editor/glyph_rasterizer.h"

namespace {

using tonewarp::TrueTypeFont;
using namespace tonewarp::testing;

constexpr char32_t kCaptionCharacters[] = U"0123456789 :-Semitones";

// Uses EXPECT because an ASSERT needs a void function. On failure it returns 0, the missing glyph,
// so the caller can go on.
uint16_t glyphOf(const TrueTypeFont& font, char32_t c) {
    auto g = font.GlyphIndex(c);
    EXPECT_TRUE(g.ok()) << g.error().message();
    return g.ok() ? *g : 0;
}

TEST(TonewarpTrueTypeFont, ReadsTheEmbeddedCaptionFont) {
    const TrueTypeFont& font = tonewarp::embeddedCaptionFont();
    EXPECT_EQ(font.UnitsPerEm(), 2048);
    EXPECT_EQ(font.Ascent(), 1901);
    EXPECT_EQ(font.PostScriptName(), "DejaVuSans-Bold");
    for (char32_t c : std::u32string_view(kCaptionCharacters)) {
        const uint16_t g = glyphOf(font, c);
        EXPECT_NE(g, 0) << "U+" << std::hex << uint32_t(c);
        auto advance = font.Advance(g);
        ASSERT_TRUE(advance.ok());
        EXPECT_GT(*advance, 0);
    }
    // A character the font lacks is not an error: the lookup succeeds with glyph 0.
    EXPECT_EQ(glyphOf(font, U'X'), 0);
    EXPECT_EQ(glyphOf(font, U'\U0001F600'), 0);

    // Tabular digits; the one kerning pair the subset keeps.
    EXPECT_EQ(*font.Advance(glyphOf(font, U'0')), *font.Advance(glyphOf(font, U'8')));
    EXPECT_EQ(*font.Kerning(glyphOf(font, U'S'), glyphOf(font, U'S')), -92);
    EXPECT_EQ(*font.Kerning(glyphOf(font, U'S'), glyphOf(font, U'e')), 0);

    auto o = font.Outline(glyphOf(font, U'o'));
    ASSERT_TRUE(o.ok());
    // The letter has an outer and an inner contour. Each entry is the index of a contour's last
    // point, so the final one plus 1 is the number of points.
    EXPECT_EQ(o->contourEnds.size(), 2u);
    EXPECT_EQ(o->contourEnds.back() + 1, o->points.size());
    auto space = font.Outline(glyphOf(font, U' '));
    ASSERT_TRUE(space.ok());
    // A blank glyph is a valid, empty outline, not a failure.
    EXPECT_TRUE(space->points.empty());
}

TEST(TonewarpTrueTypeFont, ChecksUnitsPerEm) {
    struct Case {
        uint16_t unitsPerEm;
        bool accepted;
    };
    // Both ends of the accepted range, 16 to 16384, are tried with their nearest neighbours
    // outside it.
    for (Case c : {Case{0, false}, Case{15, false}, Case{16, true}, Case{16384, true}, Case{16385, false}}) {
        FontTables t = captionTables();
        // unitsPerEm is the 16-bit field at byte 18 of the head table. It is changed before
        // buildFont, which assembles a whole file around it.
        putU16(t["head"], 18, c.unitsPerEm);
        auto font = TrueTypeFont::Parse(buildFont(t));
        EXPECT_EQ(font.ok(), c.accepted) << c.unitsPerEm;
        if (!font.ok()) {
            EXPECT_NE(font.error().message().find("units per em"), std::string::npos);
        }
    }
}

TEST(TonewarpTrueTypeFont, RefusesWhatItCannotRead) {
    const std::vector<uint8_t> good = buildFont(captionTables());
    std::vector<uint8_t> cff = good;
    // Only the four-byte tag changes, to the one for CFF outlines, so the refusal can only come
    // from the tag.
    cff[0] = 'O', cff[1] = 'T', cff[2] = 'T', cff[3] = 'O';
    FontTables noGlyf = captionTables();
    noGlyf.erase("glyf");
    std::vector<uint8_t> farTable = good;  // the first table's offset past the end
    // Table records follow the 12-byte file header, with the offset at byte 8 of a record. Setting
    // its top byte to 0x7F puts the table about 2 GB into the file.
    farTable[12 + 8] = 0x7F;

    // The 11-byte copy is one byte short of a full file header.
    for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>(good.begin(), good.begin() + 11), cff,
                              buildFont(noGlyf), farTable})
        EXPECT_FALSE(TrueTypeFont::Parse(bytes).ok());
    EXPECT_TRUE(TrueTypeFont::Parse(good).ok());
}

TEST(TonewarpTrueTypeFont, ResolvesCompositeGlyphs) {
    const TrueTypeFont& embedded = tonewarp::embeddedCaptionFont();
    const uint16_t o = glyphOf(embedded, U'o'), i = glyphOf(embedded, U'i');
    FontTables t = captionTables();
    // Glyph i becomes a reference to o moved by 100 and -50 font units, so each point must differ
    // by exactly that and the contours must stay the same.
    replaceGlyph(t, i, compositeGlyph(o, 100, -50));
    auto font = TrueTypeFont::Parse(buildFont(t));
    ASSERT_TRUE(font.ok()) << font.error().message();
    auto plain = font->Outline(o), placed = font->Outline(i);
    ASSERT_TRUE(plain.ok() && placed.ok());
    ASSERT_EQ(placed->points.size(), plain->points.size());
    EXPECT_EQ(placed->contourEnds, plain->contourEnds);
    for (size_t k = 0; k < plain->points.size(); ++k) {
        EXPECT_EQ(placed->points[k].x, plain->points[k].x + 100);
        EXPECT_EQ(placed->points[k].y, plain->points[k].y - 50);
        EXPECT_EQ(placed->points[k].onCurve, plain->points[k].onCurve);
    }

    // A glyph made of itself ends, as an error.
    replaceGlyph(t, i, compositeGlyph(i, 0, 0));
    auto cyclic = TrueTypeFont::Parse(buildFont(t));
    // Parsing does not follow components, so the cycle shows up only when the outline is asked
    // for.
    ASSERT_TRUE(cyclic.ok());
    EXPECT_FALSE(cyclic->Outline(i).ok());
}

TEST(TonewarpTrueTypeFont, ReadsPairKerning) {
    const TrueTypeFont& embedded = tonewarp::embeddedCaptionFont();
    const uint16_t one = glyphOf(embedded, U'1'), two = glyphOf(embedded, U'2');
    FontTables t = captionTables();
    // The order of a pair matters: one-two and two-one have different values, and a glyph may pair
    // with itself.
    t["kern"] = kernTable({{one, two, -300}, {two, one, 45}, {one, one, 7}});
    auto font = TrueTypeFont::Parse(buildFont(t));
    ASSERT_TRUE(font.ok());
    EXPECT_EQ(*font->Kerning(one, two), -300);
    EXPECT_EQ(*font->Kerning(two, one), 45);
    EXPECT_EQ(*font->Kerning(one, one), 7);
    EXPECT_EQ(*font->Kerning(two, two), 0);

    t.erase("kern");
    auto without = TrueTypeFont::Parse(buildFont(t));
    ASSERT_TRUE(without.ok());
    // A font without the table answers 0, as for an unlisted pair, so callers need no special
    // case.
    EXPECT_EQ(*without->Kerning(one, two), 0);
}

// Every read stays inside the file whatever its bytes say: cut and damaged
// copies of a real font go through parsing, lookups, outlines and the
// rasteriser (the sanitizer builds catch any stray read).
void exercise(const std::vector<uint8_t>& bytes) {
    auto font = TrueTypeFont::Parse(bytes);
    // Refusing a damaged file is a good outcome; only a file that still parses goes further.
    if (!font.ok()) return;
    (void)font->Kerning(1, 2);
    std::vector<uint8_t> mask(size_t(tonewarp::kCaptionMaskWidth) * tonewarp::kCaptionMaskHeight);
    tonewarp::glyphRasterizer face(*font, tonewarp::kCaptionPixelsPerEm);
    for (char32_t c : std::u32string_view(kCaptionCharacters)) {
        auto g = font->GlyphIndex(c);
        // One failed lookup skips that character but still tries the others.
        if (!g.ok()) continue;
        (void)font->Advance(*g);
        (void)font->Outline(*g);
        face.drawOver(c, 64 * 40, 64 * 70, mask, tonewarp::kCaptionMaskWidth, tonewarp::kCaptionMaskHeight);
    }
}

TEST(TonewarpTrueTypeFont, SurvivesTruncatedAndDamagedFiles) {
    const std::span<const uint8_t> good = tonewarp::embeddedCaptionFontFile();
    // Cuts at 0, 7, 14 and so on. Each copy is a vector of exactly that length, so a read past the
    // cut leaves the allocation and a sanitizer can see it.
    for (size_t n = 0; n < good.size(); n += 7) exercise(std::vector<uint8_t>(good.begin(), good.begin() + n));

    // The fixed seed makes a failing round repeat on the next run with the same standard library.
    std::mt19937 rng(12);
    std::uniform_int_distribution<size_t> where(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), howMany(1, 8);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes(good.begin(), good.end());
        // Positions may repeat and a byte may get its old value, so a round changes at most 8
        // bytes and sometimes fewer.
        for (int k = howMany(rng); k > 0; --k) bytes[where(rng)] = static_cast<uint8_t>(byte(rng));
        exercise(bytes);
    }
}

}  // namespace
