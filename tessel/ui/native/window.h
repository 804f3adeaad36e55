#pragma once

// The native surface: a rectangle inside a host's parent view that shows
// whole RGBA frames and hands the user's input to one handler as Event
// records. A Window owns one backend, chosen by the platform name.
//
// Everything here runs on the main thread. A handler may close its Window,
// and may even destroy it; the backend checks after every dispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "tessel/base/error.h"
#include "tessel/ui/native/event.h"
#include "tessel/ui/native/host_loop.h"
#include "tessel/ui/pixfmt/image.h"

namespace tessel::ui::native {

inline constexpr std::string_view kPlatformNSView = "NSView";
// A child of the host's X window; parent is the window's ID.
inline constexpr std::string_view kPlatformX11 = "X11EmbedWindowID";
// Presents into memory and takes injected events: see MemoryScreen.
inline constexpr std::string_view kPlatformMemory = "Memory";

inline const Error& ErrInvalidParent = Error::Sentinel("native: invalid parent or size");
inline const Error& ErrUnsupported = Error::Sentinel("native: unsupported");
inline const Error& ErrWrongThread = Error::Sentinel("native: not on the UI thread");
inline const Error& ErrParentGone = Error::Sentinel("native: parent window is gone");

class Window;

// True when the event was consumed.
using Handler = std::function<bool(Window&, const Event&)>;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a platform puts behind a Window. [main]
class Backend {
public:
    virtual ~Backend() = default;
    // Shows image; dirty is the part that changed.
    virtual Status present(const pixfmt::RGBAImage& image, pixfmt::Rect dirty) = 0;
    virtual void focus() = 0;
    virtual void setInput(InputMask mask) = 0;
    virtual void setCursor(Cursor cursor) = 0;
    // Delivers the clipboard's text later, as an EventClipboard.
    virtual void requestClipboard() = 0;
    // Starts a menu: a choice made in it reports this generation.
    virtual uint64_t beginMenu() { return 0; }
    virtual std::optional<long> menuChoice(uint64_t) { return std::nullopt; }
    virtual double scale() = 0;
    virtual PixelSize backingSize() = 0;
    // Takes the view off the screen; it shows and delivers nothing after.
    virtual void close() = 0;

protected:
    // Hands ev to the Window's handler, if the Window is still there.
    bool dispatch(const Event& ev);
    // Focus went away: buttons still held are dropped with an EventCancel,
    // then EventBlur follows (neither reaches a Window the cancel closed).
    void dispatchBlur(ButtonMask& held);

private:
    friend class Window;
    Window* window = nullptr;
};

class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Closes it.
    ~Window();

    // [main] Closes the backend, once. A closed Window dispatches and
    // presents nothing.
    void Close();
    bool closed() const { return isClosed; }

    // [main] Shows image, of which dirty changed; ErrParentGone once
    // closed.
    Status present(const pixfmt::RGBAImage& image, pixfmt::Rect dirty);
    void focus();                  // [main]
    void setInput(InputMask mask); // [main]
    void setCursor(Cursor cursor); // [main]
    void requestClipboard();       // [main]
    uint64_t beginMenu();          // [main]
    std::optional<long> menuChoice(uint64_t generation);  // [main]
    double scale();                // [main] the backing scale last measured
    PixelSize backingSize();       // [main]

    // [main] The handler's answer; false when closed or without handler.
    bool dispatch(const Event& ev);

private:
    friend Result<std::unique_ptr<Window>> Open(std::string_view, uintptr_t, int32_t, int32_t, InputMask, Handler,
                                                const HostLoop&);
    explicit Window(Handler handler);
    void adopt(std::shared_ptr<Backend> b);

    std::shared_ptr<Backend> backend;
    std::shared_ptr<const Handler> handler;
    bool isClosed = false;
};

// [main] A width × height surface in `parent` (the platform's parent
// handle; an NSView for "NSView", an X window ID for "X11EmbedWindowID",
// a MemoryScreen for "Memory"). On X11 the host's run loop serves the
// surface's connection; the other platforms do not use it.
Result<std::unique_ptr<Window>> Open(std::string_view platform, uintptr_t parent, int32_t width, int32_t height,
                                     InputMask input, Handler handler, const HostLoop& loop = {});

}  // namespace tessel::ui::native
