/*
 * Stands in for a host's event loop, driven by hand from the test's thread. Descriptor watches and
 * timers share one list, where a negative descriptor marks a timer. pump polls the descriptors and
 * fire runs the timers, so neither triggers the other.
 */
#include "tests/support/x11/fd_loop.h"

#include <poll.h>

#include <algorithm>

namespace testhost::x11 {

using tessel::Result;
using tessel::ui::native::StopLoop;

tessel::ui::native::HostLoop FdLoop::loop() {
    auto add = [list = entries](int fd, std::function<void()> call) -> Result<StopLoop> {
        auto e = std::make_shared<entry>(entry{fd, std::move(call)});
        list->push_back(e);
        // The weak pointer keeps a stop function from holding the callback alive. Once the entry
        // is gone, lock gives null, nothing matches, and a repeated stop does nothing.
        return StopLoop([list, weak = std::weak_ptr<entry>(e)] {
            auto it = std::find(list->begin(), list->end(), weak.lock());
            if (it != list->end()) list->erase(it);
        });
    };
    tessel::ui::native::HostLoop l;
    // The interval is dropped: a timer ticks once per fire call.
    l.startTimer = [add](std::chrono::nanoseconds, std::function<void()> tick) { return add(-1, std::move(tick)); };
    l.watchFD = [add](int fd, std::function<void()> ready) { return add(fd, std::move(ready)); };
    return l;
}

int FdLoop::pump(std::chrono::milliseconds timeout) {
    // Holds shared pointers so that an entry stays alive while its callback runs, even if the
    // callback stops it. Indexes match those of fds.
    std::vector<std::shared_ptr<entry>> now;
    std::vector<pollfd> fds;
    for (const auto& e : *entries) {
        if (e->fd < 0) continue;
        now.push_back(e);
        // poll reports POLLHUP and POLLERR without being asked, and both count as ready below.
        fds.push_back({e->fd, POLLIN, 0});
    }
    // With nothing to watch this returns at once, without waiting out the timeout.
    if (fds.empty() || poll(fds.data(), fds.size(), int(timeout.count())) <= 0) return 0;
    int ran = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        // Still watched: an earlier callback may have stopped it.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (std::find(entries->begin(), entries->end(), now[i]) == entries->end()) continue;
        now[i]->call();
        ++ran;
    }
    return ran;
}

bool FdLoop::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        // Waits in short slices so that done is checked again even when no descriptor becomes
        // ready.
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

int FdLoop::fire() {
    // A copy, so callbacks may add or stop timers; added ones wait for the next fire.
    std::vector<std::shared_ptr<entry>> now = *entries;
    int ran = 0;
    for (const auto& e : now) {
        if (e->fd >= 0 || std::find(entries->begin(), entries->end(), e) == entries->end()) continue;
        e->call();
        ++ran;
    }
    return ran;
}

size_t FdLoop::watching() const {
    return size_t(std::count_if(entries->begin(), entries->end(), [](const auto& e) { return e->fd >= 0; }));
}

size_t FdLoop::timers() const { return entries->size() - watching(); }

std::vector<int> FdLoop::descriptors() const {
    std::vector<int> out;
    for (const auto& e : *entries)
        if (e->fd >= 0) out.push_back(e->fd);
    return out;
}

}  // namespace testhost::x11
