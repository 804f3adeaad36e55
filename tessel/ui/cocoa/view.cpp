/*
 * Puts a plain child NSView into a host's view and optionally starts a timer with it. Open checks
 * its arguments, loads the services, checks the thread, then creates the view and the timer; View
 * owns both until Close. Open and Resize place the child through the same TopLeftFrame.
 */
#include "tessel/ui/cocoa/view.h"

#include <optional>
#include <utility>

#include "tessel/ui/mac/geometry.h"

namespace tessel::ui::cocoa {

namespace {

struct loading {
    std::optional<Status> result;
};

// Binds the container's messages once per set of services.
Status load(mac::Services& s) {
    loading& l = s.layerState<loading>();
    // A failure is remembered too, so later calls with these services get the same error without
    // another attempt.
    if (l.result) return *l.result;
    Status st = s.LoadContainer();
    if (st.ok()) {
        for (const char* name : {"NSView", "NSThread", "NSEvent"}) {
            if (s.FindClass(name) == nullptr) {
                st = Errorf("cocoa: class {} not found", name);
                break;
            }
        }
    }
    l.result = st;
    return st;
}

}  // namespace

Result<std::unique_ptr<View>> Open(uintptr_t parent, int32_t width, int32_t height, std::chrono::nanoseconds interval,
                                   uitimer::Tick tick) {
    // Tick and interval go together: 16 ms without a tick is refused, as is a tick with 0.
    if (parent == 0 || width <= 0 || height <= 0 || interval.count() < 0 || bool(tick) != (interval.count() != 0))
        return ErrInvalidAttachment;
    mac::Services& s = mac::Current();
    if (Status st = load(s); !st.ok()) return st.error();
    // Comes after load, since the answer may need a message to NSThread.
    if (!s.IsMainThread()) return ErrNotMainThread;

    mac::Pool pool(s);
    const auto p = reinterpret_cast<mac::Id>(parent);
    const mac::Rect frame = mac::TopLeftFrame(s.Bounds(p), s.IsFlipped(p), width, height);
    mac::Id child = s.NewView(s.FindClass("NSView"), frame);
    if (child == nullptr) return ErrCreateView;
    s.AddSubview(p, child);
    auto view = std::make_unique<View>(s, child);
    if (tick) {
        Result<uitimer::Stop> stop = uitimer::Start(interval, std::move(tick));
        if (!stop.ok()) {
            view->Close();
            return Errorf("Cocoa editor timer: {}", stop.error());
        }
        view->stop = std::move(*stop);
    }
    return view;
}

Status View::Resize(int32_t width, int32_t height) {
    if (child == nullptr || width <= 0 || height <= 0) return ErrInvalidResize;
    mac::Pool pool(services);
    if (mac::Id super = services.Superview(child); super != nullptr) {
        // An unflipped parent measures y from the bottom, so a new height moves the origin: in a
        // parent 600 high, shrinking from 400 to 300 takes y from 200 to 300.
        services.SetFrame(child, mac::TopLeftFrame(services.Bounds(super), services.IsFlipped(super), width, height));
    } else {
        services.SetFrameSize(child, mac::Size{double(width), double(height)});
    }
    return OK();
}

void View::Close() {
    if (child == nullptr) return;
    // Cleared first, so a nested Close returns at once.
    mac::Id c = std::exchange(child, nullptr);
    uitimer::Stop s = std::move(stop);
    stop = nullptr;
    if (s) s();
    mac::Pool pool(services);
    services.RemoveFromSuperview(c);
    services.Release(c);
}

}  // namespace tessel::ui::cocoa
