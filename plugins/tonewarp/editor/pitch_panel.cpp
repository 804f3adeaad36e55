/*
 * Opens the editor's panel and arranges its periodic tick. On a platform with a panel tick, the
 * window gets the interval and callback itself; otherwise the window opens without a tick and the
 * host loop's timer runs it. The returned pitchPanel holds the window and the timer's stop
 * function, and Close releases them in that order of dependence, the timer first.
 */
#include "plugins/tonewarp/editor/pitch_panel.h"

#include <utility>

#include "tessel/ui/native/window.h"
#include "tessel/vst3/stream.h"

namespace tonewarp {

using tessel::ui::orrinpanel::OpenPanel;

std::vector<pitchPanelPlatform> productPanelPlatforms() {
    return {{tessel::ui::native::kPlatformNSView, TickSource::Panel},
            {tessel::ui::native::kPlatformX11, TickSource::Host}};
}

void pitchPanel::Close() {
    // stopTick is cleared before it is called, so a second or nested Close does not stop the timer
    // twice.
    if (stopTick) std::exchange(stopTick, nullptr)();
    if (window) window->Close();
}

tessel::Result<pitchPanel> openPitchPanel(const pitchPanelPlatform& platform, uintptr_t parent, pitchSize size,
                                          std::chrono::nanoseconds interval, std::function<void()> tick,
                                          tessel::ui::orrinpanel::Pointer pointer,
                                          const tessel::ui::native::HostLoop& loop) {
    pitchPanel panel;
    if (platform.tick == TickSource::Panel) {
        auto window = OpenPanel(platform.name, parent, size.Width, size.Height, interval, std::move(tick),
                                std::move(pointer), loop);
        if (!window.ok()) return window.error();
        panel.window = std::move(*window);
        return panel;
    }
    // Checked before opening, so a host without timers never sees a window appear and vanish.
    if (!loop.startTimer) return tessel::Errorf("start timer: {}", tessel::vst3::ErrNotImplemented);
    auto window = OpenPanel(platform.name, parent, size.Width, size.Height, std::chrono::nanoseconds(0), nullptr,
                            std::move(pointer), loop);
    if (!window.ok()) return window.error();
    panel.window = std::move(*window);
    auto stop = loop.startTimer(interval, std::move(tick));
    if (!stop.ok()) {
        // The window is already open here and has to be closed before the error is returned.
        panel.Close();
        return stop.error();
    }
    panel.stopTick = std::move(*stop);
    return panel;
}

}  // namespace tonewarp
