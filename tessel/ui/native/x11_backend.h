#pragma once

// The "X11EmbedWindowID" backend: a child window at the top-left corner of
// the host's X window, on an X connection of its own whose descriptor the
// host's run loop serves. It shows the presented frames at one pixel per
// point (through MIT-SHM where the server offers it), repaints the last
// one on Expose, and turns the connection's input into the same Event
// records as the "NSView" backend.

#include <cstdint>
#include <memory>

#include "tessel/base/error.h"
#include "tessel/ui/native/host_loop.h"
#include "tessel/ui/native/window.h"

namespace tessel::ui::native {

inline const Error& ErrNoRunLoop = Error::Sentinel("native: the host offers no run loop for the X connection");
inline const Error& ErrNoDisplay = Error::Sentinel("native: no X display");
inline const Error& ErrNotXWindow = Error::Sentinel("native: parent is not an X window");

// [main] Loads libxcb once (the outcome is kept), connects to $DISPLAY and
// places a window of width × height in the X window `parent`. Fails, with
// nothing left behind, without loop.watchFD (ErrNoRunLoop), without a
// display (ErrNoDisplay), for a parent that is no window (ErrNotXWindow),
// or when the host's run loop will not take the connection.
Result<std::shared_ptr<Backend>> OpenX11Backend(uintptr_t parent, int32_t width, int32_t height, InputMask input,
                                                const HostLoop& loop);

}  // namespace tessel::ui::native
