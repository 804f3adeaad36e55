/*
 * Converts text between UTF-8 and UTF-16 and fits it into fixed-size host fields. The 16-bit paths
 * go through two whole-string converters: one steps through its input by the width the decoder
 * reports, the other joins surrogate pairs and re-encodes them. Malformed input becomes U+FFFD
 * instead of being reported, so no function here has a failure result. The field writers leave a
 * null or zero-length field alone.
 */
#include "tessel/vst3/text.h"

#include <cstring>

namespace tessel::vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character at text[i]; a byte that does not start a valid,
// shortest-form, non-surrogate sequence decodes as U+FFFD of width 1.
char32_t decodeUTF8(std::string_view text, size_t i, size_t& width) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = at(0);
    width = 1;
    if (c < 0x80) return c;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // E0 followed by 80..9F would spell a value below 0x800, which two bytes already cover.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    // Must come before at(1): a sequence cut off by the end of the text would otherwise read past
    // the view.
    if (i + len > text.size()) return kReplacement;
    if (at(1) < lo || at(1) > hi) return kReplacement;
    for (size_t k = 2; k < len; ++k) {
        if (!isContinuation(at(k))) return kReplacement;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For C3 A9 that leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    char32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (at(k) & 0x3F);
    width = len;
    return cp;
}

void appendUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void CopyToCharField(std::string_view text, char8* field, size_t n) {
    if (field == nullptr || n == 0) return;
    size_t cut = text.size();
    // text[cut] is the first byte dropped. While it is a continuation byte its character would be
    // split, so the cut moves back: C3 A9 into a field of 2 starts at cut 1 and ends at 0.
    if (cut > n - 1) {
        cut = n - 1;
        while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    }
    if (cut > 0) std::memcpy(field, text.data(), cut);
    std::memset(field + cut, 0, n - cut);
}

std::u16string UTF8ToUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t width = 1;
        const char32_t cp = decodeUTF8(text, i, width);
        i += width;
        if (cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which splits into D83D and DE00.
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string UTF16ToUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUTF8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUTF8(out, kReplacement);
        } else {
            appendUTF8(out, u);
        }
    }
    return out;
}

void CopyToUTF16Field(std::string_view text, char16* field, size_t n) {
    if (field == nullptr || n == 0) return;
    const std::u16string units = UTF8ToUTF16(text);
    size_t keep = units.size();
    // keep == n must be cut as well, since the zero unit needs a place.
    if (keep >= n) {
        keep = n - 1;
        // A high surrogate in the last kept place has just lost its low half.
        if (keep > 0 && isHighSurrogate(units[keep - 1])) --keep;
    }
    std::memcpy(field, units.data(), keep * sizeof(char16));
    field[keep] = 0;
}

std::string FromUTF16Field(const char16* field, size_t n) {
    if (field == nullptr) return {};
    size_t len = 0;
    while (len < n && field[len] != 0) ++len;
    return UTF16ToUTF8(std::u16string_view(field, len));
}

}  // namespace tessel::vst3
