/*
 * Checks that a throwing callback becomes a report on stderr plus a fallback result, and that a
 * callback returning normally passes its value through silently.
 */
#include "tessel/base/containment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessel {
namespace {

TEST(BaseContainment, ReportsLabelWhatAndTraceThenReturnsFallback) {
    testing::internal::CaptureStderr();
    int r = Contain("class info", 5, []() -> int { throw std::runtime_error("boom"); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 5);
    // rfind with start 0 can match only at the very beginning, so this is a prefix test; the trace
    // follows that line.
    EXPECT_EQ(err.rfind("tessel: panic in class info: boom\n", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("tessel: panic in class info: boom\n").size() + 1) << "no stack trace";
    EXPECT_EQ(err.back(), '\n');

    testing::internal::CaptureStderr();
    ContainVoid("tick", [] { throw 42; });
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tessel: panic in tick: unknown exception\n", 0), 0u) << err;

    testing::internal::CaptureStderr();
    EXPECT_EQ(Contain("ok", 0, [] { return 9; }), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tessel
