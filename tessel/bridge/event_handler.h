#pragma once

// The event handler object a view hands the host's run loop for a file
// descriptor (on Linux, the X connection's): it runs the callback stored
// under its handle on every onFDIsSet, until it is stopped.

#include <cstdint>

#include "tessel/bridge/run_loop_handler.h"

namespace tessel::bridge {

using eventHandler = runLoopHandler<vst3::IEventHandlerVtbl>;

extern const vst3::IEventHandlerVtbl event_handler_vtable;

// [main] Registers a handler for fd on loop (taking over the caller's
// reference to it) that runs the callback under handle h. Null, with the
// run loop's reference dropped and its answer in *answer, when the handler
// cannot be made or the run loop refuses.
eventHandler* startHostEventHandler(vst3::IRunLoop* loop, uintptr_t h, int32_t fd, vst3::tresult* answer);

// [main] Later calls do nothing; unregisters the handler from the run loop
// it holds, then drops that run loop and the handler's own reference.
void stopHostEventHandler(eventHandler* handler);

}  // namespace tessel::bridge
