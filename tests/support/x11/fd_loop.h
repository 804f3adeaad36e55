#pragma once

// A host run loop for surfaces in tests: it watches the descriptors the
// surface hands it with poll(), as a host's loop does, and keeps the
// timers, which run only when fire() runs them.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "tessel/ui/native/host_loop.h"

namespace testhost::x11 {

class FdLoop {
public:
    tessel::ui::native::HostLoop loop();

    // Waits up to timeout for a watched descriptor to become readable and
    // runs the callbacks of those that are; returns how many ran.
    int pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    // Pumps until done() holds or timeout passes; the final answer of done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // Runs every timer's tick once.
    int fire();

    size_t watching() const;
    size_t timers() const;
    std::vector<int> descriptors() const;

private:
    struct entry {
        int fd = -1;  // -1 for a timer
        std::function<void()> call;
    };
    std::shared_ptr<std::vector<std::shared_ptr<entry>>> entries = std::make_shared<std::vector<std::shared_ptr<entry>>>();
};

}  // namespace testhost::x11
