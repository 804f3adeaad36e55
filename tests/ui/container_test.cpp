/*
 * Checks the container view that cocoa::Open puts into a parent: where it sits, its optional
 * timer, resizing, closing and failed opens. The tests work on the desktop object of DesktopTest,
 * which plays the part of AppKit: ticks are brought on with advance, and a fault is armed before
 * the call that should meet it. Most checks compare the parent's subviews and the running timers
 * after a close or a failure, since neither may leave anything there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tessel/ui/cocoa/view.h"
#include "tests/support/mac/desktop_test.h"

namespace {

using namespace std::chrono_literals;
using namespace tessel;
using namespace tessel::ui;
using namespace testhost::mac;

using Container = DesktopTest;

TEST_F(Container, SitsAtTheTopLeftCornerOfFlippedAndUnflippedParents) {
    m::Id flipped = desktop.newView({{0, 0}, {400, 300}}, true);
    desktop.place(flipped, parent);
    // An unflipped parent counts y from the bottom, so the top corner is at 300 - 128 = 172; a
    // flipped one counts from the top, so it is at 0.
    for (auto [in, y] : {std::pair{parent, 172.0}, std::pair{flipped, 0.0}}) {
        auto v = cocoa::Open(reinterpret_cast<uintptr_t>(in), 129, 128, 0ns, nullptr);
        ASSERT_TRUE(v.ok()) << v.error().message();
        const m::Rect f = desktop.frameOf((*v)->handle());
        EXPECT_EQ(f.origin.x, 0);
        EXPECT_EQ(f.origin.y, y);
        EXPECT_EQ(f.size.width, 129);
        EXPECT_EQ(f.size.height, 128);
        EXPECT_EQ(desktop.subviews(in).back(), (*v)->handle());
        EXPECT_EQ(desktop.classOf((*v)->handle()), "NSView");
    }
    // Each View closed itself on destruction.
    EXPECT_EQ(desktop.subviews(flipped).size(), 0u);
    EXPECT_EQ(desktop.subviews(parent), std::vector<m::Id>{flipped});
}

TEST_F(Container, TheTimerComesWithItsIntervalOrNotAtAll) {
    int ticks = 0;
    auto tick = [&] { ++ticks; };
    struct Case {
        std::chrono::nanoseconds interval;
        bool withTick;
        bool ok;
    };
    // Interval and callback must come together: zero with none opens without a timer, 30 ms with
    // one opens with it, and the mismatched pairs and the negative interval are refused.
    for (const Case& c : {Case{0ns, false, true}, Case{30ms, true, true}, Case{30ms, false, false},
                          Case{0ns, true, false}, Case{-1ms, true, false}}) {
        // The explicit Tick gives the conditional its type; a capturing lambda and nullptr have no
        // common one.
        auto v = cocoa::Open(parentHandle(), 10, 10, c.interval, c.withTick ? uitimer::Tick(tick) : nullptr);
        EXPECT_EQ(v.ok(), c.ok) << c.interval.count();
        if (!v.ok()) {
            EXPECT_EQ(v.error().message(), "invalid Cocoa editor attachment");
        }
    }
    auto v = cocoa::Open(parentHandle(), 10, 10, 30ms, tick);
    desktop.advance(30ms);
    EXPECT_EQ(ticks, 1);
    (*v)->Close();
    // Two more intervals pass after Close, and the count has to stay at 1.
    desktop.advance(60ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(desktop.runningTimers(), 0u);
}

TEST_F(Container, ResizeKeepsTheCornerAndFailsOnceClosed) {
    auto v = cocoa::Open(parentHandle(), 129, 128, 0ns, nullptr);
    ASSERT_TRUE(v.ok());
    m::Id child = (*v)->handle();
    ASSERT_TRUE((*v)->Resize(200, 100).ok());
    // The top edge is held, so y moves from 172 to 300 - 100 = 200.
    EXPECT_EQ(desktop.frameOf(child).origin.y, 200);
    EXPECT_EQ(desktop.frameOf(child).size.width, 200);
    EXPECT_EQ((*v)->Resize(0, 100).message(), "invalid Cocoa editor size or attachment");
    // Out of its superview only the size changes.
    desktop.place(child, nullptr);
    ASSERT_TRUE((*v)->Resize(50, 60).ok());
    // Without a superview there is no height to measure from, so y keeps 200 instead of becoming
    // 300 - 60 = 240.
    EXPECT_EQ(desktop.frameOf(child).origin.y, 200);
    EXPECT_EQ(desktop.frameOf(child).size.height, 60);
    desktop.place(child, parent);
    (*v)->Close();
    (*v)->Close();
    EXPECT_EQ((*v)->handle(), nullptr);
    EXPECT_TRUE(is((*v)->Resize(10, 10), cocoa::ErrInvalidResize));
    EXPECT_TRUE(desktop.subviews(parent).empty());
}

TEST_F(Container, FailuresLeaveNothingBehind) {
    desktop.failNext(Fail::CreateTimer);
    auto timerless = cocoa::Open(parentHandle(), 10, 10, 30ms, [] {});
    EXPECT_EQ(timerless.error().message(), "Cocoa editor timer: uitimer: CFRunLoopTimerCreate failed");
    // The added prefix must not hide the cause: the timer layer's error is still recognised
    // through it.
    EXPECT_TRUE(is(timerless.error(), uitimer::ErrCreate));
    desktop.failNext(Fail::NewView);
    EXPECT_EQ(cocoa::Open(parentHandle(), 10, 10, 0ns, nullptr).error().message(),
              "could not create the Cocoa editor view");
    Status offMain;
    // Joining before offMain is read makes the thread's write visible here.
    std::thread([&] { offMain = cocoa::Open(parentHandle(), 10, 10, 0ns, nullptr).status(); }).join();
    EXPECT_EQ(offMain.message(), "attach Cocoa editor on the AppKit main thread");
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_EQ(desktop.runningTimers(), 0u);
}

TEST(ContainerLoading, AFailedLoadIsKept) {
    for (bool classMissing : {false, true}) {
        // A failure is kept by the services it happened on, so each round needs its own Desktop.
        Desktop desktop;
        tessel::ui::mac::ScopedServices use(desktop);
        m::Id p = desktop.contentView(desktop.newWindow({100, 100}));
        const std::string want = classMissing ? "cocoa: class NSThread not found" : "cocoa: loading AppKit: nope";
        if (classMissing) {
            desktop.removeClass("NSThread");
        } else {
            desktop.failLoad(Stage::Container, Error(want));
        }
        // The second Open has to repeat the message while the load count stays at 1: the failure
        // is remembered, not retried.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cocoa::Open(reinterpret_cast<uintptr_t>(p), 10, 10, 0ns, nullptr).error().message(), want);
        EXPECT_EQ(desktop.loads(Stage::Container), 1);
        EXPECT_EQ(desktop.problems(), std::vector<std::string>{});
    }
}

}  // namespace
