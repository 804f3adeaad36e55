#pragma once

// The timer handler object a view hands the host's run loop: it runs the
// callback stored under its handle on every onTimer, until it is stopped.

#include <cstdint>

#include "tessel/bridge/run_loop_handler.h"

namespace tessel::bridge {

using timerHandler = runLoopHandler<vst3::ITimerHandlerVtbl>;

extern const vst3::ITimerHandlerVtbl timer_vtable;

// [main] Registers a timer of `ms` milliseconds for the callback under
// handle h on the run loop of frame. Null, with nothing left behind, when
// there is no frame, the frame offers no IRunLoop, the handler cannot be
// made or the run loop refuses.
timerHandler* startHostTimer(vst3::IPlugFrame* frame, uintptr_t h, uint64_t ms);

// [main] Later ticks do nothing; unregisters the handler, then drops the
// run loop and the handler's own reference.
void stopHostTimer(timerHandler* handler);

}  // namespace tessel::bridge
