/*
 * Tests the registry that holds parameters by ID and by the order in which they were added.
 * Lookups report absence through a null pointer or a false flag, and a duplicate ID comes back as
 * a failed status, while a null parameter throws. The last test adds from one thread and queries
 * from another, relying on the registry only ever growing there.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "tessel/param/builder.h"
#include "tessel/param/errors.h"
#include "tessel/param/registry.h"

namespace tessel::param {
namespace {

// fmt, not "P" + std::to_string(id): g++ 12 warns falsely (-Wrestrict) on the latter in Release.
std::shared_ptr<Parameter> param(uint32_t id) { return Builder(id, fmt::format("P{}", id)).MustBuild(); }

// Adding a list is not all or nothing: 3 and 4 stay registered although the call fails on the
// second 3.
TEST(ParamXRegistry, DuplicateInOneCallKeepsEarlierOnes) {
    Registry reg;
    const auto p3 = param(3), p4 = param(4), again = param(3);
    const Status st = reg.Add({p3, p4, again});
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(is(st, ErrDuplicateID));
    EXPECT_EQ(st.message(), "parameter ID already registered: 3");
    EXPECT_EQ(reg.Count(), 2);
    EXPECT_EQ(reg.GetByIndex(0), p3);
    EXPECT_EQ(reg.GetByIndex(1), p4);
    // An index past the end or below zero gives null instead of throwing.
    EXPECT_EQ(reg.GetByIndex(2), nullptr);
    EXPECT_EQ(reg.GetByIndex(-1), nullptr);
    // The registered 3 is the first one, not the duplicate.
    EXPECT_EQ(reg.GetOK(3).first, p3);
}

// The IDs 9, 2, 5 are out of numeric order on purpose, to show that All() follows the order of
// adding.
TEST(ParamXRegistry, LookupsAndOrder) {
    Registry reg;
    ASSERT_TRUE(reg.Add({param(9), param(2)}).ok());
    ASSERT_TRUE(reg.Add(param(5)).ok());
    reg.GetOK(2).first->SetNormalized(0.25);

    const auto [v, found] = reg.GetNormalized(2);
    EXPECT_TRUE(found);
    EXPECT_EQ(v, 0.25);
    // The second member is the found flag, so false means absent. It is needed because the value 0
    // alone could also be a real one.
    const auto [none, missing] = reg.GetNormalized(7);
    EXPECT_FALSE(missing);
    EXPECT_EQ(none, 0);
    EXPECT_FALSE(reg.GetOK(7).second);
    EXPECT_EQ(reg.GetOK(7).first, nullptr);

    const auto all = reg.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->ID, 9u);
    EXPECT_EQ(all[1]->ID, 2u);
    EXPECT_EQ(all[2]->ID, 5u);
    ASSERT_TRUE(reg.Add(param(6)).ok());
    EXPECT_EQ(all.size(), 3u);  // a snapshot
    EXPECT_EQ(reg.All().size(), 4u);
}

TEST(ParamXRegistry, NullParameterIsAProgrammingError) {
    Registry reg;
    EXPECT_THROW((void)reg.Add(std::shared_ptr<Parameter>()), std::invalid_argument);
}

// IDs are added as 0, 1, 2 and so on, so the parameter at position i of any snapshot must have ID
// i, however far the writer has come.
TEST(ParamXRegistry, ConcurrentAddAndQueries) {
    Registry reg;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t id = 0; id < 2000; ++id) EXPECT_TRUE(reg.Add(param(id)).ok());
        stop = true;
    });
    int32_t last = 0;
    bool shrank = false, inconsistent = false;
    while (!stop) {
        const int32_t n = reg.Count();
        if (n < last) shrank = true;
        last = n;
        const auto all = reg.All();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i]->ID != i) inconsistent = true;
        }
        // The count was read earlier and nothing is removed, so the last index it allowed must
        // still be filled even if more were added since.
        if (n > 0 && reg.GetByIndex(n - 1) == nullptr) inconsistent = true;
    }
    writer.join();
    EXPECT_FALSE(shrank);
    EXPECT_FALSE(inconsistent);
    EXPECT_EQ(reg.Count(), 2000);
}

}  // namespace
}  // namespace tessel::param
