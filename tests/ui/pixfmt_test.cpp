#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tessel/ui/native/backing_frame.h"
#include "tessel/ui/pixfmt/rgbx.h"
#include "tessel/ui/pixfmt/visual_pixels.h"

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
        if (*drawn) {
            EXPECT_EQ(f.changedRows(), std::make_pair(c.fromRow, c.toRow)) << c.name;
        }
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

// One RGBX pixel (R 0x12, G 0x34, B 0xF6) in the visuals X servers use.
TEST(VisualPixels, PackRowsWritesEachLayoutsBytes) {
    const std::vector<uint8_t> src = {0x12, 0x34, 0xF6, 0xFF, 0xFF, 0x00, 0x80, 0xFF};
    struct Case {
        const char* name;
        pixfmt::VisualLayout layout;
        std::vector<uint8_t> want;  // both pixels
    };
    const Case cases[] = {
        {"32 bits, least significant first (BGRX)", {4, false, 0xFF0000, 0xFF00, 0xFF},
         {0xF6, 0x34, 0x12, 0x00, 0x80, 0x00, 0xFF, 0x00}},
        {"32 bits, most significant first (XRGB)", {4, true, 0xFF0000, 0xFF00, 0xFF},
         {0x00, 0x12, 0x34, 0xF6, 0x00, 0xFF, 0x00, 0x80}},
        {"32 bits, red lowest (RGBX)", {4, false, 0xFF, 0xFF00, 0xFF0000}, {0x12, 0x34, 0xF6, 0x00, 0xFF, 0x00, 0x80, 0x00}},
        {"24 bits packed", {3, false, 0xFF0000, 0xFF00, 0xFF}, {0xF6, 0x34, 0x12, 0x80, 0x00, 0xFF}},
        // 565: 0x12>>3 = 2, 0x34>>2 = 13, 0xF6>>3 = 30 -> 0x11BE; white-ish red: 31<<11 | 0 | 16 = 0xF810.
        {"16 bits 565", {2, false, 0xF800, 0x07E0, 0x001F}, {0xBE, 0x11, 0x10, 0xF8}},
        {"16 bits 565, most significant first", {2, true, 0xF800, 0x07E0, 0x001F}, {0x11, 0xBE, 0xF8, 0x10}},
        // 10 bits a channel: 0x12 -> 0x048 (0x12 << 2 | 0x12 >> 6).
        {"30 bits", {4, false, 0x3FF00000, 0xFFC00, 0x3FF},
         {0xDB, 0x43, 0x83, 0x04, 0x02, 0x02, 0xF0, 0x3F}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pixfmt::Supported(c.layout)) << c.name;
        std::vector<uint8_t> dst(c.want.size(), 0xAA);
        ASSERT_TRUE(pixfmt::PackRows(dst, c.want.size(), src, 2, 0, 1, c.layout).ok()) << c.name;
        EXPECT_EQ(dst, c.want) << c.name;
    }
}

TEST(VisualPixels, OnlyTheRowsAskedForChange) {
    std::vector<uint8_t> src(2 * 3 * 4, 0x40);
    // Stride with padding: 2 pixels of 3 bytes padded to 8.
    std::vector<uint8_t> dst(8 * 3, 0xAA);
    const pixfmt::VisualLayout packed{3, false, 0xFF0000, 0xFF00, 0xFF};
    ASSERT_TRUE(pixfmt::PackRows(dst, 8, src, 2, 1, 2, packed).ok());
    for (size_t i = 0; i < dst.size(); ++i) {
        const bool written = i >= 8 && i < 14;
        EXPECT_EQ(dst[i], written ? 0x40 : 0xAA) << i;
    }
}

TEST(VisualPixels, RefusesWhatItCannotWrite) {
    const std::vector<uint8_t> src(4 * 2 * 2, 0);
    std::vector<uint8_t> dst(32);
    const pixfmt::VisualLayout good;
    EXPECT_TRUE(is(pixfmt::PackRows(dst, 4, src, 2, 0, 2, good), pixfmt::ErrDestinationTooSmall));  // stride
    EXPECT_TRUE(is(pixfmt::PackRows(std::span(dst).first(12), 8, src, 2, 0, 2, good), pixfmt::ErrDestinationTooSmall));
    EXPECT_TRUE(is(pixfmt::PackRows(dst, 8, std::span(src).first(8), 2, 0, 2, good), pixfmt::ErrDestinationTooSmall));
    for (const pixfmt::VisualLayout& bad : {pixfmt::VisualLayout{1, false, 0xE0, 0x1C, 0x03},
                                            pixfmt::VisualLayout{4, false, 0xF0F000, 0xFF00, 0xFF},
                                            pixfmt::VisualLayout{2, false, 0xFF0000, 0xFF00, 0xFF},
                                            pixfmt::VisualLayout{4, false, 0, 0xFF00, 0xFF}}) {
        EXPECT_FALSE(pixfmt::Supported(bad));
        EXPECT_TRUE(is(pixfmt::PackRows(dst, 8, src, 2, 0, 2, bad), pixfmt::ErrUnsupportedVisual));
    }
}

}  // namespace
