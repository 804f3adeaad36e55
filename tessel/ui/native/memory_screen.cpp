/*
 * Implements surfaces that live in memory, so that code above can run without a display. A surface
 * turns injected events into calls of its Window's handler and keeps presented frames in its
 * BackingFrame, sized by the screen's scale. The screen holds only weak references, so closed or
 * destroyed surfaces drop out of its list. Timers run solely when fire is called, which keeps time
 * under the caller's control.
 */
#include "tessel/ui/native/memory_screen.h"

#include <algorithm>
#include <cmath>

namespace tessel::ui::native {

MemorySurface::MemorySurface(MemoryScreen& screen, int32_t width, int32_t height, InputMask input)
    : screen(screen), width(width), height(height), inputMask(input) {}

bool MemorySurface::inject(const Event& ev) { return !isClosed && dispatch(ev); }

// Pending is cleared before the dispatch, so the handler may ask for the clipboard again from
// within it. The result says that a request was answered, not that the handler consumed the event.
bool MemorySurface::deliverClipboard(const std::string& text, bool ok) {
    if (isClosed || !pastePending) return false;
    pastePending = false;
    Event ev;
    ev.Kind = EventClipboard;
    ev.Text = ok ? text : std::string();
    ev.Ok = ok;
    dispatch(ev);
    return true;
}

void MemorySurface::chooseMenu(uint64_t generation, long tag) { choice = std::make_pair(generation, tag); }

// A choice counts only for the menu it was made in: one stored for generation 3 yields nothing
// when 4 is asked for.
std::optional<long> MemorySurface::menuChoice(uint64_t generation) {
    if (!choice || choice->first != generation) return std::nullopt;
    return choice->second;
}

Status MemorySurface::present(const pixfmt::RGBAImage& image, pixfmt::Rect dirty) {
    if (isClosed) return ErrParentGone;
    const PixelSize size = backingSize();
    Result<bool> drawn = frame.update(image, dirty, size.width, size.height);
    if (!drawn.ok()) return drawn.error();
    // Only frames that update reports as drawn are counted.
    if (*drawn) ++presented;
    return OK();
}

void MemorySurface::focus() {
    if (isClosed || hasFocus) return;
    // Focus is recorded even without InputKeyboard; just the event is withheld.
    hasFocus = true;
    if ((inputMask & InputKeyboard) == 0) return;
    Event ev;
    ev.Kind = EventFocus;
    dispatch(ev);
}

void MemorySurface::setInput(InputMask mask) { inputMask = mask; }
void MemorySurface::setCursor(Cursor c) { cursorShown = c; }

void MemorySurface::requestClipboard() {
    if (!isClosed) pastePending = true;
}

double MemorySurface::scale() { return screen.scale(); }

PixelSize MemorySurface::backingSize() {
    // Rounds to the nearest pixel and keeps at least one: 101 points at scale 1.5 give 152, and 1
    // point at 0.25 gives 1.
    auto dim = [&](int32_t points) { return std::max(1, int(std::round(points * screen.scale()))); };
    return {dim(width), dim(height)};
}

void MemorySurface::close() {
    isClosed = true;
    hasFocus = false;
    frame.drop();
}

void MemoryScreen::setScale(double scale) {
    if (scale == backingScale) return;
    backingScale = scale;
    // The list holds strong references, so a handler may close or destroy surfaces during the
    // loop; inject skips closed ones.
    for (const auto& s : surfaces()) {
        Event ev;
        ev.Kind = EventScale;
        s->inject(ev);
    }
}

std::vector<std::shared_ptr<MemorySurface>> MemoryScreen::surfaces() {
    std::vector<std::shared_ptr<MemorySurface>> out;
    for (const auto& w : opened) {
        if (auto s = w.lock(); s && !s->closed()) out.push_back(std::move(s));
    }
    return out;
}

std::shared_ptr<MemorySurface> MemoryScreen::last() {
    auto all = surfaces();
    return all.empty() ? nullptr : all.back();
}

MemoryScreen::Stop MemoryScreen::startTimer(std::chrono::nanoseconds interval, std::function<void()> tick) {
    const uint64_t id = ++lastTimer;
    timers.push_back({id, interval, std::make_shared<std::function<void()>>(std::move(tick))});
    // The returned function finds its timer by id, so a second call removes nothing. It points at
    // this screen and must not outlive it.
    return [this, id] {
        timers.erase(std::remove_if(timers.begin(), timers.end(), [id](const timer& t) { return t.id == id; }),
                     timers.end());
    };
}

int MemoryScreen::fire() {
    const std::vector<timer> now = timers;
    int ran = 0;
    for (const timer& t : now) {
        // An earlier tick may have stopped this timer, so its id is looked up in the live list
        // first. Timers started by a tick wait for the next fire.
        const bool running = std::any_of(timers.begin(), timers.end(), [&](const timer& x) { return x.id == t.id; });
        if (!running) continue;
        (*t.tick)();
        ++ran;
    }
    return ran;
}

std::vector<std::chrono::nanoseconds> MemoryScreen::timerIntervals() const {
    std::vector<std::chrono::nanoseconds> out;
    for (const timer& t : timers) out.push_back(t.interval);
    return out;
}

Result<std::shared_ptr<Backend>> OpenMemoryBackend(uintptr_t parent, int32_t width, int32_t height, InputMask input) {
    // The number must come from handle(); it is cast back unchecked.
    MemoryScreen& screen = *reinterpret_cast<MemoryScreen*>(parent);
    auto surface = std::make_shared<MemorySurface>(screen, width, height, input);
    screen.opened.push_back(surface);
    return std::shared_ptr<Backend>(surface);
}

}  // namespace tessel::ui::native
