#include "tessel/bridge/editor_host_loop.h"

namespace tessel::bridge {

ui::native::HostLoop HostLoopOf(const EditorContext& context) {
    ui::native::HostLoop loop;
    loop.startTimer = [context](std::chrono::nanoseconds interval, std::function<void()> tick) {
        return context.StartTimer(interval, std::move(tick));
    };
    loop.watchFD = [context](int fd, std::function<void()> ready) { return context.WatchFD(fd, std::move(ready)); };
    return loop;
}

}  // namespace tessel::bridge
