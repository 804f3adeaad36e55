#include "tessel/base/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tessel {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the
// bytes there are not a valid sequence (overlong, surrogate, past U+10FFFF).
size_t decodeRune(std::string_view s, size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return len;
}

struct Range {
    char32_t lo, hi;
};

// Code points that are not graphic: controls, format characters, separators
// other than the ASCII space, private use and non-characters.
constexpr Range kNonPrintable[] = {
    {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x0600, 0x0605},
    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x1680, 0x1680},
    {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},
    {0x2066, 0x206F}, {0x3000, 0x3000}, {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE007F},
    {0xF0000, 0x10FFFF},
};

bool isPrintable(char32_t cp) {
    for (const Range& r : kNonPrintable) {
        if (cp >= r.lo && cp <= r.hi) return false;
    }
    // Non-characters at the end of every plane.
    return (cp & 0xFFFE) != 0xFFFE;
}

// Numbers are written with to_chars only: it never looks at the process
// locale, which a host may have set to one with a decimal comma.

// value in base 16, lower or upper case, zero-padded to at least `digits`.
void appendHexDigits(std::string& out, uint32_t value, size_t digits, bool upper) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
    const auto len = static_cast<size_t>(res.ptr - buf);
    if (len < digits) out.append(digits - len, '0');
    for (const char* p = buf; p != res.ptr; ++p) {
        out += upper && *p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p;
    }
}

void appendHex(std::string& out, const char* prefix, uint32_t value, size_t digits) {
    out += prefix;
    appendHexDigits(out, value, digits, false);
}

}  // namespace

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = decodeRune(text, i, cp);
        if (len == 0) {
            appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (isPrintable(cp)) {
                    out.append(text.substr(i, len));
                } else if (cp < 0x20 || cp == 0x7F) {
                    appendHex(out, "\\x", cp, 2);
                } else if (cp < 0x10000) {
                    appendHex(out, "\\u", cp, 4);
                } else {
                    appendHex(out, "\\U", cp, 8);
                }
        }
        i += len;
    }
    out += '"';
    return out;
}

std::string FormatV(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e±X.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const size_t epos = sci.find('e');
    int exp = 0;
    const char* expText = sci.data() + epos + 1;
    if (*expText == '+') ++expText;
    std::from_chars(expText, sci.data() + sci.size(), exp);
    std::string mant = sci.substr(0, epos);
    const bool neg = !mant.empty() && mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    for (char c : mant) {
        if (c != '.') digits += c;
    }

    std::string out = neg ? "-" : "";
    if (exp < -4 || exp > 5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        // to_chars writes the exponent as printf does: sign, two digits or more.
        out += sci.substr(epos);
    } else if (exp < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits);
            out += '.';
            out += digits.substr(intDigits);
        }
    }
    return out;
}

std::string FormatG4(double value) {
    // to_chars with a precision is defined as printf's %.4g in the "C"
    // locale, whatever the process locale is.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 4);
    return std::string(buf, res.ptr);
}

std::string Hex08(int32_t code) {
    std::string out;
    appendHexDigits(out, static_cast<uint32_t>(code), 8, true);
    return out;
}

}  // namespace tessel
