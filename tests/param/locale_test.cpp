// A parameter's display text, the reading of that text and the messages
// with numbers in them are the same under a comma locale as under "C", so a
// host that set the user's locale still gets "1.5" and can read it back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tessel/base/format.h"
#include "tessel/param/builder.h"
#include "tessel/param/parameter.h"
#include "tests/support/comma_locale.h"

namespace tessel::param {
namespace {

std::vector<std::shared_ptr<Parameter>> parameters() {
    return {
        Builder(0, "Semi Tones").Range(-12, 12).MustBuild(),
        // The shape of a product's own display text: four significant digits.
        Builder(1, "Shift")
            .Range(-12, 12)
            .Conversions([](double plain) { return FormatG4(plain); }, ParseFunc{})
            .MustBuild(),
        Builder(2, "Steps").Range(0, 4).Steps(4).MustBuild(),
    };
}

// Display texts, what reading each back gives, and the parser's and
// builder's messages.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& p : parameters()) {
        for (double v : {0.0, 0.5, 13.5 / 24, 0.123456, 1.0}) {
            const std::string shown = p->FormatValue(v);
            const Result<double> back = p->ParseValue(shown);
            out.push_back(shown + " -> " + (back.ok() ? FormatV(back.value()) : back.error().message()));
        }
    }
    for (const char* text : {"1.5", "1,5", "-2.5e-1"}) {
        const Result<double> r = ParseNumber(text);
        out.push_back(r.ok() ? FormatV(r.value()) : r.error().message());
    }
    out.push_back(Builder(3, "Gain").Range(2, 1.5).TryBuild().err.message());
    out.push_back(Builder(4, "Mode").Range(0, 2.5).Steps(2).TryBuild().err.message());
    return out;
}

TEST(ParamLocale, TextAndMessagesAreTheSameUnderACommaLocale) {
    const std::vector<std::string> underC = texts();
    // The shifted display of 1.5 semitones reads back as itself.
    EXPECT_EQ(underC[7], "1.5 -> 0.5625");
    EXPECT_EQ(underC[15], "1.5");
    EXPECT_EQ(underC[16], "parsing \"1,5\": invalid number");

    testhost::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << testhost::kNoCommaLocale;
    ASSERT_EQ(testhost::CommaLocale::printfOneAndAHalf(), "1,5") << comma.name();
    EXPECT_EQ(texts(), underC) << comma.name();
}

}  // namespace
}  // namespace tessel::param
