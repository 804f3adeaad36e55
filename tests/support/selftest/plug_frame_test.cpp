/*
 * Plays the plug-in's part against the host-side frame and its optional run loop. Calls go in
 * through the interface pointers, and the tests then read back the recorded calls, the registered
 * timers and the reference counts. Timers run only when a test calls fire, so no clock is
 * involved.
 */
#include "tests/support/plug_frame.h"

#include <gtest/gtest.h>

namespace testhost {
namespace {

using namespace tessel::vst3;

// A plug-in side timer handler that unregisters itself on its second tick.
struct SelfStoppingTimer {
    // Must stay the first member: the table's functions receive the interface pointer as self and
    // cast it straight to the whole struct.
    ITimerHandler face;
    IRunLoop* loop = nullptr;
    int ticks = 0;
};

// The handler lives on the test's stack, so both counting functions return a constant 1 and
// nothing is freed through them.
const ITimerHandlerVtbl kTimerTable = {
    [](void*, const char8*, void** obj) -> tresult {
        *obj = nullptr;
        return kNoInterface;
    },
    [](void*) -> uint32 { return 1; },
    [](void*) -> uint32 { return 1; },
    [](void* self) {
        auto* t = static_cast<SelfStoppingTimer*>(self);
        if (++t->ticks == 2) TESTHOST_CALL(t->loop, unregisterTimer, &t->face);
    },
};

TEST(SupportPlugFrame, RunLoopIsOfferedOnlyWhenBuiltWithOne) {
    PlugFrame plain;
    EXPECT_EQ(query<IRunLoop>(plain.iface(), kIRunLoopIID), nullptr);
    EXPECT_EQ(plain.runLoop(), nullptr);

    PlugFrame frame(true);
    auto loop = queryRef<IRunLoop>(frame.iface(), kIRunLoopIID);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop.get(), frame.runLoop()->iface());
    // The count starts at 1 and the query adds one. The frame's own count stays at 1, so the two
    // objects are counted separately.
    EXPECT_EQ(frame.runLoop()->refCount(), 2u);
    EXPECT_EQ(frame.refCount(), 1u);
    loop.reset();
    EXPECT_EQ(frame.runLoop()->refCount(), 1u);
}

TEST(SupportPlugFrame, FireRunsRegisteredTimersUntilUnregistered) {
    PlugFrame frame(true);
    RunLoop& loop = *frame.runLoop();
    SelfStoppingTimer timer{{&kTimerTable}, loop.iface(), 0};
    ASSERT_EQ(TESTHOST_CALL(loop.iface(), registerTimer, &timer.face, 30), kResultOk);
    ASSERT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(loop.timers()[0].interval, 30u);
    // fire returns how many handlers ran: 1, then 1 for the tick that unregisters the handler from
    // inside its own callback, then 0.
    EXPECT_EQ(loop.fire(), 1);
    EXPECT_EQ(loop.fire(), 1);
    EXPECT_EQ(loop.fire(), 0);
    EXPECT_EQ(timer.ticks, 2);
    auto calls = loop.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, RunLoopMethod::UnregisterTimer);
    // The handler is already gone, so a second removal answers kResultFalse.
    EXPECT_EQ(TESTHOST_CALL(loop.iface(), unregisterTimer, &timer.face), kResultFalse);
}

TEST(SupportPlugFrame, RefusedTimerIsRecordedButNotRegistered) {
    PlugFrame frame(true);
    RunLoop& loop = *frame.runLoop();
    loop.setResult(RunLoopMethod::RegisterTimer, kResultFalse);
    SelfStoppingTimer timer{{&kTimerTable}, loop.iface(), 0};
    EXPECT_EQ(TESTHOST_CALL(loop.iface(), registerTimer, &timer.face, 30), kResultFalse);
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.calls().size(), 1u);
}

TEST(SupportPlugFrame, ResizeIsRecordedAnsweredAndHooked) {
    PlugFrame frame;
    frame.setResizeResult(kResultFalse);
    ViewRect seen{};
    frame.setResizeHook([&](IPlugView*, const ViewRect& r) { seen = r; });
    ViewRect r{0, 0, 400, 300};
    auto* view = reinterpret_cast<IPlugView*>(&r);  // only compared
    EXPECT_EQ(TESTHOST_CALL(frame.iface(), resizeView, view, &r), kResultFalse);
    auto calls = frame.resizes();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].view, view);
    EXPECT_EQ(calls[0].rect.right, 400);
    EXPECT_EQ(seen.bottom, 300);
}

}  // namespace
}  // namespace testhost
