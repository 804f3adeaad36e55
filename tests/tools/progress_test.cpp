/*
 * Checks the text of the progress line and how often the bar draws it. Time comes from a lambda
 * over a local variable that the tests advance by hand, so no test waits. The bar writes to a
 * temporary file that is read back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/render/progress.h"

namespace transpona::render {
namespace {

// Builds the string from the returned length, so a wrong count fails the comparison even if the
// text is right.
std::string Line(int64_t done, int64_t total, double rate) {
    char buf[128];
    const size_t n = FormatProgress(buf, sizeof buf, done, total, rate);
    return std::string(buf, n);
}

TEST(RenderProgress, LineShowsBarPercentAndTimes) {
    struct Case {
        int64_t done, total;
        const char* expected;
    };
    // The bar has 30 cells, so 50% fills 15, and 48000 * 300 frames at 48000 Hz read 5:00.
    // Progress beyond the total is held at the total, and a total of zero counts as complete.
    const Case cases[] = {
        {0, 48000 * 600, "[------------------------------]   0%  0:00 / 10:00"},
        {48000 * 300, 48000 * 600, "[###############---------------]  50%  5:00 / 10:00"},
        {48000 * 600, 48000 * 600, "[##############################] 100%  10:00 / 10:00"},
        {48000 * 700, 48000 * 600, "[##############################] 100%  10:00 / 10:00"},
        {0, 0, "[##############################] 100%  0:00 / 0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.done, c.total, 48000), c.expected);
}

TEST(RenderProgress, TinyBufferIsNeverOverrun) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The size passed is 5 although the array has 8 bytes: 4 characters and the terminator fit,
    // and the byte after them must keep its 'x'.
    const size_t n = FormatProgress(buf, 5, 1, 2, 48000);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buf[4], '\0');
    EXPECT_EQ(buf[5], 'x');
}

class ProgressOutput : public ::testing::Test {
protected:
    void SetUp() override { file_ = std::tmpfile(); }
    void TearDown() override { std::fclose(file_); }
    std::string Written() {
        // Buffered text has to reach the file before it is read back.
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        int c;
        while ((c = std::fgetc(file_)) != EOF) s += static_cast<char>(c);
        return s;
    }
    std::FILE* file_ = nullptr;
};

TEST_F(ProgressOutput, RedrawsAtMostOncePerInterval) {
    double now = 100.0;
    ProgressBar bar(file_, true, 1000, 10, [&] { return now; }, 0.25);
    for (int i = 1; i <= 8; ++i) {
        // Steps of 0.125 are exact in binary, so the differences hit the 0.25 interval without
        // rounding.
        now += 0.125;  // one second in all
        bar.Update(i * 125);
    }
    EXPECT_EQ(bar.draws(), 4);  // at the first update (0.125 s), then 0.375, 0.625, 0.875
    bar.Finish();
    const std::string s = Written();
    EXPECT_EQ(s.back(), '\n');
    EXPECT_NE(s.find("\r[##############################] 100%"), std::string::npos);
}

TEST_F(ProgressOutput, DisabledBarWritesNothing) {
    double now = 0.0;
    ProgressBar off(file_, false, 1000, 10, [&] { return now; }, 0.25);
    for (int i = 0; i < 10; ++i) {
        now += 1.0;
        off.Update(i * 100);
    }
    off.Finish();
    EXPECT_EQ(off.draws(), 0);
    EXPECT_EQ(Written(), "");
}

TEST_F(ProgressOutput, OnlyLongRendersOnATerminalWantABar) {
    // A regular file is no terminal, however long the render.
    EXPECT_FALSE(ProgressBar::Wanted(file_, 48000LL * 600, 48000));
    EXPECT_FALSE(ProgressBar::Wanted(nullptr, 48000LL * 600, 48000));
}

}  // namespace
}  // namespace transpona::render
