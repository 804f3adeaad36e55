#pragma once

// The panel layer: a native surface inside a container view, whose events
// become CocoaEvent records and which presents whole RGBA frames. Runs on
// the main thread; its callbacks may close, and even destroy, the window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "tessel/base/error.h"
#include "tessel/ui/cocoa/view.h"
#include "tessel/ui/native/host_loop.h"
#include "tessel/ui/native/memory_screen.h"
#include "tessel/ui/native/window.h"
#include "tessel/ui/orrinpanel/cocoa_event.h"
#include "tessel/ui/uitimer/uitimer.h"

namespace tessel::ui::orrinpanel {

inline const Error& ErrInvalidX11Attachment = Error::Sentinel("invalid X11 editor attachment");

using Pointer = std::function<void(const CocoaEvent&)>;
// (raw key code, Shift held, key down) → consumed.
using Keys = std::function<bool(uint16_t rawKey, bool shift, bool down)>;

class CocoaWindow {
public:
    ~CocoaWindow() { Close(); }
    CocoaWindow(const CocoaWindow&) = delete;
    CocoaWindow& operator=(const CocoaWindow&) = delete;

    // [main] Presents the first width·height·4 bytes of pixels (R, G, B, A,
    // rows width·4 bytes apart) as the whole frame; true when it reached
    // the screen.
    bool Draw(std::span<const uint8_t> pixels, int32_t width, int32_t height);
    // [main] Resizes the container; the surface keeps its frame.
    Status Resize(int32_t width, int32_t height);
    // [main] Closes the surface, then the container and its timer.
    void Close();
    // [main] The key callback; empty declines every key.
    void SetKeys(Keys keys);
    // [main] The surface, for focus and setInput (ask closed() first).
    native::Window* Surface() { return surface.get(); }

private:
    friend Result<std::unique_ptr<CocoaWindow>> OpenPanel(std::string_view, uintptr_t, int32_t, int32_t,
                                                          std::chrono::nanoseconds, uitimer::Tick, Pointer,
                                                          const native::HostLoop&);
    struct callbacks {
        Pointer pointer;
        Keys keys;
    };
    CocoaWindow() = default;

    std::unique_ptr<cocoa::View> view;  // NSView only
    std::unique_ptr<native::Window> surface;
    std::shared_ptr<callbacks> calls;
    std::function<void()> stopTimer;  // the tick on the memory screen or the host's run loop
    native::MemoryScreen* screen = nullptr;       // the memory platform's parent
};

// [main] The panel on "NSView": a container of width × height points
// in the NSView parent (ticking every interval when a tick is given) with a
// surface of the same size in it. A failure leaves nothing behind.
Result<std::unique_ptr<CocoaWindow>> OpenCocoa(uintptr_t parent, int32_t width, int32_t height,
                                               std::chrono::nanoseconds interval, uitimer::Tick tick, Pointer pointer);

// [main] OpenCocoa for a platform by name: "NSView" as above;
// "X11EmbedWindowID" (native::kPlatformX11), where parent is the host's X
// window, the surface sits in it directly and both the surface's
// connection and the tick run on the host's run loop (loop, required);
// or "Memory" (native::kPlatformMemory), where parent is a
// native::MemoryScreen, the surface sits in it directly and the tick runs
// on the screen's clock. A failure leaves nothing behind.
Result<std::unique_ptr<CocoaWindow>> OpenPanel(std::string_view platform, uintptr_t parent, int32_t width,
                                               int32_t height, std::chrono::nanoseconds interval, uitimer::Tick tick,
                                               Pointer pointer, const native::HostLoop& loop = {});

// [main] The surface handler: turns ev into a CocoaEvent for pointer, or a
// key for keys; true when consumed.
bool Handle(const native::Event& ev, const Pointer& pointer, const Keys& keys);

}  // namespace tessel::ui::orrinpanel
