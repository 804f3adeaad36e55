// Number text does not follow the process locale: what the helpers write
// under a comma locale is what they write under "C".

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/base/format.h"
#include "tests/support/comma_locale.h"

namespace tessel {
namespace {

std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (double v : {1.5, -0.25, 44100.5, 1234567.0, 1.2345e-5, 13.0 / 24.0, 1e100,
                     std::numeric_limits<double>::quiet_NaN()}) {
        out.push_back(FormatV(v));
        out.push_back(FormatG4(v));
        // Messages format their numbers through {fmt}.
        out.push_back(Errorf("value {} at {:.2f}", v, v).message());
    }
    out.push_back(Quote("\x01 \xc2\xa0 \xe2\x80\xa8 \xf3\xa0\x80\x81"));
    out.push_back(Hex08(-1));
    out.push_back(Hex08(0x1234abc));
    return out;
}

TEST(BaseLocale, NumberTextIsTheSameUnderACommaLocale) {
    const std::vector<std::string> underC = texts();
    EXPECT_EQ(underC[0], "1.5");
    EXPECT_EQ(underC[1], "1.5");
    EXPECT_EQ(underC[2], "value 1.5 at 1.50");

    testhost::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << testhost::kNoCommaLocale;
    ASSERT_EQ(testhost::CommaLocale::printfOneAndAHalf(), "1,5") << comma.name();
    EXPECT_EQ(texts(), underC) << comma.name();
}

}  // namespace
}  // namespace tessel
