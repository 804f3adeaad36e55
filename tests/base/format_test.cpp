/*
 * Table-driven checks of the text helpers: quoting with escapes, shortest number text, four-digit
 * number text and fixed-width hex.
 */
#include "tessel/base/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessel {
namespace {

TEST(BaseFormat, QuoteEscapesLikeGo) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"abc", "\"abc\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\x01\\x1f\\x7f\""},
        {std::string("\0", 1), "\"\\x00\""},
        {"\xff", "\"\\xff\""},
        {"\xc3", "\"\\xc3\""},                   // truncated sequence
        {"\xc0\xaf", "\"\\xc0\\xaf\""},          // overlong
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // surrogate
        {"\xc3\xa9", "\"\xc3\xa9\""},             // é stays
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji stays
        {"\xe2\x80\xa8", "\"\\u2028\""},
        {"\xc2\xa0", "\"\\u00a0\""},
        {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.want;
}

// In these cases 100000 stays plain and 1e6 switches to an exponent, as does a value below 0.0001.
TEST(BaseFormat, FormatVShortestWithGoExponentRule) {
    struct Case {
        double in;
        const char* want;
    } cases[] = {
        {7999, "7999"},
        {44100.5, "44100.5"},
        {100000, "100000"},
        {1e6, "1e+06"},
        {1234567, "1.234567e+06"},
        {0.0001, "0.0001"},
        {1.2345e-5, "1.2345e-05"},
        {13.0 / 24.0, "0.5416666666666666"},
        {0, "0"},
        {-2.5, "-2.5"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatV(c.in), c.want) << c.want;
}

TEST(BaseFormat, G4AndHex) {
    EXPECT_EQ(FormatG4(1), "1");
    EXPECT_EQ(FormatG4(0.5), "0.5");
    // Four significant digits round this to 12.00, and the trailing zeros are dropped.
    EXPECT_EQ(FormatG4(-11.99999), "-12");
    EXPECT_EQ(FormatG4(0.00001), "1e-05");
    // A negative value prints as its 32-bit two's complement pattern.
    EXPECT_EQ(Hex08(-1), "FFFFFFFF");
    EXPECT_EQ(Hex08(2), "00000002");
}

}  // namespace
}  // namespace tessel
