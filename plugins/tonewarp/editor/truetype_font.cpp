/*
 * Reads the parts of a TrueType font that captions need: character map, advances, pair kerning and
 * outlines. Both public parsers end in parse, which locates the tables, checks their sizes and
 * picks one character map; the lookups then work from the stored table positions on the font's
 * bytes. GlyphIndex gives the glyph number that Advance, Kerning and Outline take. Outline calls
 * appendOutline, which calls itself for composite glyphs and shares one component counter through
 * all levels. Reads go through fontReader, whose failure flag is tested after groups of reads.
 */
#include "plugins/tonewarp/editor/truetype_font.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tessel/vst3/text.h"

namespace tonewarp {

namespace {

// Big-endian reads within one span; a read past its end yields 0 and marks
// the reader failed, so a parse checks once after a group of reads.
class fontReader {
public:
    explicit fontReader(std::span<const uint8_t> data) : data(data) {}

    uint8_t u8(size_t at) { return fits(at, 1) ? data[at] : 0; }
    uint16_t u16(size_t at) { return fits(at, 2) ? static_cast<uint16_t>(data[at] << 8 | data[at + 1]) : 0; }
    int16_t i16(size_t at) { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) {
        if (!fits(at, 4)) return 0;
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    }
    // The remaining size is compared with n, because at + n could wrap around. Failure sticks:
    // after one miss, later reads yield 0 too, even at valid positions.
    bool fits(size_t at, size_t n) {
        if (at > data.size() || n > data.size() - at) failed = true;
        return !failed;
    }
    bool ok() const { return !failed; }
    size_t size() const { return data.size(); }

private:
    std::span<const uint8_t> data;
    bool failed = false;
};

// The lower bound also rules out 0, by which glyphRasterizer would otherwise divide to get its
// scale.
constexpr int32_t kMinUnitsPerEm = 16;
constexpr int32_t kMaxUnitsPerEm = 16384;
// Composite glyphs nest at most this deep, which also ends reference cycles.
constexpr int kMaxComponentDepth = 8;
// Components of one outline, counted through all levels: nesting multiplies
// them, and blank leaves would never reach the point limit.
constexpr size_t kMaxComponents = 1024;
// A glyph with more points than TrueType can number is malformed.
constexpr size_t kMaxOutlinePoints = 65535;

tessel::Error malformed(std::string_view what) { return tessel::Errorf("truetype: {}", what); }

// Packs four characters as u32 reads them from the file, so tags compare as integers: "true"
// becomes 0x74727565.
uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
}

// The PostScript name from a name table, or empty: the first name ID 6
// record in an encoding this reader knows (UTF-16 or ASCII).
std::string readPostScriptName(std::span<const uint8_t> name) {
    fontReader r(name);
    const uint16_t count = r.u16(2);
    const size_t strings = r.u16(4);
    for (size_t i = 0; r.ok() && i < count; ++i) {
        // Records of 12 bytes follow a 6-byte header, so record 2 starts at byte 30.
        const size_t rec = 6 + 12 * i;
        const uint16_t platform = r.u16(rec), nameID = r.u16(rec + 6);
        // A record's offset counts from the string storage, whose own position in the table is
        // strings.
        const size_t length = r.u16(rec + 8), offset = strings + r.u16(rec + 10);
        if (!r.ok() || nameID != 6) continue;
        // A separate reader, so a string out of bounds costs just this record; a failure in r
        // would end the search.
        fontReader text(name);
        if (!text.fits(offset, length)) continue;
        if (platform == 0 || platform == 3) {
            // UTF-16 units take two bytes each, so an odd length cannot be such a string.
            if (length % 2 != 0) continue;
            std::u16string units;
            for (size_t k = 0; k < length; k += 2) units.push_back(static_cast<char16_t>(text.u16(offset + k)));
            return tessel::vst3::UTF16ToUTF8(units);
        }
        if (platform == 1) {
            std::string s;
            for (size_t k = 0; k < length; ++k) s.push_back(static_cast<char>(text.u8(offset + k)));
            bool ascii = true;
            for (char ch : s) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
            if (ascii) return s;
        }
    }
    return {};
}

}  // namespace

tessel::Result<TrueTypeFont> TrueTypeFont::Parse(std::vector<uint8_t> bytes) {
    TrueTypeFont font;
    font.owned = std::move(bytes);
    font.ownsBytes = true;
    return parse(std::move(font));
}

// The font keeps a span and no copy here, so the caller's bytes must outlive it.
tessel::Result<TrueTypeFont> TrueTypeFont::ParseUnowned(std::span<const uint8_t> bytes) {
    TrueTypeFont font;
    font.unowned = bytes;
    return parse(std::move(font));
}

tessel::Result<TrueTypeFont> TrueTypeFont::parse(TrueTypeFont font) {
    fontReader file(font.bytes());
    const uint32_t version = file.u32(0);
    const uint16_t numTables = file.u16(4);
    if (!file.ok()) return malformed("file too short");
    if (version != 0x00010000 && version != tag("true")) return malformed("not a TrueType font");
    // The directory has a 12-byte header and 16 bytes per table: ten tables need 172 bytes.
    if (!file.fits(12, size_t(numTables) * 16)) return malformed("table directory out of bounds");

    Table head, maxp, hhea, cmap, name;
    bool haveHead = false, haveMaxp = false, haveHhea = false, haveCmap = false, haveName = false;
    bool haveHmtx = false, haveLoca = false, haveGlyf = false, haveKern = false;
    for (size_t i = 0; i < numTables; ++i) {
        const size_t rec = 12 + 16 * i;
        const uint32_t t = file.u32(rec);
        const Table table{file.u32(rec + 8), file.u32(rec + 12)};
        fontReader check(font.bytes());
        // Applies to every listed table, also those this reader does not use, so one bad entry
        // rejects the font.
        if (!check.fits(table.offset, table.length)) return malformed("table out of bounds");
        // The first of each tag counts.
        auto take = [&](const char (&wanted)[5], Table& into, bool& have) {
            if (t == tag(wanted) && !have) into = table, have = true;
        };
        take("head", head, haveHead);
        take("maxp", maxp, haveMaxp);
        take("hhea", hhea, haveHhea);
        take("hmtx", font.hmtx, haveHmtx);
        take("cmap", cmap, haveCmap);
        take("loca", font.loca, haveLoca);
        take("glyf", font.glyf, haveGlyf);
        take("name", name, haveName);
        take("kern", font.kern, haveKern);
    }
    if (!(haveHead && haveMaxp && haveHhea && haveHmtx && haveCmap && haveLoca && haveGlyf))
        return malformed("a required table is missing");

    fontReader h(font.slice(head));
    font.unitsPerEm = h.u16(18);
    const int16_t locFormat = h.i16(50);
    if (!h.ok()) return malformed("head table too short");
    if (font.unitsPerEm < kMinUnitsPerEm || font.unitsPerEm > kMaxUnitsPerEm)
        return tessel::Errorf("truetype: units per em {} outside {}..{}", font.unitsPerEm, kMinUnitsPerEm,
                              kMaxUnitsPerEm);
    if (locFormat != 0 && locFormat != 1) return malformed("unknown glyph offset format");
    font.longOffsets = locFormat == 1;

    fontReader m(font.slice(maxp));
    font.numGlyphs = m.u16(4);
    fontReader hh(font.slice(hhea));
    font.ascent = hh.i16(4);
    font.numHMetrics = hh.u16(34);
    if (!m.ok() || !hh.ok()) return malformed("maxp or hhea table too short");
    // Advance relies on at least one metric, since it falls back to entry numHMetrics - 1.
    if (font.numGlyphs == 0 || font.numHMetrics == 0 || font.numHMetrics > font.numGlyphs)
        return malformed("glyph or metric count out of range");
    if (font.hmtx.length < size_t(font.numHMetrics) * 4) return malformed("hmtx table too short");
    // There is one offset more than there are glyphs, because a glyph ends where the next begins:
    // 100 glyphs with short offsets need 202 bytes.
    if (font.loca.length < (size_t(font.numGlyphs) + 1) * (font.longOffsets ? 4 : 2))
        return malformed("loca table too short");

    // The character map: full Unicode (format 12) before the BMP (format 4).
    fontReader c(font.slice(cmap));
    const uint16_t encodings = c.u16(2);
    int best = 0;
    for (size_t i = 0; c.ok() && i < encodings; ++i) {
        const size_t rec = 4 + 8 * i;
        const uint16_t platform = c.u16(rec), encoding = c.u16(rec + 2);
        const size_t offset = c.u32(rec + 4);
        const uint16_t format = c.u16(offset);
        if (!c.ok()) break;
        int rank = 0;
        if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) rank = 2;
        if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) rank = 1;
        // The strict comparison keeps the first map among equals and lets a format 12 map replace
        // a format 4 one found earlier.
        if (rank > best) {
            best = rank;
            font.charMapFormat = format;
            // The map is taken to run to the end of the cmap table rather than to the length the
            // subtable states. The successful read at offset shows that the subtraction cannot
            // wrap.
            font.charMap = Table{cmap.offset + offset, cmap.length - offset};
        }
    }
    if (!c.ok()) return malformed("cmap table out of bounds");
    if (best == 0) return malformed("no Unicode character map");
    fontReader sub(font.slice(font.charMap));
    if (font.charMapFormat == 4) {
        const size_t segX2 = sub.u16(6);
        // Four arrays of segX2 bytes follow the 14-byte header, with 2 bytes of padding after the
        // first. Three segments have segX2 = 6 and need 14 + 26 = 40 bytes. The glyph array behind
        // them is checked when it is read.
        if (!sub.ok() || segX2 == 0 || segX2 % 2 != 0 || !sub.fits(14, segX2 * 4 + 2))
            return malformed("cmap format 4 out of bounds");
    } else {
        const uint64_t groups = sub.u32(12);
        // Comparing with size / 12 first keeps the multiplication by 12 from overflowing where
        // size_t has 32 bits.
        if (!sub.ok() || groups > sub.size() / 12 || !sub.fits(16, size_t(groups) * 12))
            return malformed("cmap format 12 out of bounds");
    }

    if (haveName) font.postScriptName = readPostScriptName(font.slice(name));
    return font;
}

// Returns glyph 0 for a character the map does not cover; an error means that the map itself is
// damaged.
tessel::Result<uint16_t> TrueTypeFont::GlyphIndex(char32_t ch) const {
    fontReader r(slice(charMap));
    uint32_t glyph = 0;
    if (charMapFormat == 4) {
        if (ch > 0xFFFF) return uint16_t(0);
        const size_t segX2 = r.u16(6);
        for (size_t seg = 0; seg < segX2; seg += 2) {
            // Segments are ordered by end code, so the first whose end reaches ch is the sole
            // candidate; if its start lies beyond ch, the character is unmapped.
            if (ch > r.u16(14 + seg)) continue;
            const uint16_t start = r.u16(16 + segX2 + seg);
            if (ch < start) break;
            const uint16_t delta = r.u16(16 + 2 * segX2 + seg);
            const size_t rangeAt = 16 + 3 * segX2 + seg;
            const uint16_t range = r.u16(rangeAt);
            if (range == 0) {
                // The delta works modulo 65536, which lets it act as a negative number: 0x41 +
                // 0xFFE3 = 0x10024, masked to glyph 0x24.
                glyph = (ch + delta) & 0xFFFF;
            } else {
                // The range offset counts from its own position in the table. For start 0x20 and
                // ch 0x22 the glyph is read 4 bytes beyond rangeAt + range.
                glyph = r.u16(rangeAt + range + 2 * (ch - start));
                // An entry of 0 means no glyph and must stay 0, so the delta is not applied to it.
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            break;
        }
    } else {
        size_t lo = 0, hi = r.u32(12);
        // Binary search over lo..hi with hi excluded; it depends on the groups being sorted by
        // character code.
        while (r.ok() && lo < hi) {
            const size_t mid = lo + (hi - lo) / 2, at = 16 + 12 * mid;
            const uint32_t first = r.u32(at), last = r.u32(at + 4);
            if (ch < first) {
                hi = mid;
            } else if (ch > last) {
                lo = mid + 1;
            } else {
                // A group maps consecutive characters to consecutive glyphs: if 0x41 maps to glyph
                // 36, 0x43 maps to 38.
                glyph = r.u32(at + 8) + (ch - first);
                break;
            }
        }
    }
    if (!r.ok()) return malformed("character map out of bounds");
    if (glyph >= numGlyphs) return malformed("character map names a glyph the font lacks");
    return static_cast<uint16_t>(glyph);
}

tessel::Result<int32_t> TrueTypeFont::Advance(uint16_t glyph) const {
    if (glyph >= numGlyphs) return malformed("no such glyph");
    fontReader r(slice(hmtx));
    // Glyphs past the last metric share its advance. With 3 metrics, glyph 7 uses entry 2, at byte
    // 8.
    const size_t metric = glyph < numHMetrics ? glyph : numHMetrics - 1;
    return int32_t(r.u16(4 * metric));
}

tessel::Result<int32_t> TrueTypeFont::Kerning(uint16_t left, uint16_t right) const {
    // An empty table means that the font has no kerning, which is not an error.
    if (kern.length == 0) return 0;
    fontReader r(slice(kern));
    if (r.u16(0) != 0) return malformed("unknown kern table version");
    const uint16_t subtables = r.u16(2);
    size_t at = 4;
    // The first horizontal pair list applies; cross-stream and minimum
    // tables are not kerning in this sense.
    for (size_t i = 0; r.ok() && i < subtables; ++i) {
        const size_t length = r.u16(at + 2);
        const uint16_t coverage = r.u16(at + 4);
        // The high byte is the subtable format, and 0 is the sorted pair list. Of the low three
        // bits just the horizontal one may be set.
        if (r.ok() && (coverage >> 8) == 0 && (coverage & 0x07) == 0x01) {
            // The stated pair count is capped by the 6-byte pairs that fit behind the 14 header
            // bytes: with at = 4 in a 78-byte table, at most (78 - 18) / 6 = 10. The inner min
            // keeps the subtraction from wrapping.
            const size_t pairs = std::min<size_t>(r.u16(at + 6), (r.size() - std::min(r.size(), at + 14)) / 6);
            // Left and right form one number in the order the file stores them, so a single u32
            // read compares a pair: 5 and 9 give 0x00050009.
            const uint32_t key = uint32_t(left) << 16 | right;
            size_t lo = 0, hi = pairs;
            while (r.ok() && lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                const uint32_t k = r.u32(at + 14 + 6 * mid);
                if (k == key) return int32_t(r.i16(at + 18 + 6 * mid));
                if (k < key) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            // A pair missing from the first suitable list has no kerning; later subtables are not
            // consulted.
            break;
        }
        // A length shorter than the subtable's own header would leave at inside that header, or
        // not move it at all.
        if (length < 6) break;
        at += length;
    }
    if (!r.ok()) return malformed("kern table out of bounds");
    return 0;
}

tessel::Result<glyphOutline> TrueTypeFont::Outline(uint16_t glyph) const {
    glyphOutline out;
    size_t components = 0;
    tessel::Status st = appendOutline(glyph, 0, components, out);
    if (!st.ok()) return st.error();
    return out;
}

tessel::Status TrueTypeFont::appendOutline(uint16_t glyph, int depth, size_t& components, glyphOutline& out) const {
    if (glyph >= numGlyphs) return malformed("no such glyph");
    if (depth > kMaxComponentDepth) return malformed("composite glyphs nest too deep");
    fontReader offsets(slice(loca));
    // Short offsets are stored halved: an entry of 150 means byte 300.
    const size_t start = longOffsets ? offsets.u32(4 * size_t(glyph)) : 2 * size_t(offsets.u16(2 * size_t(glyph)));
    const size_t end =
        longOffsets ? offsets.u32(4 * size_t(glyph) + 4) : 2 * size_t(offsets.u16(2 * size_t(glyph) + 2));
    if (!offsets.ok() || start > end || end > glyf.length) return malformed("glyph offsets out of bounds");
    if (start == end) return tessel::OK();  // blank, like the space

    // The reader covers just this glyph's bytes, so a damaged glyph cannot take data from its
    // neighbour.
    fontReader g(slice(glyf).subspan(start, end - start));
    const int16_t contours = g.i16(0);
    if (!g.ok()) return malformed("glyph header out of bounds");

    // A negative contour count marks a composite glyph, handled further down.
    if (contours >= 0) {
        const size_t first = out.points.size();
        size_t count = 0;
        for (size_t i = 0; i < size_t(contours); ++i) {
            const size_t last = g.u16(10 + 2 * i);
            if (!g.ok()) return malformed("glyph header out of bounds");
            // count is one past the previous contour's last point, so a contour must add at least
            // one point: after an end of 3, the next must be 4 or more.
            if (i > 0 && last < count) return malformed("contour ends out of order");
            count = last + 1;
            out.contourEnds.push_back(first + last);
        }
        // Tested before the point arrays are sized by count.
        if (first + count > kMaxOutlinePoints) return malformed("glyph has too many points");
        const size_t instructions = g.u16(10 + 2 * size_t(contours));
        // Skips the hinting instructions, as outlines are used unhinted. One contour with 20
        // instruction bytes puts the flags at 12 + 2 + 20 = 34.
        size_t at = 12 + 2 * size_t(contours) + instructions;
        std::vector<uint8_t> flags;
        flags.reserve(count);
        while (g.ok() && flags.size() < count) {
            const uint8_t f = g.u8(at++);
            size_t repeat = 1;
            // The byte after such a flag counts the extra points that share it: 3 means four
            // points in all.
            if (f & 0x08) repeat += g.u8(at++);
            if (flags.size() + repeat > count) return malformed("glyph flags run past the points");
            flags.insert(flags.end(), repeat, f);
        }
        out.points.resize(first + count);
        for (size_t i = 0; i < count; ++i) out.points[first + i].onCurve = (flags[i] & 0x01) != 0;
        // Each coordinate is a delta: a byte whose sign is in the flags, none
        // (the same as before), or a signed word.
        auto readAxis = [&](uint8_t byteDelta, uint8_t positiveOrSame, int32_t outlinePoint::*axis) {
            int32_t v = 0;
            for (size_t i = 0; g.ok() && i < count; ++i) {
                const uint8_t f = flags[i];
                if (f & byteDelta) {
                    const int32_t d = g.u8(at++);
                    // Here the second bit gives the sign: a byte of 5 moves by +5 when it is set
                    // and by -5 when not. Without a byte delta the same bit means no move and no
                    // data.
                    v += (f & positiveOrSame) ? d : -d;
                } else if (!(f & positiveOrSame)) {
                    v += g.i16(at);
                    at += 2;
                }
                out.points[first + i].*axis = v;
            }
        };
        // The file stores all x deltas before the y deltas, and at carries on from one pass to the
        // next, so the two calls must keep this order.
        readAxis(0x02, 0x10, &outlinePoint::x);
        readAxis(0x04, 0x20, &outlinePoint::y);
        if (!g.ok()) return malformed("glyph data out of bounds");
        return tessel::OK();
    }

    // Composite: components placed by offsets, optionally scaled.
    constexpr uint16_t kWords = 0x0001, kXYValues = 0x0002, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040,
                       kTwoByTwo = 0x0080;
    size_t at = 10;
    uint16_t flags = 0;
    do {
        // Counted before the component is decoded, so blank components and those in deeper levels
        // use up the limit too.
        if (++components > kMaxComponents) return malformed("composite glyph has too many components");
        flags = g.u16(at);
        const uint16_t component = g.u16(at + 2);
        at += 4;
        int32_t dx = 0, dy = 0;
        if (flags & kWords) {
            dx = g.i16(at), dy = g.i16(at + 2);
            at += 4;
        } else {
            // The cast through int8_t restores the sign: byte 0xFE is an offset of -2.
            dx = static_cast<int8_t>(g.u8(at)), dy = static_cast<int8_t>(g.u8(at + 1));
            at += 2;
        }
        double a = 1, b = 0, c = 0, d = 1;
        // Fixed point with 14 fraction bits: 0x2000 is 8192 / 16384 = 0.5, and values run from -2
        // to just below 2.
        auto f2dot14 = [&](size_t off) { return g.i16(off) / 16384.0; };
        if (flags & kScale) {
            a = d = f2dot14(at);
            at += 2;
        } else if (flags & kXYScale) {
            a = f2dot14(at), d = f2dot14(at + 2);
            at += 4;
        } else if (flags & kTwoByTwo) {
            a = f2dot14(at), b = f2dot14(at + 2), c = f2dot14(at + 4), d = f2dot14(at + 6);
            at += 8;
        }
        if (!g.ok()) return malformed("composite glyph out of bounds");
        // Components placed by matching points are not used by caption fonts.
        if (!(flags & kXYValues)) return malformed("composite glyph places a component by its points");

        // The component goes into an outline of its own, so this level's transform touches its
        // points alone and nested transforms apply from the inside out.
        glyphOutline part;
        tessel::Status st = appendOutline(component, depth + 1, components, part);
        if (!st.ok()) return st;
        if (out.points.size() + part.points.size() > kMaxOutlinePoints) return malformed("glyph has too many points");
        const size_t first = out.points.size();
        for (const outlinePoint& p : part.points) {
            // The offset is added after scaling and is not scaled itself: with a = 0.5, c = 0 and
            // dx = 10, x = 101 becomes 51 + 10 = 61.
            const auto x = static_cast<int32_t>(std::lround(a * p.x + c * p.y)) + dx;
            const auto y = static_cast<int32_t>(std::lround(b * p.x + d * p.y)) + dy;
            out.points.push_back({x, y, p.onCurve});
        }
        // Ends are relative to the component, so they shift by the points already present: with 10
        // points before it, end 4 becomes 14.
        for (size_t e : part.contourEnds) out.contourEnds.push_back(first + e);
    } while (flags & kMore);
    return tessel::OK();
}

}  // namespace tonewarp
