/*
 * Pins down, mostly through tables of cases, how text goes into fixed-size char fields and
 * 128-unit UTF-16 fields and how the latter are read back. The write tests fill the field with a
 * marker first, so that what the copy touched, and what it left alone, shows up in the comparison.
 * Char fields must be zeroed to their end, while 128-unit fields only get a terminator. A cut must
 * fall between characters in both kinds.
 */
#include "tessel/vst3/text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tessel::vst3 {
namespace {

struct CharCase {
    const char* name;
    std::string text;
    // Size of the destination in bytes, terminating zero included, so it must be larger than
    // want.size().
    size_t field;
    std::string want;  // bytes before the zero fill
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(Vst3Text, CharFieldCutsWithoutSplittingACharacter) {
    const std::string e2 = "\xC3\xA9";              // é, two bytes
    const std::string euro = "\xE2\x82\xAC";        // €, three bytes
    const std::string smile = "\xF0\x9F\x98\x80";   // four bytes
    // Text may fill offsets 0 to 62 of a 64-byte field. After 62 bytes of n, é would take offsets
    // 62 and 63, so its first byte has to go too and 62 bytes remain.
    const CharCase cases[] = {
        {"short text is copied whole", "Tessel", 64, "Tessel"},
        {"exactly N-1 bytes fit", repeat('a', 63), 64, repeat('a', 63)},
        {"70-character vendor keeps 63 bytes", repeat('v', 70), 64, repeat('v', 63)},
        {"two-byte char on bytes 62-63 is dropped", repeat('n', 62) + e2, 64, repeat('n', 62)},
        {"two-byte char on bytes 61-62 fits", repeat('n', 61) + e2 + "x", 64, repeat('n', 61) + e2},
        {"three-byte char across the cut", repeat('n', 61) + euro, 64, repeat('n', 61)},
        {"four-byte char across the cut", repeat('n', 60) + smile, 64, repeat('n', 60)},
        {"only continuation bytes before the cut", "\xC3\xA9\xC3\xA9", 2, ""},
        {"empty text", "", 32, ""},
        {"one-byte field holds only the zero", "abc", 1, ""},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The nonzero marker exposes bytes the copy failed to clear: "Tessel" in 64 bytes must
        // turn the other 58 into zeros.
        std::string field(c.field, '\x7F');
        CopyToCharField(c.text, field.data(), field.size());
        // The subtraction is unsigned and would wrap if a case expected more text than its field
        // holds.
        std::string want = c.want + std::string(c.field - c.want.size(), '\0');
        EXPECT_EQ(field, want);
    }
}

TEST(Vst3Text, CharFieldArrayOverloadUsesTheWholeArray) {
    char field[8];
    std::memset(field, 'x', sizeof field);
    CopyToCharField("abcdefghij", field);
    // The explicit length keeps the final zero in both strings, so the terminator is compared as
    // well.
    EXPECT_EQ(std::string(field, 8), std::string("abcdefg\0", 8));
    // A view without data zero-fills the field.
    CopyToCharField(std::string_view(), field);
    EXPECT_EQ(std::string(field, 8), std::string(8, '\0'));
}

struct U16Case {
    const char* name;
    std::string text;
    std::u16string want;  // units before the zero unit
};

TEST(Vst3Text, String128KeepsAtMost127UnitsWithoutSplittingAPair) {
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
    const std::u16string pair = u"\xD83D\xDE00";
    // Some literals are split, as in "a\x80" "b", because a hex escape swallows every hex digit
    // that follows, b included.
    const U16Case cases[] = {
        {"ascii", "Semi Tones", u"Semi Tones"},
        {"127 units fit", repeat('a', 127), std::u16string(127, u'a')},
        {"128 units cut to 127", repeat('a', 128), std::u16string(127, u'a')},
        {"pair on units 126-127 dropped", repeat('a', 126) + smile, std::u16string(126, u'a')},
        {"pair on units 125-126 kept", repeat('a', 125) + smile + "b", std::u16string(125, u'a') + pair},
        {"non-BMP text short", smile, pair},
        {"two-byte UTF-8 is one unit", "\xC3\xA9", u"\u00E9"},
        {"stray continuation byte", "a\x80" "b", u"a\uFFFD" u"b"},
        {"truncated sequence, one U+FFFD per byte", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"encoded surrogate is invalid", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong form is invalid", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"above U+10FFFF is invalid", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"empty", "", u""},
    };
    for (const U16Case& c : cases) {
        SCOPED_TRACE(c.name);
        String128 field;
        for (char16& u : field) u = u'#';
        CopyToString128(c.text, field);
        // Stops before the lines below could index past unit 127.
        ASSERT_LE(c.want.size(), 127u);
        EXPECT_EQ(std::u16string(field, c.want.size()), c.want);
        EXPECT_EQ(field[c.want.size()], 0);
        // Units after the terminator are left as they were.
        for (size_t i = c.want.size() + 1; i < 128; ++i) ASSERT_EQ(field[i], u'#') << i;
    }
}

TEST(Vst3Text, String128RoundTrip) {
    // Only valid UTF-8 of at most 127 units can survive the round trip; anything else would come
    // back replaced or cut.
    const std::string texts[] = {"Semi Tones", "Transposé ±12", "\xF0\x9F\x98\x80 up", "", repeat('z', 127)};
    for (const std::string& t : texts) {
        String128 field{};
        CopyToString128(t, field);
        EXPECT_EQ(FromString128(field), t);
    }
}

struct ReadBackCase {
    const char* name;
    // A text with a zero inside needs an explicit length, or the literal would end there.
    std::u16string units;  // the whole field content given
    std::string want;
};

TEST(Vst3Text, ReadingAFieldBack) {
    const ReadBackCase cases[] = {
        {"stops at the first zero", std::u16string(u"ab\0cd", 5), "ab"},
        {"lone high surrogate", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},
        {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
        {"high surrogate at the end of the text", u"x\xD83D", "x\xEF\xBF\xBD"},
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed first, so shorter units are terminated without spelling it out. The copy below
        // checks no bounds: units must not exceed 128.
        String128 field{};
        std::copy(c.units.begin(), c.units.end(), field);
        EXPECT_EQ(FromString128(field), c.want);
    }
}

// A field without any zero unit is read to its end and never past it.
TEST(Vst3Text, UnterminatedFieldIsReadToItsEnd) {
    // Two units longer than a field: the '!' at 128 would appear in the result if the read went
    // too far, and the zero at 129 would stop such a read inside the array.
    char16 storage[130];
    for (char16& u : storage) u = u'q';
    storage[128] = u'!';
    storage[129] = 0;
    EXPECT_EQ(FromString128(storage), repeat('q', 128));
}

}  // namespace
}  // namespace tessel::vst3
