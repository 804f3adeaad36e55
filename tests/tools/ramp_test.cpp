/*
 * Asks a Ramp for its points block by block, as a renderer would, and checks their frames and
 * values. Offsets count from the block's start while the grid counts from frame 0 of the file, so
 * results must not depend on how the file is cut into blocks. A value holds until the next point,
 * which is why many blocks need none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/render/ramp.h"

namespace transpona::render {
namespace {

// The buffer first gets the size the ramp itself promises to be enough, then shrinks to the number
// of points written.
std::vector<RampPoint> Points(const Ramp& r, int64_t start, int32_t n) {
    std::vector<RampPoint> p(r.MaxPointsPerBlock(n));
    p.resize(r.PointsFor(start, n, p.data(), p.size()));
    return p;
}

TEST(RenderRamp, ConstantShiftIsOnePointAtTheFirstFrame) {
    const Ramp r(-7.0);
    const auto first = Points(r, 0, 512);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].offset, 0);
    EXPECT_EQ(first[0].semitones, -7.0);
    // The first point still holds, so later blocks send nothing.
    EXPECT_TRUE(Points(r, 512, 512).empty());
}

TEST(RenderRamp, PointsFallOnTheGridWithTheEndValueOnTheLastFrame) {
    // 1001 frames: last frame 1000; grid of 128.
    const Ramp r(-12.0, 12.0, 1001, 128);
    struct Case {
        int64_t start;
        int32_t n;
        std::vector<std::pair<int32_t, double>> expected;
    };
    // The block at 300 covers frames 300 to 599 and so the grid frames 384 and 512, at offsets 84
    // and 212.
    const Case cases[] = {
        {0, 300, {{0, -12.0}, {128, -12.0 + 24.0 * 128 / 1000}, {256, -12.0 + 24.0 * 256 / 1000}}},
        {300, 300, {{84, -12.0 + 24.0 * 384 / 1000}, {212, -12.0 + 24.0 * 512 / 1000}}},
        {900, 300, {{100, 12.0}}},  // no grid point left, only the last frame
        {1200, 300, {}},  // the latency's tail: the end value holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const auto got = Points(r, c.start, c.n);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.expected[i].first);
            EXPECT_DOUBLE_EQ(got[i].semitones, c.expected[i].second);
        }
    }
}

TEST(RenderRamp, EndOnTheGridIsNotDuplicated) {
    const Ramp r(0.0, 4.0, 257, 128);  // last frame 256 is a grid point
    // The block covers frames 200 to 299, and frame 256 is due twice, as grid point and as end.
    // One point at offset 56 must serve for both.
    const auto got = Points(r, 200, 100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].offset, 56);
    EXPECT_EQ(got[0].semitones, 4.0);
}

TEST(RenderRamp, BlocksTogetherGiveEveryGridPointOnceInOrder) {
    const Ramp r(3.0, -5.0, 48000, 128);
    for (int32_t block : {1, 100, 128, 129, 4096}) {
        SCOPED_TRACE(block);
        std::vector<int64_t> frames;
        // Runs 600 frames past the end, where no further point may appear.
        for (int64_t s = 0; s < 48000 + 600; s += block) {
            for (const auto& p : Points(r, s, block)) {
                ASSERT_GE(p.offset, 0);
                ASSERT_LT(p.offset, block);
                frames.push_back(s + p.offset);
            }
        }
        ASSERT_EQ(frames.size(), 375u + 1);  // 0..47872 by 128, plus 47999
        for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_LT(frames[i], frames[i + 1]);
        EXPECT_EQ(frames.back(), 47999);
        EXPECT_EQ(r.ValueAt(0), 3.0);
        EXPECT_EQ(r.ValueAt(47999), -5.0);
        EXPECT_EQ(r.ValueAt(60000), -5.0);
    }
}

// The first frame is also the last, and the ramp has no length to divide by. The start value wins
// over the end value 9.
TEST(RenderRamp, SingleFrameFileGetsItsStartValue) {
    const Ramp r(2.0, 9.0, 1, 128);
    const auto got = Points(r, 0, 512);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].semitones, 2.0);
}

TEST(RenderRamp, BreakpointsGiveLinesStepsAndExactFrames) {
    // Held before the first breakpoint, a line, a step, a hold, a line.
    const Ramp r({{100, 2.0, false}, {300, 6.0, false}, {300, -4.0, true}, {500, -4.0, false}, {600, 0.0, false}}, 64);
    // Frame 299 is 199/200 of the way from 2 to 6, hence 5.98, and frame 300 already has the
    // step's -4.
    struct Value {
        int64_t frame;
        double semitones;
    } values[] = {{0, 2.0}, {99, 2.0}, {100, 2.0}, {200, 4.0}, {299, 5.98}, {300, -4.0}, {450, -4.0}, {550, -2.0},
                  {600, 0.0}, {9999, 0.0}};
    for (const Value& v : values) EXPECT_NEAR(r.ValueAt(v.frame), v.semitones, 1e-12) << v.frame;

    // Every breakpoint's frame and the grid along the two lines, once each.
    std::vector<int64_t> frames;
    for (int64_t s = 0; s < 800; s += 37)
        for (const auto& p : Points(r, s, 37)) frames.push_back(s + p.offset);
    // Frame 0 announces the held value. The two breakpoints at 300 share one point, and the hold
    // from 300 to 500 skips the grid frames 320, 384 and 448.
    const std::vector<int64_t> expected = {0, 100, 128, 192, 256, 300, 500, 512, 576, 600};
    EXPECT_EQ(frames, expected);
}

// Forty steps on neighbouring frames need far more points than a grid of 128 gives in 64 frames,
// so the promised maximum must count the breakpoints too.
TEST(RenderRamp, DenseBreakpointsFitTheBlock) {
    std::vector<Breakpoint> dense;
    for (int64_t f = 0; f < 40; ++f) dense.push_back({1000 + f, double(f % 3), true});
    const Ramp r(dense, 128);
    const auto got = Points(r, 990, 64);
    EXPECT_EQ(got.size(), 40u);
    EXPECT_GE(r.MaxPointsPerBlock(64), got.size());
}

}  // namespace
}  // namespace transpona::render
