/*
 * Steps a test desktop's time with advance and counts how often a callback given to uitimer::Start
 * has run. Start yields either an error or a stop function, and the tests follow both through
 * firing, stopping and failure. Besides the ticks they check the desktop's own counts of timers,
 * so a timer left running shows even when no tick does. The loading test sets up its own Desktop
 * and installs it with ScopedServices, while the others use the fixture's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tessel/ui/uitimer/uitimer.h"
#include "tests/support/mac/desktop_test.h"

namespace {

using namespace std::chrono_literals;
using namespace tessel;
using namespace tessel::ui;
using namespace testhost::mac;

using UITimer = DesktopTest;

TEST_F(UITimer, RefusesABadIntervalOrNoTick) {
    // The last value is the lowest the type can hold and has no positive counterpart, so a range
    // check that negated it would overflow.
    for (auto interval : {0ns, -1ns, std::chrono::nanoseconds(INT64_MIN)})
        EXPECT_EQ(uitimer::Start(interval, [] {}).error().message(), "uitimer: invalid interval or callback");
    EXPECT_TRUE(is(uitimer::Start(30ms, nullptr).error(), uitimer::ErrInvalid));
    // The refusal has to come before a timer is made; one created and then released would still
    // count here.
    EXPECT_EQ(desktop.timersCreated(), 0);
}

TEST_F(UITimer, FiresEveryIntervalUntilStoppedOnce) {
    int ticks = 0;
    auto stop = uitimer::Start(30ms, [&] { ++ticks; });
    ASSERT_TRUE(stop.ok());
    // The desktop takes seconds, so 30 ms arrives as 0.03.
    EXPECT_EQ(desktop.timerIntervals(), std::vector<double>{0.03});
    desktop.advance(29ms);
    EXPECT_EQ(ticks, 0);
    desktop.advance(1ms);
    EXPECT_EQ(ticks, 1);
    // Time goes from 30 ms to 90 ms, which adds the ticks at 60 and 90 to the first one.
    desktop.advance(60ms);
    EXPECT_EQ(ticks, 3);
    (*stop)();
    (*stop)();  // invalidated and released once: an over-release would be a problem
    desktop.advance(100ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(desktop.runningTimers(), 0u);
    EXPECT_EQ(desktop.liveCreated(), 0);
}

TEST_F(UITimer, AFailingTickIsLoggedAndFiresAgain) {
    int ticks = 0;
    auto stop = uitimer::Start(10ms, [&] {
        ++ticks;
        throw std::runtime_error("tick broke");
    });
    ASSERT_TRUE(stop.ok());
    // The second tick, at 20 ms, shows that the exception thrown at 10 ms neither ended the timer
    // nor escaped through advance.
    desktop.advance(20ms);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"uitimer: panic in tick: tick broke",
                                                        "uitimer: panic in tick: tick broke"}));
    (*stop)();
}

TEST_F(UITimer, ATickMayStopItselfAndStartOthers) {
    int outer = 0;
    int inner = 0;
    uitimer::Stop innerStop;
    uitimer::Stop self;
    auto stop = uitimer::Start(10ms, [&] {
        ++outer;
        self();
        innerStop = *uitimer::Start(5ms, [&] { ++inner; });
    });
    ASSERT_TRUE(stop.ok());
    // The tick calls self, which is empty until here; that works because no tick runs before the
    // first advance.
    self = *stop;
    desktop.advance(10ms);
    // The inner timer starts at 10 ms, so these 20 ms bring its ticks at 15, 20, 25 and 30, while
    // the outer one stays at 1.
    desktop.advance(20ms);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 4);
    innerStop();
}

TEST_F(UITimer, FailuresLeaveNoTimer) {
    desktop.failNext(Fail::CreateTimer);
    int ticks = 0;
    EXPECT_TRUE(is(uitimer::Start(10ms, [&] { ++ticks; }).error(), uitimer::ErrCreate));
    desktop.advance(50ms);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(desktop.runningTimers(), 0u);
}

TEST(UITimerLoading, AFailedLoadIsKeptForEveryLaterStart) {
    Desktop desktop;
    tessel::ui::mac::ScopedServices use(desktop);
    desktop.failLoad(Stage::Timer, Error("no CoreFoundation here"));
    EXPECT_EQ(uitimer::Start(10ms, [] {}).error().message(), "no CoreFoundation here");
    // The cause is removed, yet the next Start gives the old error and the load count stays at 1.
    desktop.failLoad(Stage::Timer, std::nullopt);
    EXPECT_EQ(uitimer::Start(10ms, [] {}).error().message(), "no CoreFoundation here");
    EXPECT_EQ(desktop.loads(Stage::Timer), 1);
    EXPECT_EQ(desktop.problems(), std::vector<std::string>{});
}

// Start and stop from other threads while the main thread runs the loop;
// ThreadSanitizer watches the registry.
TEST_F(UITimer, StartAndStopAreSafeFromAnyThread) {
    std::atomic<int> ticks{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                auto stop = uitimer::Start(1ms, [&] { ++ticks; });
                ASSERT_TRUE(stop.ok());
                std::this_thread::yield();
                (*stop)();
                (*stop)();
            }
        });
    }
    // Joining on a thread of its own leaves the main thread free to keep advancing the desktop;
    // done is set only after the last worker has ended.
    std::thread waiter([&] {
        for (auto& w : workers) w.join();
        done = true;
    });
    while (!done) desktop.advance(1ms);
    waiter.join();
    EXPECT_EQ(desktop.runningTimers(), 0u);
    // Four workers start 50 timers each. The ticks are not checked, since scheduling decides
    // whether a timer comes due before it is stopped.
    EXPECT_EQ(desktop.timersCreated(), 200);
}

}  // namespace
