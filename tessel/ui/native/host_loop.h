#pragma once

// The host's run loop as a surface and a panel use it: on Linux the
// IRunLoop of the host's frame, reached through the editor's context.
// Either operation may be empty when there is none.

#include <chrono>
#include <functional>

#include "tessel/base/error.h"

namespace tessel::ui::native {

// Stops what was started; later calls do nothing. [main]
using StopLoop = std::function<void()>;

struct HostLoop {
    // [main] Runs tick every interval.
    std::function<Result<StopLoop>(std::chrono::nanoseconds interval, std::function<void()> tick)> startTimer;
    // [main] Runs ready whenever fd can be read.
    std::function<Result<StopLoop>(int fd, std::function<void()> ready)> watchFD;
};

}  // namespace tessel::ui::native
