/*
 * Pins how errors compare and combine: a cause stays findable through formatted wrapping and
 * through joining, comparison goes by identity, and forcing a failed Result throws.
 */
#include "tessel/base/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessel {
namespace {

const Error ErrSentinel("sentinel happened");

TEST(BaseError, WrapKeepsCauseReachable) {
    Error wrapped = Errorf("register class {}: {}", 3, ErrSentinel);
    EXPECT_EQ(wrapped.message(), "register class 3: sentinel happened");
    EXPECT_TRUE(is(wrapped, ErrSentinel));
    Error twice = Errorf("outer: {}", wrapped);
    // The sentinel now sits two levels down, so the search has to follow the whole chain of
    // causes.
    EXPECT_TRUE(is(twice, ErrSentinel));
    EXPECT_TRUE(is(twice, wrapped));
    EXPECT_FALSE(is(Error("sentinel happened"), ErrSentinel)) << "identity, not text";
}

TEST(BaseError, JoinPrintsMembersOnLinesAndSkipsSuccess) {
    Error a("first");
    Status joined = Join({Status(), a, Status(ErrSentinel)});
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error().message(), "first\nsentinel happened");
    EXPECT_TRUE(is(joined, ErrSentinel));
    EXPECT_TRUE(is(joined, a));
    // When no member failed the join is itself a success, not an error with empty text.
    EXPECT_TRUE(Join({Status(), Status()}).ok());
}

TEST(BaseError, ResultAndMust) {
    Result<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    Result<int> bad = Error("nope");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.status().message(), "nope");
    EXPECT_EQ(Must(good), 7);
    EXPECT_THROW(Must(bad), std::logic_error);
}

}  // namespace
}  // namespace tessel
