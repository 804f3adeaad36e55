/*
 * Splits a TrueType file into a map from tag to table bytes, lets tables be replaced, and writes
 * the map out as a file again. The usual path is captionTables(), then a change such as
 * replaceGlyph() or a new name table, then buildFont(). Numbers are big-endian throughout, as the
 * format demands. Checksums and search fields are written as zero, so the output suits a reader
 * that ignores them.
 */
#include "font_builder.h"

#include <algorithm>

#include "plugins/tonewarp/editor/embedded_assets.h"

namespace tonewarp::testing {

namespace {

uint32_t getU32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void appendU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void appendU32(std::vector<uint8_t>& b, uint32_t v) {
    appendU16(b, uint16_t(v >> 16));
    appendU16(b, uint16_t(v));
}

}  // namespace

void putU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
}

uint16_t getU16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// The directory starts at byte 12 with 16 bytes per table. Its offsets and lengths are used as
// they stand, so the input must be a complete font file.
FontTables tablesOf(std::span<const uint8_t> font) {
    FontTables tables;
    const uint16_t n = getU16(font, 4);
    for (size_t i = 0; i < n; ++i) {
        const size_t rec = 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(&font[rec]), 4);
        const uint32_t offset = getU32(font, rec + 8), length = getU32(font, rec + 12);
        tables[tag].assign(font.begin() + offset, font.begin() + offset + length);
    }
    return tables;
}

// Writes the directory in one pass and the data in a second. Both walk the map in tag order and
// round up to 4 bytes alike, which keeps the offsets true: with two tables the data starts at 12 +
// 32 = 44, and a first table of 5 bytes puts the second at 52.
std::vector<uint8_t> buildFont(const FontTables& tables) {
    std::vector<uint8_t> out;
    appendU32(out, 0x00010000);
    appendU16(out, uint16_t(tables.size()));
    appendU16(out, 0), appendU16(out, 0), appendU16(out, 0);  // search fields, unused by the reader
    size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        out.insert(out.end(), tag.begin(), tag.end());
        appendU32(out, 0);  // checksum, unused by the reader
        appendU32(out, uint32_t(offset));
        appendU32(out, uint32_t(data.size()));
        offset += (data.size() + 3) & ~size_t(3);
    }
    for (const auto& [tag, data] : tables) {
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    return out;
}

FontTables captionTables() { return tablesOf(embeddedCaptionFontFile()); }

std::vector<uint8_t> postScriptNameTable(const std::string& name) {
    std::vector<uint8_t> t;
    appendU16(t, 0);   // format
    appendU16(t, 1);   // count
    appendU16(t, 18);  // string storage after the one record
    // The length is in bytes of UTF-16, two per character: "Verdana-Bold" gives 24.
    for (uint16_t v : std::initializer_list<uint16_t>{3, 1, 0x409, 6, uint16_t(name.size() * 2), 0}) appendU16(t, v);
    for (char c : name) appendU16(t, uint16_t(uint8_t(c)));
    return t;
}

std::vector<uint8_t> kernTable(std::vector<std::tuple<uint16_t, uint16_t, int16_t>> pairs) {
    // The format wants pairs ordered by left, then right glyph, so that readers can search by
    // halving.
    std::sort(pairs.begin(), pairs.end());
    std::vector<uint8_t> t;
    appendU16(t, 0), appendU16(t, 1);  // version, one subtable
    // The subtable length covers its 14 header bytes and 6 per pair, so one pair gives 20.
    appendU16(t, 0), appendU16(t, uint16_t(14 + 6 * pairs.size())), appendU16(t, 0x0001);
    appendU16(t, uint16_t(pairs.size())), appendU16(t, 0), appendU16(t, 0), appendU16(t, 0);
    for (auto [l, r, v] : pairs) appendU16(t, l), appendU16(t, r), appendU16(t, uint16_t(v));
    return t;
}

// Copies the glyphs in order, swapping in the new data at the given index; an index past the last
// glyph changes nothing but the layout.
void replaceGlyph(FontTables& tables, uint16_t glyph, const std::vector<uint8_t>& data) {
    const auto& head = tables.at("head");
    const bool longOffsets = getU16(head, 50) == 1;
    const std::vector<uint8_t>& loca = tables.at("loca");
    const std::vector<uint8_t>& glyf = tables.at("glyf");
    // loca has one entry more than there are glyphs, marking the end of the last one.
    const size_t count = loca.size() / (longOffsets ? 4 : 2) - 1;
    // Short entries store half the byte offset.
    auto offset = [&](size_t i) { return longOffsets ? size_t(getU32(loca, 4 * i)) : size_t(getU16(loca, 2 * i)) * 2; };
    std::vector<uint8_t> newGlyf, newLoca;
    for (size_t i = 0; i < count; ++i) {
        appendU32(newLoca, uint32_t(newGlyf.size()));
        if (i == glyph) {
            newGlyf.insert(newGlyf.end(), data.begin(), data.end());
        } else {
            newGlyf.insert(newGlyf.end(), glyf.begin() + offset(i), glyf.begin() + offset(i + 1));
        }
        newGlyf.resize((newGlyf.size() + 3) & ~size_t(3), 0);
    }
    appendU32(newLoca, uint32_t(newGlyf.size()));
    // Assigned after the loop, since glyf and loca refer to these same tables.
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    putU16(tables["head"], 50, 1);
}

std::vector<uint8_t> compositeGlyph(uint16_t component, int16_t dx, int16_t dy) {
    std::vector<uint8_t> g;
    appendU16(g, 0xFFFF);  // numberOfContours -1
    for (int i = 0; i < 4; ++i) appendU16(g, 0);  // bounding box, unused by the reader
    appendU16(g, 0x0001 | 0x0002);  // word arguments, x/y offsets
    appendU16(g, component);
    // The casts keep the two's complement bits: -2 is written as 0xFFFE.
    appendU16(g, uint16_t(dx)), appendU16(g, uint16_t(dy));
    return g;
}

std::vector<uint8_t> verdanaLookalike() {
    FontTables t = captionTables();
    t["name"] = postScriptNameTable("Verdana-Bold");
    return buildFont(t);
}

}  // namespace tonewarp::testing
