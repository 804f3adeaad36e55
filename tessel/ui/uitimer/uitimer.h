#pragma once

// Repeating callbacks on the main run loop (CoreFoundation timers in the
// common modes, so they fire while menus track or windows resize).

#include <chrono>
#include <functional>

#include "tessel/base/error.h"

namespace tessel::ui::uitimer {

using Tick = std::function<void()>;
// Stops the timer on its first call; later calls do nothing. [any]
using Stop = std::function<void()>;

inline const Error& ErrInvalid = Error::Sentinel("uitimer: invalid interval or callback");
inline const Error& ErrCreate = Error::Sentinel("uitimer: CFRunLoopTimerCreate failed");

// [any] Starts tick every `interval`, first one interval from now. Ticks run
// on the main thread; one that throws is logged ("uitimer: panic in tick:
// ...") and fires again next time. A tick may start and stop timers, its
// own included.
Result<Stop> Start(std::chrono::nanoseconds interval, Tick tick);

}  // namespace tessel::ui::uitimer
