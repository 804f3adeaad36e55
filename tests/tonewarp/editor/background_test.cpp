/*
 * Checks that the generated background is opaque, has a fixed tint and bounded brightness, and
 * depends only on its seed. The last step compares MD5 digests, so a difference in a single byte
 * is caught.
 */
#include "plugins/tonewarp/editor/background.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "plugins/tonewarp/editor/editor_geometry.h"
#include "tessel/plugin/md5.h"

namespace {

std::string md5Hex(const std::vector<uint8_t>& bytes) {
    tessel::plugin::Md5 md5;
    md5.update(bytes.data(), bytes.size());
    std::string hex;
    for (uint8_t b : md5.finish()) hex += fmt::format("{:02x}", b);
    return hex;
}

TEST(TonewarpBackground, IsDarkWarmStreakNoiseFixedBySeed) {
    const std::vector<uint8_t> bg = tonewarp::makeBackground(0x5EED1234);
    ASSERT_EQ(bg.size(), tonewarp::kEditorImageBytes);
    int lowest = 255, highest = 0;
    for (size_t i = 0; i < bg.size(); i += 4) {
        ASSERT_EQ(bg[i + 3], 255) << i;
        // The channels differ by fixed amounts, so a first channel of 19 goes with 18 and 15.
        ASSERT_EQ(bg[i] - bg[i + 1], 1) << i;
        ASSERT_EQ(bg[i + 1] - bg[i + 2], 3) << i;
        lowest = std::min<int>(lowest, bg[i]), highest = std::max<int>(highest, bg[i]);
    }
    EXPECT_GE(lowest, 19 - 14);
    EXPECT_LE(highest, 19 + 14);
    // A flat image would pass the two range checks, so some variation is required as well.
    EXPECT_LT(lowest, highest);

    EXPECT_EQ(tonewarp::makeBackground(0x5EED1234), bg);
    EXPECT_NE(tonewarp::makeBackground(0x5EED1235), bg);
    // The exact bytes: single-precision filtering without fused operations.
    EXPECT_EQ(md5Hex(bg), "1b7731a509ed8b33fe746448d1992f2b");
    EXPECT_EQ(md5Hex(tonewarp::makeBackground(0)), "8722b6a2c4e6e006a7ce438e3861d804");
}

}  // namespace
