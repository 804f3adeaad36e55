/*
 * Runs repeating callbacks from main run loop timers. Start files the tick under a fresh id and
 * gives the timer only that id; callout looks it up at each fire, and Stop erases it before
 * invalidating and releasing the timer. The registry belongs to the services object, and its mutex
 * guards the ids and ticks.
 */
#include "tessel/ui/uitimer/uitimer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "tessel/base/containment.h"
#include "tessel/ui/mac/services.h"

namespace tessel::ui::uitimer {

namespace {

// The registry over one set of services; the mutex makes Start and stop
// safe from any thread.
struct registry {
    std::mutex mu;
    // The outcome of the single LoadTimer call; a failure is kept and returned by later Starts
    // too.
    std::optional<Status> loaded;
    uintptr_t last = 0;
    std::unordered_map<uintptr_t, std::shared_ptr<const Tick>> ticks;
};

registry& theRegistry(mac::Services& s) { return s.layerState<registry>(); }

void forget(mac::Services& s, uintptr_t id) {
    registry& r = theRegistry(s);
    std::lock_guard<std::mutex> lock(r.mu);
    r.ticks.erase(id);
}

// [main] Every fire of every timer.
void callout(mac::TimerRef, void* info) {
    mac::Services& s = mac::Current();
    mac::Pool pool(s);
    std::shared_ptr<const Tick> tick;
    {
        registry& r = theRegistry(s);
        std::lock_guard<std::mutex> lock(r.mu);
        if (auto it = r.ticks.find(reinterpret_cast<uintptr_t>(info)); it != r.ticks.end()) tick = it->second;
    }
    // The lock is already released, so a tick can call Start or its own Stop without deadlock, and
    // the copied shared_ptr keeps it alive if it stops itself.
    if (tick) ContainToLog("uitimer: panic in tick", [&] { (*tick)(); });
}

}  // namespace

Result<Stop> Start(std::chrono::nanoseconds interval, Tick tick) {
    if (interval.count() <= 0 || !tick) return ErrInvalid;
    mac::Services& s = mac::Current();
    registry& r = theRegistry(s);
    uintptr_t id = 0;
    {
        std::lock_guard<std::mutex> lock(r.mu);
        if (!r.loaded) r.loaded = s.LoadTimer();
        if (!r.loaded->ok()) return r.loaded->error();
        id = ++r.last;
        r.ticks.emplace(id, std::make_shared<const Tick>(std::move(tick)));
    }
    const int64_t ns = interval.count();
    const double seconds = double(ns / 1000000000) + double(ns % 1000000000) / 1e9;
    mac::TimerRef timer = s.CreateTimer(s.AbsoluteTimeNow() + seconds, seconds, callout, reinterpret_cast<void*>(id));
    if (timer == nullptr) {
        forget(s, id);
        return ErrCreate;
    }
    s.AddTimerToMainRunLoop(timer);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    return Stop([&s, id, timer, stopped] {
        // Copies of a Stop share this flag, and exchange lets one caller through, so the timer is
        // released once.
        if (stopped->exchange(true)) return;
        forget(s, id);
        s.InvalidateTimer(timer);
        s.CFRelease(timer);
    });
}

}  // namespace tessel::ui::uitimer
