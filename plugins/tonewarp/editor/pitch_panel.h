#pragma once

// Where the pitch editor opens its panel: one entry per host platform type
// it supports, and the panel it gets there, with its 30 ms tick.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "plugins/tonewarp/editor/editor_geometry.h"
#include "tessel/base/error.h"
#include "tessel/bridge/editor.h"
#include "tessel/ui/native/host_loop.h"
#include "tessel/ui/orrinpanel/cocoa_window.h"

namespace tonewarp {

// Where a panel's tick comes from.
enum class TickSource {
    Panel,  // the panel's own timer: the container's UI timer on "NSView"
    Host,   // the view's timer (EditorContext::StartTimer), on the host's run loop
};

struct pitchPanelPlatform {
    std::string_view name;  // the host's platform type, which is also the panel's
    TickSource tick = TickSource::Panel;
};

// [any] The platforms the product's editor opens on: "NSView", and
// "X11EmbedWindowID" with its tick on the host's run loop.
std::vector<pitchPanelPlatform> productPanelPlatforms();

// An open panel: its window and, for a host tick, that timer's stop.
struct pitchPanel {
    std::unique_ptr<tessel::ui::orrinpanel::CocoaWindow> window;
    tessel::bridge::StopTimer stopTick;

    // [main] Stops the tick, then closes the window; no tick or event
    // arrives after. Closing twice is harmless.
    void Close();
};

// [main] A panel of size in parent on the platform, running tick every
// interval from the platform's tick source and handing its events to
// pointer; the host's run loop (the view's timers and descriptor watches)
// serves a host tick and the panel's surface where it needs one. A failure
// leaves nothing open; OpenPanel's errors and those of timers come back
// unchanged.
tessel::Result<pitchPanel> openPitchPanel(const pitchPanelPlatform& platform, uintptr_t parent, pitchSize size,
                                          std::chrono::nanoseconds interval, std::function<void()> tick,
                                          tessel::ui::orrinpanel::Pointer pointer,
                                          const tessel::ui::native::HostLoop& loop);

}  // namespace tonewarp
