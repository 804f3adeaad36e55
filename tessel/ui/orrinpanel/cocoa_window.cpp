/*
 * Opens an editor panel on one of three platforms and turns its native events into CocoaEvent
 * records and key calls. OpenPanel checks the request, builds a container view on NSView, opens
 * the surface, and starts the tick last. Input then runs from the surface's handler through Handle
 * to the callbacks, which the window and the handler share. Frames go the other way, through Draw
 * to the surface. Close undoes whatever has been opened so far, so the failure paths use it too.
 */
#include "tessel/ui/orrinpanel/cocoa_window.h"

#include <utility>

#include "tessel/base/log.h"
#include "tessel/ui/native/x11_backend.h"

namespace tessel::ui::orrinpanel {

using namespace tessel::ui::native;

namespace {

// Right stays false here; callers for which the button matters set it afterwards.
CocoaEvent pointerEvent(int kind, const Event& ev) {
    CocoaEvent c;
    c.Kind = kind;
    c.X = ev.X;
    c.Y = ev.Y;
    c.Control = (ev.Mods & ModControl) != 0;
    c.Fine = (ev.Mods & ModShift) != 0;
    c.Alt = (ev.Mods & ModAlt) != 0;
    return c;
}

}  // namespace

// The result tells the native layer whether the event was taken. Pointer events count as taken
// even when no pointer callback is set, whereas key events without a key callback do not.
bool Handle(const Event& ev, const Pointer& pointer, const Keys& keys) {
    auto send = [&](const CocoaEvent& c) {
        if (pointer) pointer(c);
        return true;
    };
    switch (ev.Kind) {
        case EventPress:
        case EventRelease: {
            // Other buttons are refused here, so a middle press yields no record and returns
            // false.
            if (ev.Button != ButtonLeft && ev.Button != ButtonRight) return false;
            CocoaEvent c = pointerEvent(ev.Kind == EventPress ? CocoaPress : CocoaRelease, ev);
            c.Right = ev.Button == ButtonRight;
            return send(c);
        }
        case EventMotion: {
            const bool left = (ev.Buttons & MaskOf(ButtonLeft)) != 0;
            const bool right = (ev.Buttons & MaskOf(ButtonRight)) != 0;
            if (!left && !right) return send(pointerEvent(CocoaHover, ev));
            CocoaEvent c = pointerEvent(CocoaDrag, ev);
            // Left wins when both buttons are held: left and right together give Right = false,
            // and only right alone gives true.
            c.Right = !left;
            return send(c);
        }
        case EventEnter:
            return send(pointerEvent(CocoaHover, ev));
        case EventLeave:
            return send(pointerEvent(CocoaLeave, ev));
        case EventWheel: {
            double vertical = ev.WheelY;
            const bool shift = (ev.Mods & ModShift) != 0;
            // A plain wheel turned with Shift held scrolls sideways; the
            // panel wants it as vertical.
            if (shift && !ev.Precise && vertical == 0 && ev.WheelX != 0) vertical = -ev.WheelX;
            CocoaEvent c = pointerEvent(CocoaWheel, ev);
            // pointerEvent put the pointer's x in X; the wheel delta replaces it, and the position
            // moves to PointerX. A wheel at x = 40 with delta 2 gives X = 2, PointerX = 40.
            c.X = vertical;
            c.PointerX = ev.X;
            return send(c);
        }
        case EventKeyDown:
        case EventKeyUp:
            if (!keys) return false;
            // Only the low 16 bits of the raw key are passed on, so 0x10041 arrives as 0x0041. The
            // callback's own answer decides whether the key was taken.
            return keys(uint16_t(ev.RawKey & 0xFFFF), (ev.Mods & ModShift) != 0, ev.Kind == EventKeyDown);
        case EventFocus: {
            // Focus changes carry no position or modifiers; those fields keep their zero defaults.
            CocoaEvent c;
            c.Kind = CocoaFocus;
            return send(c);
        }
        case EventBlur: {
            CocoaEvent c;
            c.Kind = CocoaCancel;
            return send(c);
        }
        default:
            return false;
    }
}

Result<std::unique_ptr<CocoaWindow>> OpenCocoa(uintptr_t parent, int32_t width, int32_t height,
                                               std::chrono::nanoseconds interval, uitimer::Tick tick, Pointer pointer) {
    return OpenPanel(kPlatformNSView, parent, width, height, interval, std::move(tick), std::move(pointer));
}

namespace {

// An interval and a tick come together or not at all.
bool validAttachment(uintptr_t parent, int32_t width, int32_t height, std::chrono::nanoseconds interval,
                     const uitimer::Tick& tick) {
    // A 10 ms interval without a tick fails, as does a tick with interval 0; neither of them set
    // is valid.
    return parent != 0 && width > 0 && height > 0 && interval.count() >= 0 && bool(tick) == (interval.count() != 0);
}

// A host hears only that the editor did not open; on X11, where a missing
// display or run loop is an everyday cause, the reason goes to the log.
Error logged(Error err) {
    Logf("{}", err);
    return err;
}

}  // namespace

Result<std::unique_ptr<CocoaWindow>> OpenPanel(std::string_view platform, uintptr_t parent, int32_t width,
                                               int32_t height, std::chrono::nanoseconds interval, uitimer::Tick tick,
                                               Pointer pointer, const HostLoop& loop) {
    std::unique_ptr<CocoaWindow> w(new CocoaWindow());
    w->calls = std::make_shared<CocoaWindow::callbacks>();
    w->calls->pointer = std::move(pointer);
    uintptr_t surfaceParent = parent;
    // The tick starts once the surface is open, on the memory screen's
    // clock or the host's run loop; on NSView the container runs it.
    std::function<Result<StopLoop>()> startTick;
    if (platform == kPlatformMemory) {
        if (!validAttachment(parent, width, height, interval, tick)) return cocoa::ErrInvalidAttachment;
        w->screen = reinterpret_cast<MemoryScreen*>(parent);
        // Captures by reference and moves the tick out, so it must run at most once and before
        // OpenPanel returns.
        if (tick) startTick = [&]() -> Result<StopLoop> { return w->screen->startTimer(interval, std::move(tick)); };
    } else if (platform == kPlatformX11) {
        if (!validAttachment(parent, width, height, interval, tick)) return ErrInvalidX11Attachment;
        if (tick) {
            // Checked before the surface opens, so there is nothing to undo.
            if (!loop.startTimer) return ErrNoRunLoop;
            startTick = [&] { return loop.startTimer(interval, std::move(tick)); };
        }
    } else if (platform == kPlatformNSView) {
        // The view takes the tick, so startTick stays empty on this path, and the surface is
        // placed inside the view rather than directly in the parent.
        Result<std::unique_ptr<cocoa::View>> view = cocoa::Open(parent, width, height, interval, std::move(tick));
        if (!view.ok()) return view.error();
        w->view = std::move(*view);
        surfaceParent = reinterpret_cast<uintptr_t>(w->view->handle());
    } else {
        return ErrUnsupported;
    }
    // The handler keeps the callbacks, not the window: a callback may
    // destroy the window while it runs.
    std::weak_ptr<CocoaWindow::callbacks> calls = w->calls;
    Result<std::unique_ptr<Window>> surface = native::Open(
        platform, surfaceParent, width, height, 0,
        [calls](Window&, const Event& ev) {
            // The locked pointer keeps the callbacks alive until Handle returns, even if one of
            // them destroys the window. Once they are gone, the lock fails and events are reported
            // as not taken.
            std::shared_ptr<CocoaWindow::callbacks> c = calls.lock();
            return c && Handle(ev, c->pointer, c->keys);
        },
        loop);
    if (!surface.ok()) {
        // On NSView the container is already open at this point and must be closed with the rest.
        w->Close();
        if (platform == kPlatformX11) return logged(Errorf("could not open Orrin X11 surface: {}", surface.error()));
        return Errorf("could not open Orrin Cocoa surface: {}", surface.error());
    }
    w->surface = std::move(*surface);
    if (startTick) {
        Result<StopLoop> stop = startTick();
        if (!stop.ok()) {
            w->Close();
            return logged(Errorf("X11 editor timer: {}", stop.error()));
        }
        w->stopTimer = std::move(*stop);
    }
    return w;
}

bool CocoaWindow::Draw(std::span<const uint8_t> pixels, int32_t width, int32_t height) {
    // Dividing the size avoids overflow in width × height × 4. For 100 × 50, 19999 bytes give 4999
    // pixels, then 49 full rows, and the frame is refused.
    if (width <= 0 || height <= 0 || pixels.size() / 4 / size_t(width) < size_t(height)) return false;
    // Rows are tightly packed at width × 4 bytes; any bytes beyond the last row are ignored.
    const pixfmt::RGBAImage image{pixels.first(size_t(width) * size_t(height) * 4), width * 4, {0, 0, width, height}};
    if (!surface || surface->closed()) return false;
    return surface->present(image, image.rect).ok();
}

Status CocoaWindow::Resize(int32_t width, int32_t height) {
    // With a container, its own result is the answer and the surface is not consulted.
    if (view) return view->Resize(width, height);
    if (!surface || surface->closed() || width <= 0 || height <= 0) return cocoa::ErrInvalidResize;
    // On X11 the surface is the panel's only window and keeps its size, as
    // a surface does in a container.
    if (screen != nullptr) screen->recordResize(width, height);
    return OK();
}

void CocoaWindow::Close() {
    // The surface goes before the view that hosts it.
    if (surface && !surface->closed()) surface->Close();
    if (view) view->Close();
    // Emptying stopTimer before the call means a repeated Close does not stop the timer twice.
    if (stopTimer) std::exchange(stopTimer, nullptr)();
}

void CocoaWindow::SetKeys(Keys keys) {
    // The handler reads the keys from the shared callbacks at each event, so a change applies from
    // the next key on without reopening the surface.
    if (calls) calls->keys = std::move(keys);
}

}  // namespace tessel::ui::orrinpanel
