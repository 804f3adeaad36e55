/*
 * Tests the dial from its embedded PNG to the finished overlay. The picture is a strip of 65
 * square frames side by side, each 56 pixels wide, and the decoded atlas is shared by the checks.
 * They go from the file header to the outline of each frame, then to the angle of the pointer,
 * which is measured from the pixels, and finally to the blending of a frame over a background.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "plugins/tonewarp/editor/background.h"
#include "plugins/tonewarp/editor/dial_atlas.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/embedded_assets.h"
#include "plugins/tonewarp/editor/overlay_dial.h"

namespace {

using tonewarp::kDialFrames;
using tonewarp::kDialSize;

uint32_t bigEndian(std::span<const uint8_t> b, size_t at) {
    // PNG stores its integers with the highest byte first: 00 00 0E 38 reads as 14 * 256 + 56 =
    // 3640. The casts come before the shifts because a byte would otherwise be promoted to a
    // signed int.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(TonewarpDial, EmbedsAnEightBitRgbaStripWithoutInterlacing) {
    const std::span<const uint8_t> png = tonewarp::dialPNG();
    // The signature takes 8 bytes and the complete IHDR chunk 25, so this check keeps all the
    // header reads below within the data.
    ASSERT_GT(png.size(), 33u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    EXPECT_EQ(bigEndian(png, 8), 13u);  // IHDR comes first
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 3640u);
    EXPECT_EQ(bigEndian(png, 20), 56u);
    EXPECT_EQ(png[24], 8);   // bit depth
    EXPECT_EQ(png[25], 6);   // colour type: RGBA
    EXPECT_EQ(png[26], 0);   // compression
    EXPECT_EQ(png[27], 0);   // filter method
    EXPECT_EQ(png[28], 0);   // not interlaced

    const tonewarp::RgbaImage& atlas = tonewarp::dialAtlas();
    EXPECT_EQ(atlas.width, 3640);
    EXPECT_EQ(atlas.height, 56);
    EXPECT_EQ(atlas.pixels.size(), 3640u * 56 * 4);
}

uint8_t alphaAt(int frame, int x, int y) {
    const tonewarp::RgbaImage& atlas = tonewarp::dialAtlas();
    // A row of the atlas runs through all the frames, so frame f starts at column f * 56 and
    // moving down one line skips the full atlas width. The final 3 picks alpha.
    return atlas.pixels[(size_t(y) * atlas.width + size_t(frame) * kDialSize + x) * 4 + 3];
}

TEST(TonewarpDial, EveryFrameIsARoundKnobOnTransparentCorners) {
    for (int f = 0; f < kDialFrames; ++f) {
        int soft = 0;
        for (int y = 0; y < kDialSize; ++y) {
            for (int x = 0; x < kDialSize; ++x) {
                // Distances are taken from pixel centres to the middle of the frame. Between 25
                // and 28 pixels any alpha is accepted, which leaves room for the soft edge that is
                // counted below.
                const double r = std::hypot(x + 0.5 - 28, y + 0.5 - 28);
                const uint8_t a = alphaAt(f, x, y);
                if (r >= 28) {
                    ASSERT_EQ(a, 0) << "frame " << f << " at " << x << "," << y;
                }
                if (r <= 25) {
                    ASSERT_EQ(a, 255) << "frame " << f << " at " << x << "," << y;
                }
                soft += a > 0 && a < 255;
            }
        }
        EXPECT_GT(soft, 40) << "frame " << f << " has no anti-aliased edge";
    }
}

// The pointer is what differs from frame to frame, and it differs in hue:
// light and shade scale a pixel's channels alike, but the pointer is paler
// than the face. Per pixel, the median hue over all frames is the bare
// knob's, and the weighted centre of each frame's departure from it lies on
// the pointer's axis.
TEST(TonewarpDial, PointerAnglesFollowTheFrames) {
    const tonewarp::RgbaImage& atlas = tonewarp::dialAtlas();
    auto hue = [&](int f, int x, int y) {
        const uint8_t* p = &atlas.pixels[(size_t(y) * atlas.width + size_t(f) * kDialSize + x) * 4];
        const int sum = p[0] + p[1] + p[2];
        // The third channel's share of the sum does not change when all three are scaled alike:
        // 60, 40, 20 and 120, 80, 40 both give 1/6. Black pixels are given 0 to avoid dividing by
        // zero.
        return sum == 0 ? 0.0 : double(p[2]) / sum;
    };
    std::vector<double> median(size_t(kDialSize) * kDialSize);
    for (int y = 0; y < kDialSize; ++y)
        for (int x = 0; x < kDialSize; ++x) {
            std::vector<double> v;
            for (int f = 0; f < kDialFrames; ++f) v.push_back(hue(f, x, y));
            // With 65 frames, index 32 is the exact middle, so a partial sort is enough to find
            // the median.
            std::nth_element(v.begin(), v.begin() + kDialFrames / 2, v.end());
            median[size_t(y) * kDialSize + x] = v[kDialFrames / 2];
        }

    double worst = 0;
    for (int f = 0; f < kDialFrames; ++f) {
        double sx = 0, sy = 0, sw = 0;
        for (int y = 0; y < kDialSize; ++y) {
            for (int x = 0; x < kDialSize; ++x) {
                const double w = std::abs(hue(f, x, y) - median[size_t(y) * kDialSize + x]);
                // The sums are not divided by the total weight, because the angle depends only on
                // their ratio. The weight itself serves to detect a frame with no pointer.
                sx += w * (x + 0.5 - 28), sy += w * (y + 0.5 - 28), sw += w;
            }
        }
        ASSERT_GT(sw, 0) << "frame " << f << " has no pointer";
        const double measured = std::atan2(sx, -sy) * 180 / std::numbers::pi;  // clockwise from up
        // Frame 0 points to 225 degrees, frame 32 to 360, which is straight up, and frame 64 to
        // 495, which is 135. The 65 frames thus cover 270 degrees.
        const double expected = 225 + f * 4.21875;
        // The measured angle lies between -180 and 180 while the expected one runs up to 495.
        // Taking the remainder folds whole turns away: -135 against 225 gives 0.
        const double off = std::remainder(measured - expected, 360.0);
        worst = std::max(worst, std::abs(off));
        EXPECT_LE(std::abs(off), 2.0) << "frame " << f << ": pointer at " << measured;
    }
    RecordProperty("worst_pointer_error_degrees", std::to_string(worst));
}

TEST(TonewarpDial, OverlayBlendsIntoTheDialBoxOnly) {
    const std::vector<uint8_t> background = tonewarp::makeBackground(7);
    for (int f : {0, 32, 64}) {
        std::vector<uint8_t> pixels = background;
        tonewarp::overlayDial(pixels, f);
        for (int y = 0; y < tonewarp::pitchCocoaSize.Height; ++y) {
            for (int x = 0; x < tonewarp::pitchCocoaSize.Width; ++x) {
                const size_t i = (size_t(y) * tonewarp::pitchCocoaSize.Width + x) * 4;
                // The box is 56 pixels wide and high and starts at 37, so its last column and row
                // are 92. Outside it alpha counts as 0, and the pixel must equal the background.
                const bool inBox = x >= 37 && x < 93 && y >= 37 && y < 93;
                const uint8_t a = inBox ? alphaAt(f, x - 37, y - 37) : 0;
                EXPECT_EQ(pixels[i + 3], 255);
                if (a == 0) {
                    ASSERT_TRUE(std::equal(&pixels[i], &pixels[i + 3], &background[i])) << x << "," << y;
                } else if (a == 255) {
                    const tonewarp::RgbaImage& atlas = tonewarp::dialAtlas();
                    const size_t s = (size_t(y - 37) * atlas.width + size_t(f) * kDialSize + size_t(x - 37)) * 4;
                    ASSERT_TRUE(std::equal(&pixels[i], &pixels[i + 3], &atlas.pixels[s])) << x << "," << y;
                }
            }
        }
    }
    std::vector<uint8_t> pixels = background;
    // Frames are numbered 0 to 64, so 65 is the first index that has to be refused.
    EXPECT_THROW(tonewarp::overlayDial(pixels, 65), std::invalid_argument);
}

}  // namespace
