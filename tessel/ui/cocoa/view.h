#pragma once

// The container view: a plain NSView at the top-left corner of the host's
// view, which may own a UI timer that runs exactly as long as it does.

#include <chrono>
#include <cstdint>
#include <memory>

#include "tessel/base/error.h"
#include "tessel/ui/mac/services.h"
#include "tessel/ui/uitimer/uitimer.h"

namespace tessel::ui::cocoa {

inline const Error& ErrInvalidAttachment = Error::Sentinel("invalid Cocoa editor attachment");
inline const Error& ErrNotMainThread = Error::Sentinel("attach Cocoa editor on the AppKit main thread");
inline const Error& ErrCreateView = Error::Sentinel("could not create the Cocoa editor view");
inline const Error& ErrInvalidResize = Error::Sentinel("invalid Cocoa editor size or attachment");

class View {
public:
    View(mac::Services& services, mac::Id child) : services(services), child(child) {}
    ~View() { Close(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // [main] Resizes the container (not what it holds), keeping it at its
    // superview's top-left corner.
    Status Resize(int32_t width, int32_t height);
    // [main] Stops the timer, then takes the container off the screen.
    // Closing twice is harmless.
    void Close();

    // The container NSView, or nil once closed.
    mac::Id handle() const { return child; }

private:
    friend Result<std::unique_ptr<View>> Open(uintptr_t, int32_t, int32_t, std::chrono::nanoseconds, uitimer::Tick);

    mac::Services& services;
    mac::Id child;
    uitimer::Stop stop;
};

// [main] A container of width × height points in the NSView `parent`, with
// tick every `interval` when both are given (interval 0 and no tick: no
// timer). A failure leaves nothing behind.
Result<std::unique_ptr<View>> Open(uintptr_t parent, int32_t width, int32_t height, std::chrono::nanoseconds interval,
                                   uitimer::Tick tick);

}  // namespace tessel::ui::cocoa
