/*
 * Connects a platform backend to the one handler that receives its input. Open picks the backend
 * by name and adopts it; calls then go down from Window to Backend, and events come back up
 * through the backend's raw pointer to its Window. That pointer is cleared when the Window dies,
 * so a backend that outlives it delivers nothing.
 */
#include "tessel/ui/native/window.h"

#include "tessel/ui/native/cocoa_backend.h"
#include "tessel/ui/native/memory_screen.h"
#include "tessel/ui/native/x11_backend.h"

namespace tessel::ui::native {

bool Backend::dispatch(const Event& ev) { return window != nullptr && window->dispatch(ev); }

void Backend::dispatchBlur(ButtonMask& held) {
    if (held != 0) {
        // Cleared before the dispatch, so no held button remains if the handler re-enters.
        held = 0;
        Event ev;
        ev.Kind = EventCancel;
        dispatch(ev);
    }
    // If the cancel closed or destroyed the Window, this second dispatch returns false without
    // reaching the handler.
    Event ev;
    ev.Kind = EventBlur;
    dispatch(ev);
}

Window::Window(Handler h) : handler(h ? std::make_shared<const Handler>(std::move(h)) : nullptr) {}

void Window::adopt(std::shared_ptr<Backend> b) {
    backend = std::move(b);
    backend->window = this;
}

Window::~Window() {
    Close();
    if (backend) backend->window = nullptr;
}

void Window::Close() {
    if (isClosed) return;
    // Set before the backend closes, so a nested Close returns at once and events raised meanwhile
    // are refused.
    isClosed = true;
    if (backend) backend->close();
}

Status Window::present(const pixfmt::RGBAImage& image, pixfmt::Rect dirty) { return backend->present(image, dirty); }

void Window::focus() {
    if (!isClosed) backend->focus();
}

void Window::setInput(InputMask mask) { backend->setInput(mask); }
void Window::setCursor(Cursor cursor) { backend->setCursor(cursor); }

void Window::requestClipboard() {
    if (!isClosed) backend->requestClipboard();
}

uint64_t Window::beginMenu() { return backend->beginMenu(); }
std::optional<long> Window::menuChoice(uint64_t generation) { return backend->menuChoice(generation); }
double Window::scale() { return backend->scale(); }
PixelSize Window::backingSize() { return backend->backingSize(); }

bool Window::dispatch(const Event& ev) {
    if (isClosed || !handler) return false;
    // Kept for the call: the handler may destroy this Window.
    std::shared_ptr<const Handler> h = handler;
    // After this call the Window may no longer exist, so no member may be touched here.
    return (*h)(*this, ev);
}

Result<std::unique_ptr<Window>> Open(std::string_view platform, uintptr_t parent, int32_t width, int32_t height,
                                     InputMask input, Handler handler, const HostLoop& loop) {
    if (parent == 0 || width <= 0 || height <= 0) return ErrInvalidParent;
    std::unique_ptr<Window> w(new Window(std::move(handler)));
    // One line per platform.
    Result<std::shared_ptr<Backend>> backend = ErrUnsupported;
    if (platform == kPlatformNSView) {
        backend = OpenCocoaBackend(parent, width, height, input);
    } else if (platform == kPlatformX11) {
        backend = OpenX11Backend(parent, width, height, input, loop);
    } else if (platform == kPlatformMemory) {
        backend = OpenMemoryBackend(parent, width, height, input);
    }
    if (!backend.ok()) return backend.error();
    // Until this point the backend has no Window, and anything it dispatches is dropped.
    w->adopt(std::move(*backend));
    return w;
}

}  // namespace tessel::ui::native
