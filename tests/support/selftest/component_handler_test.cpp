/*
 * Exercises the test host's ComponentHandler through the same function tables a plug-in would
 * call. Calls made on either of its two faces end up in one ordered record, which the tests read
 * back with calls() and count(). Other tests cover the results a test can configure, the reference
 * count both faces share, the hook that runs during a call, and recording from several threads at
 * once.
 */
#include "tests/support/component_handler.h"

#include <gtest/gtest.h>

#include <thread>

#include "tessel/vst3/constants.h"

namespace testhost {
namespace {

using namespace tessel::vst3;

TEST(SupportComponentHandler, RecordsEveryCallInOrderWithItsArguments) {
    ComponentHandler h;
    IComponentHandler* h1 = h.handler();
    IComponentHandler2* h2 = h.handler2();
    TESTHOST_CALL(h1, beginEdit, 3);
    TESTHOST_CALL(h1, performEdit, 3, 0.625);
    TESTHOST_CALL(h1, endEdit, 3);
    TESTHOST_CALL(h1, restartComponent, kLatencyChanged);
    TESTHOST_CALL(h2, setDirty, 1);
    TESTHOST_CALL(h2, requestOpenEditor, "editor");
    TESTHOST_CALL(h2, startGroupEdit);
    TESTHOST_CALL(h2, finishGroupEdit);
    auto calls = h.calls();
    ASSERT_EQ(calls.size(), 8u);
    const HandlerMethod order[] = {HandlerMethod::BeginEdit,        HandlerMethod::PerformEdit,
                                   HandlerMethod::EndEdit,          HandlerMethod::RestartComponent,
                                   HandlerMethod::SetDirty,         HandlerMethod::RequestOpenEditor,
                                   HandlerMethod::StartGroupEdit,   HandlerMethod::FinishGroupEdit};
    // Calls on both faces share one sequence, so the handler2 calls follow the handler ones at
    // indices 4 to 7.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(calls[i].method, order[i]) << i;
    EXPECT_EQ(calls[1].id, 3u);
    EXPECT_EQ(calls[1].value, 0.625);
    EXPECT_EQ(calls[3].flags, kLatencyChanged);
    EXPECT_TRUE(calls[4].state);
    EXPECT_EQ(calls[5].name, "editor");
}

TEST(SupportComponentHandler, ConfiguredResultsComeBack) {
    ComponentHandler h;
    // The configured result belongs to one method: beginEdit still returns kResultOk. A call that
    // returns a failure is recorded all the same.
    h.setResult(HandlerMethod::SetDirty, kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(h.handler2(), setDirty, 1), kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(h.handler(), beginEdit, 0), kResultOk);
    EXPECT_EQ(h.count(HandlerMethod::SetDirty), 1u);
}

TEST(SupportComponentHandler, FacesQueryEachOtherOnOneCount) {
    ComponentHandler h;
    auto* h2 = query<IComponentHandler2>(h.handler(), kIComponentHandler2IID);
    ASSERT_EQ(h2, h.handler2());
    // The handler starts with one reference and a successful query adds another, hence 2. The two
    // queries below bring it to 4.
    EXPECT_EQ(h.refCount(), 2u);
    auto* back = query<IComponentHandler>(h2, kIComponentHandlerIID);
    EXPECT_EQ(back, h.handler());
    // Asking either face for FUnknown has to give the same pointer, since COM-style identity is
    // compared that way.
    EXPECT_EQ(query<FUnknown>(h2, kFUnknownIID), reinterpret_cast<FUnknown*>(h.handler()));
    EXPECT_EQ(h.refCount(), 4u);
    // All three references are given back through h2, although two were obtained as other
    // interfaces. This works because the faces share one count: 4 - 3 = 1.
    for (int i = 0; i < 3; ++i) Release(h2);
    EXPECT_EQ(h.refCount(), 1u);
    EXPECT_EQ(h.handler2Queries(), 1);
}

TEST(SupportComponentHandler, WithoutHandler2TheQueryFails) {
    ComponentHandler h(false);
    // Starts non-null so that the check below proves the failed query cleared it.
    void* obj = &h;
    EXPECT_EQ(QueryInterface(h.handler(), kIComponentHandler2IID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(h.refCount(), 1u);
    EXPECT_EQ(h.handler2Queries(), 1);
}

TEST(SupportComponentHandler, HookRunsInsideTheCallAndNotForItsOwnCalls) {
    ComponentHandler h;
    int hookRuns = 0;
    h.setHook([&](const HandlerCall& c) {
        ++hookRuns;
        // As a plug-in would: the nested call is recorded, not re-hooked.
        if (c.method == HandlerMethod::PerformEdit) TESTHOST_CALL(h.handler(), endEdit, c.id);
    });
    // performEdit is recorded before the hook runs, so it comes first and the nested endEdit
    // second, carrying the same id 9. The nested call does not enter the hook again, which would
    // otherwise raise hookRuns to 2.
    TESTHOST_CALL(h.handler(), performEdit, 9, 0.5);
    EXPECT_EQ(hookRuns, 1);
    auto calls = h.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, HandlerMethod::PerformEdit);
    EXPECT_EQ(calls[1].method, HandlerMethod::EndEdit);
    EXPECT_EQ(calls[1].id, 9u);
}

TEST(SupportComponentHandler, RecordsCallsFromManyThreads) {
    ComponentHandler h;
    constexpr int kThreads = 4, kCalls = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads are running. The
        // references stay valid since every thread is joined before the test returns.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) TESTHOST_CALL(h.handler(), performEdit, ParamID(t), double(i));
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(h.count(HandlerMethod::PerformEdit), size_t(kThreads * kCalls));
    // Per thread the values arrive in the order sent.
    std::vector<double> last(kThreads, -1);
    // The id doubles as the thread number and so picks that thread's entry in last. Entries start
    // at -1, so the first value, 0, already counts as an increase. Threads may interleave freely.
    for (const auto& c : h.calls()) {
        EXPECT_GT(c.value, last[c.id]);
        last[c.id] = c.value;
    }
}

}  // namespace
}  // namespace testhost
