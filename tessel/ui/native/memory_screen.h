#pragma once

// The in-memory platform ("Memory"): surfaces that present into a buffer at
// the screen's backing scale and take their input as injected Event
// records, so the layers above can be run and looked at anywhere. A
// MemoryScreen is the parent of its surfaces; pass handle() to Open.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/ui/native/backing_frame.h"
#include "tessel/ui/native/window.h"

namespace tessel::ui::native {

class MemoryScreen;

// One surface on a MemoryScreen, as the test sees it. [main]
class MemorySurface final : public Backend {
public:
    MemorySurface(MemoryScreen& screen, int32_t width, int32_t height, InputMask input);

    // Hands ev to the Window's handler as the platform would; false when
    // not consumed or the surface is closed.
    bool inject(const Event& ev);
    // Delivers the clipboard requested with requestClipboard: text, or
    // none when ok is false. False when nothing was requested.
    bool deliverClipboard(const std::string& text, bool ok);
    // Picks a menu item for the menu of that generation.
    void chooseMenu(uint64_t generation, long tag);

    // The frame on screen: R, G, B, 255 per pixel, at backing resolution.
    std::span<const uint8_t> pixels() const { return frame.bytes(); }
    PixelSize pixelSize() const { return {frame.width(), frame.height()}; }
    int presents() const { return presented; }
    PixelSize size() const { return {width, height}; }
    InputMask input() const { return inputMask; }
    Cursor cursor() const { return cursorShown; }
    bool focused() const { return hasFocus; }
    bool closed() const { return isClosed; }

    // Backend.
    Status present(const pixfmt::RGBAImage& image, pixfmt::Rect dirty) override;
    void focus() override;
    void setInput(InputMask mask) override;
    void setCursor(Cursor cursor) override;
    void requestClipboard() override;
    uint64_t beginMenu() override { return ++menuGeneration; }
    std::optional<long> menuChoice(uint64_t generation) override;
    double scale() override;
    PixelSize backingSize() override;
    void close() override;

private:
    friend class MemoryScreen;
    MemoryScreen& screen;
    int32_t width;
    int32_t height;
    InputMask inputMask;
    BackingFrame frame;
    int presented = 0;
    Cursor cursorShown = CursorArrow;
    bool hasFocus = false;
    bool isClosed = false;
    bool pastePending = false;
    uint64_t menuGeneration = 0;
    std::optional<std::pair<uint64_t, long>> choice;
};

class MemoryScreen {
public:
    explicit MemoryScreen(double scale = 1) : backingScale(scale) {}
    MemoryScreen(const MemoryScreen&) = delete;
    MemoryScreen& operator=(const MemoryScreen&) = delete;

    // The parent handle for Open and OpenPanel.
    uintptr_t handle() { return reinterpret_cast<uintptr_t>(this); }

    double scale() const { return backingScale; }
    // [main] Later presents use it; open surfaces get an EventScale.
    void setScale(double scale);
    // [main] Every surface opened here that is still open, oldest first.
    std::vector<std::shared_ptr<MemorySurface>> surfaces();
    // [main] The newest open surface, or null.
    std::shared_ptr<MemorySurface> last();

    // A hand-driven clock for panels on this screen: timers run only when
    // fire() runs them. [main]
    using Stop = std::function<void()>;
    Stop startTimer(std::chrono::nanoseconds interval, std::function<void()> tick);
    // Runs every running timer's tick once (of a copy, so a tick may stop
    // timers); returns how many ran.
    int fire();
    std::vector<std::chrono::nanoseconds> timerIntervals() const;

    // Container sizes a panel on this screen asked for.
    void recordResize(int32_t width, int32_t height) { resizeLog.push_back({width, height}); }
    const std::vector<PixelSize>& resizes() const { return resizeLog; }

private:
    friend Result<std::shared_ptr<Backend>> OpenMemoryBackend(uintptr_t, int32_t, int32_t, InputMask);
    struct timer {
        uint64_t id;
        std::chrono::nanoseconds interval;
        std::shared_ptr<std::function<void()>> tick;
    };
    double backingScale;
    std::vector<std::weak_ptr<MemorySurface>> opened;
    std::vector<timer> timers;
    uint64_t lastTimer = 0;
    std::vector<PixelSize> resizeLog;
};

// [main] A surface on the MemoryScreen whose handle() is parent.
Result<std::shared_ptr<Backend>> OpenMemoryBackend(uintptr_t parent, int32_t width, int32_t height, InputMask input);

}  // namespace tessel::ui::native
