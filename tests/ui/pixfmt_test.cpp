#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tessel/ui/native/backing_frame.h"
#include "tessel/ui/pixfmt/rgbx.h"

namespace {

using namespace tessel;
using namespace tessel::ui;
using pixfmt::RGBAImage;
using pixfmt::Rect;

// An image whose pixel (x, y) is (x, y, x + y, 7): every byte tells where
// it came from.
struct Pattern {
    Pattern(int w, int h, int x0 = 0, int y0 = 0) : bytes(size_t(w) * size_t(h) * 4) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x + y);
                p[3] = 7;
            }
        }
        image = RGBAImage{bytes, w * 4, {x0, y0, x0 + w, y0 + h}};
    }
    std::vector<uint8_t> bytes;
    RGBAImage image;
};

const uint8_t* at(const std::vector<uint8_t>& buf, int width, int x, int y) {
    return &buf[(size_t(y) * size_t(width) + size_t(x)) * 4];
}

TEST(RGBX, SameSizeCopiesAndSetsTheFourthByte) {
    Pattern src(5, 3);
    std::vector<uint8_t> dst(5 * 3 * 4, 0);
    ASSERT_TRUE(pixfmt::RGBX(dst, src.image, 5, 3).ok());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = at(dst, 5, x, y);
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], x + y);
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST(RGBX, ScalesByNearestNeighbourRoundingDown) {
    // 129 × 128 at twice the size: every source pixel covers 2 × 2, and
    // destination column 1 samples source column 0.
    Pattern src(129, 128);
    std::vector<uint8_t> dst(258 * 256 * 4, 0);
    ASSERT_TRUE(pixfmt::RGBX(dst, src.image, 258, 256).ok());
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 258; ++x) {
            const uint8_t* p = at(dst, 258, x, y);
            ASSERT_EQ(p[0], uint8_t(x / 2)) << x << "," << y;
            ASSERT_EQ(p[1], uint8_t(y / 2)) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
    }
    // Shrinking rounds down as well: 5 → 2 takes columns 0 and 2.
    Pattern five(5, 1);
    std::vector<uint8_t> two(2 * 1 * 4);
    ASSERT_TRUE(pixfmt::RGBX(two, five.image, 2, 1).ok());
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[4], 2);
}

TEST(RGBX, RefusesAShortDestinationAndAnEmptySource) {
    Pattern src(4, 4);
    std::vector<uint8_t> small(4 * 4 * 4 - 1);
    EXPECT_TRUE(is(pixfmt::RGBX(small, src.image, 4, 4), pixfmt::ErrDestinationTooSmall));
    EXPECT_EQ(pixfmt::RGBX(small, src.image, 4, 4).message(), "pixfmt: destination too small");

    // A source without pixels has no pixel 0 to sample.
    std::vector<uint8_t> dst(4 * 4 * 4, 9);
    for (Rect empty : {Rect{0, 0, 0, 4}, Rect{0, 0, 4, 0}, Rect{2, 2, 2, 2}}) {
        const RGBAImage none{{}, 0, empty};
        EXPECT_TRUE(is(pixfmt::RGBX(dst, none, 4, 4), pixfmt::ErrEmptySource));
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(4 * 4 * 4, 9));
}

TEST(BackingFrame, UpdatesOnlyTheDirtyRowsClippedToTheImage) {
    native::BackingFrame frame;
    Pattern first(6, 8);
    ASSERT_TRUE(frame.update(first.image, first.image.rect, 6, 8).value());

    // A second image of the same size; only the rows of dirty change.
    Pattern second(6, 8);
    for (size_t i = 2; i < second.bytes.size(); i += 4) second.bytes[i] = 200;
    const std::vector<uint8_t> before(frame.bytes().begin(), frame.bytes().end());

    struct Case {
        const char* name;
        Rect dirty;
        int fromRow;
        int toRow;  // rows [fromRow, toRow) take the new image
    };
    const Case cases[] = {
        {"inside", {1, 2, 3, 4}, 2, 4},
        // Rows above the image or past its end are not in the buffer.
        {"above the top", {0, -5, 6, 3}, 0, 3},
        {"past the end", {0, 6, 6, 40}, 6, 8},
        {"far outside", {0, 100, 6, 120}, 0, 0},
    };
    for (const Case& c : cases) {
        native::BackingFrame f;
        ASSERT_TRUE(f.update(first.image, first.image.rect, 6, 8).ok());
        Result<bool> drawn = f.update(second.image, c.dirty, 6, 8);
        ASSERT_TRUE(drawn.ok()) << c.name;
        EXPECT_EQ(*drawn, c.toRow > c.fromRow) << c.name;
        for (int y = 0; y < 8; ++y) {
            const bool fresh = y >= c.fromRow && y < c.toRow;
            EXPECT_EQ(f.bytes()[(size_t(y) * 6) * 4 + 2], fresh ? 200 : before[(size_t(y) * 6) * 4 + 2])
                << c.name << " row " << y;
        }
    }
}

TEST(BackingFrame, ConvertsWholeWhenItMust) {
    native::BackingFrame frame;
    Pattern img(3, 2);
    // A new buffer holds no complete image, so even an empty dirty rect
    // converts it all.
    ASSERT_TRUE(frame.update(img.image, Rect{}, 3, 2).value());
    EXPECT_TRUE(frame.complete());
    // Complete, same size, empty dirty: nothing to do.
    EXPECT_FALSE(frame.update(img.image, Rect{1, 1, 1, 1}, 3, 2).value());
    // Another backing size: a new buffer, scaled.
    ASSERT_TRUE(frame.update(img.image, Rect{0, 0, 1, 1}, 6, 4).value());
    EXPECT_EQ(frame.width(), 6);
    EXPECT_EQ(frame.bytes().size(), 6u * 4u * 4u);
    EXPECT_EQ(frame.bytes()[(3 * 6 + 5) * 4], 2);  // (5, 3) samples (2, 1)
    // A failed conversion leaves the buffer incomplete.
    frame.drop();
    EXPECT_FALSE(frame.update(RGBAImage{{}, 0, {}}, Rect{}, 3, 2).ok());
    EXPECT_FALSE(frame.complete());
}

}  // namespace
