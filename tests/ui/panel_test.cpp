/*
 * Checks the panel window that turns native surface events into CocoaEvent records and shows
 * frames of pixel bytes. The first tests use the memory platform: MemoryPanel opens a window on a
 * MemoryScreen, a test injects events into the surface, and the records arrive in seen. The later
 * ones run OpenCocoa on the test desktop, where the surface sits inside a container view and both
 * must go away together. Inject's return value says whether the panel consumed the event, which
 * decides if a host would get it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tessel/ui/native/memory_screen.h"
#include "tessel/ui/orrinpanel/cocoa_window.h"
#include "tests/support/mac/desktop_test.h"

namespace {

using namespace std::chrono_literals;
using namespace tessel;
using namespace tessel::ui;
using namespace tessel::ui::native;
using namespace tessel::ui::orrinpanel;

// A panel on the memory platform: events go in as records, frames come out
// as bytes.
struct MemoryPanel {
    MemoryScreen screen;
    std::vector<CocoaEvent> seen;
    // Declared after screen and seen, so it is destroyed before them, while the screen it opened
    // on and the vector its callback fills still exist.
    std::unique_ptr<CocoaWindow> window;
    // Shared with the screen, so a test can still ask closed() or inject events after the window
    // is gone.
    std::shared_ptr<MemorySurface> surface;
    int ticks = 0;

    MemoryPanel() {
        // Both callbacks capture this, so a MemoryPanel has to stay where it was constructed;
        // moving it would leave them pointing at the old object.
        auto w = OpenPanel(kPlatformMemory, screen.handle(), 129, 128, 30ms, [this] { ++ticks; },
                           [this](const CocoaEvent& e) { seen.push_back(e); });
        EXPECT_TRUE(w.ok());
        window = std::move(*w);
        surface = screen.last();
    }
};

// The position is fixed at (12.5, 40), which the expected records below repeat.
Event pointer(EventKind kind, Button button = ButtonNone, ButtonMask held = 0, Modifiers mods = 0) {
    Event e;
    e.Kind = kind;
    e.X = 12.5;
    e.Y = 40;
    e.Button = button;
    e.Buttons = held;
    e.Mods = mods;
    return e;
}

TEST(Panel, SurfaceEventsBecomePointerRecords) {
    MemoryPanel p;
    const ButtonMask left = MaskOf(ButtonLeft);
    const ButtonMask right = MaskOf(ButtonRight);
    struct Case {
        const char* name;
        Event in;
        bool consumed;
        // Empty when the event must produce no record; in this table those are the events that are
        // not consumed.
        std::optional<CocoaEvent> out;
    };
    auto at = [](int kind, bool isRight = false) { return CocoaEvent{kind, 12.5, 40, 0, isRight}; };
    CocoaEvent modded = at(CocoaPress);
    modded.Control = modded.Fine = modded.Alt = true;
    // With left and right both held the drag counts as left, and a held middle button is just a
    // hover. Middle and fourth button presses or releases are left to the host. Blur arrives as a
    // cancel, and like focus its record keeps the default position.
    const Case cases[] = {
        {"left press", pointer(EventPress, ButtonLeft), true, at(CocoaPress)},
        {"right press", pointer(EventPress, ButtonRight), true, at(CocoaPress, true)},
        {"modifiers", pointer(EventPress, ButtonLeft, 0, ModControl | ModShift | ModAlt), true, modded},
        {"left release", pointer(EventRelease, ButtonLeft), true, at(CocoaRelease)},
        {"right release", pointer(EventRelease, ButtonRight), true, at(CocoaRelease, true)},
        {"middle press", pointer(EventPress, ButtonMiddle), false, std::nullopt},
        {"button 4 release", pointer(EventRelease, Button4), false, std::nullopt},
        {"left drag", pointer(EventMotion, ButtonNone, left), true, at(CocoaDrag)},
        {"right drag", pointer(EventMotion, ButtonNone, right), true, at(CocoaDrag, true)},
        {"both held", pointer(EventMotion, ButtonNone, left | right), true, at(CocoaDrag)},
        {"middle held", pointer(EventMotion, ButtonNone, MaskOf(ButtonMiddle)), true, at(CocoaHover)},
        {"hover", pointer(EventMotion), true, at(CocoaHover)},
        {"enter", pointer(EventEnter), true, at(CocoaHover)},
        {"leave", pointer(EventLeave), true, at(CocoaLeave)},
        {"focus", pointer(EventFocus), true, CocoaEvent{CocoaFocus}},
        {"blur", pointer(EventBlur), true, CocoaEvent{CocoaCancel}},
        {"cancel", pointer(EventCancel), false, std::nullopt},
        {"scale", pointer(EventScale), false, std::nullopt},
        {"clipboard", pointer(EventClipboard), false, std::nullopt},
        {"key without a callback", pointer(EventKeyDown), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // One panel serves the whole table, so records of the previous case are removed first.
        p.seen.clear();
        EXPECT_EQ(p.surface->inject(c.in), c.consumed) << c.name;
        if (c.out) {
            ASSERT_EQ(p.seen.size(), 1u) << c.name;
            EXPECT_EQ(p.seen[0], *c.out) << c.name;
        } else {
            EXPECT_TRUE(p.seen.empty()) << c.name;
        }
    }
}

TEST(Panel, WheelTurnedWithShiftScrollsVertically) {
    MemoryPanel p;
    struct Case {
        double wheelX, wheelY;
        bool precise;
        Modifiers mods;
        double want;
    };
    // Sideways travel replaces the vertical amount, with its sign turned, just when Shift is held,
    // the device is not precise and WheelY is zero: -3 becomes 3. With WheelY at 1 the result is
    // 1, and without Shift, or from a precise device, -3 gives 0.
    for (const Case& c : {Case{0, 2, false, 0, 2}, Case{-3, 0, false, ModShift, 3}, Case{-3, 0, true, ModShift, 0},
                          Case{-3, 1, false, ModShift, 1}, Case{-3, 0, false, 0, 0}}) {
        p.seen.clear();
        Event e = pointer(EventWheel, ButtonNone, 0, c.mods);
        e.WheelX = c.wheelX;
        e.WheelY = c.wheelY;
        e.Precise = c.precise;
        // The event is consumed and recorded even when the resulting amount is 0.
        EXPECT_TRUE(p.surface->inject(e));
        ASSERT_EQ(p.seen.size(), 1u);
        EXPECT_EQ(p.seen[0].Kind, CocoaWheel);
        // In a wheel record X holds the scroll amount, so the pointer's own x travels in PointerX.
        EXPECT_EQ(p.seen[0].X, c.want) << c.wheelX << " " << c.wheelY;
        EXPECT_EQ(p.seen[0].Y, 40);
        EXPECT_EQ(p.seen[0].PointerX, 12.5);
    }
}

TEST(Panel, KeysGoToTheKeyCallback) {
    MemoryPanel p;
    std::vector<std::tuple<uint16_t, bool, bool>> keys;
    p.window->SetKeys([&](uint16_t code, bool shift, bool down) {
        keys.emplace_back(code, shift, down);
        // The callback's answer becomes the result of inject: code 53 is consumed, code 7 is not.
        return code == 53;
    });
    Event e = pointer(EventKeyDown, ButtonNone, 0, ModShift);
    // 0x10035 & 0xFFFF is 0x35, which is 53.
    e.RawKey = 0x10035;  // only the low 16 bits reach the callback
    EXPECT_TRUE(p.surface->inject(e));
    e.Kind = EventKeyUp;
    e.RawKey = 7;
    e.Mods = 0;
    EXPECT_FALSE(p.surface->inject(e));
    EXPECT_EQ(keys, (std::vector<std::tuple<uint16_t, bool, bool>>{{53, true, true}, {7, false, false}}));
    EXPECT_TRUE(p.seen.empty());
}

TEST(Panel, DrawPresentsWholeFramesAndRefusesWhatItCannot) {
    MemoryPanel p;
    // Eight bytes more than a frame needs: a longer buffer is accepted, a shorter one is not.
    std::vector<uint8_t> pixels(129 * 128 * 4 + 8, 77);
    EXPECT_TRUE(p.window->Draw(pixels, 129, 128));
    EXPECT_EQ(p.surface->presents(), 1);
    EXPECT_EQ(p.surface->pixels()[0], 77);
    // The fourth byte is set to 255 even though the source holds 77 there.
    EXPECT_EQ(p.surface->pixels()[3], 255);
    EXPECT_FALSE(p.window->Draw(pixels, 0, 128));
    EXPECT_FALSE(p.window->Draw(pixels, 129, -1));
    EXPECT_FALSE(p.window->Draw(std::span<const uint8_t>(pixels).first(129 * 128 * 4 - 1), 129, 128));
    // The pixel count is 2^60, which wraps to 0 in 32 bits; a size check done that narrow would
    // let this frame through.
    EXPECT_FALSE(p.window->Draw(pixels, 1 << 30, 1 << 30));
    EXPECT_EQ(p.surface->presents(), 1);

    EXPECT_EQ(p.screen.timerIntervals(), std::vector<std::chrono::nanoseconds>{30ms});
    p.screen.fire();
    EXPECT_EQ(p.ticks, 1);
    p.window->Close();
    EXPECT_FALSE(p.window->Draw(pixels, 129, 128));
    EXPECT_TRUE(p.surface->closed());
    // Close took the timer away as well, so firing finds nothing to run.
    EXPECT_EQ(p.screen.fire(), 0);
    EXPECT_EQ(p.window->Resize(129, 128).message(), "invalid Cocoa editor size or attachment");
}

// The window is destroyed from inside its own event callback, so dispatch must not touch the
// window after the callback returns.
TEST(Panel, ACallbackMayDestroyTheWindow) {
    MemoryPanel p;
    int after = 0;
    auto w = OpenPanel(kPlatformMemory, p.screen.handle(), 10, 10, 0ns, nullptr, [&](const CocoaEvent&) {
        p.window.reset();
        // Runs after the window is gone and uses a captured reference, so the callback object
        // itself has to outlive the window until the call ends.
        ++after;
    });
    ASSERT_TRUE(w.ok());
    // Destroys the window MemoryPanel opened for itself, so p.surface belongs to that one and the
    // new surface has to be taken from last().
    p.window = std::move(*w);
    std::shared_ptr<MemorySurface> s = p.screen.last();
    EXPECT_TRUE(s->inject(pointer(EventPress, ButtonLeft)));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(p.window, nullptr);
    EXPECT_TRUE(s->closed());
    EXPECT_FALSE(s->inject(pointer(EventPress, ButtonLeft)));
}

using namespace testhost::mac;
using CocoaPanel = DesktopTest;

TEST_F(CocoaPanel, OpensASurfaceInAContainer) {
    std::vector<CocoaEvent> seen;
    int ticks = 0;
    auto w = OpenCocoa(parentHandle(), 129, 128, 30ms, [&] { ++ticks; }, [&](const CocoaEvent& e) { seen.push_back(e); });
    ASSERT_TRUE(w.ok()) << w.error().message();
    ASSERT_EQ(desktop.subviews(parent).size(), 1u);
    m::Id container = desktop.subviews(parent)[0];
    EXPECT_EQ(desktop.classOf(container), "NSView");
    ASSERT_EQ(desktop.subviews(container).size(), 1u);
    m::Id surface = desktop.subviews(container)[0];
    EXPECT_EQ(desktop.frameOf(surface).origin.y, 0);  // the flipped-or-not container is 129 × 128 too
    EXPECT_EQ((*w)->Surface()->scale(), 1);

    // The host gets the middle button; the panel keeps the left one.
    desktop.send(surface, "otherMouseDown:", desktop.mouse(OtherMouseDown, {5, 295}, 2));
    // The point is in window coordinates counted from the bottom: 300 - 295 = 5 from the top,
    // hence the record at (5, 5).
    desktop.send(surface, "mouseDown:", desktop.mouse(LeftMouseDown, {5, 295}));
    ASSERT_EQ(desktop.received(container).size(), 1u);
    // The refused middle press went up the view tree to the container, which is the surface's
    // superview.
    EXPECT_EQ(desktop.received(container)[0].selector, "otherMouseDown:");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (CocoaEvent{CocoaPress, 5, 5}));

    // The surface keeps its frame when the container grows.
    ASSERT_TRUE((*w)->Resize(200, 150).ok());
    EXPECT_EQ(desktop.frameOf(container).size.width, 200);
    EXPECT_EQ(desktop.frameOf(surface).size.width, 129);

    std::vector<uint8_t> pixels(129 * 128 * 4, 3);
    EXPECT_TRUE((*w)->Draw(pixels, 129, 128));
    desktop.advance(30ms);
    EXPECT_EQ(ticks, 1);
    (*w)->Close();
    (*w)->Close();
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_EQ(desktop.runningTimers(), 0u);
    EXPECT_FALSE((*w)->Draw(pixels, 129, 128));
}

TEST_F(CocoaPanel, ASurfaceThatCannotOpenTakesTheContainerWithIt) {
    // The message is the container's, so the container view is the one that meets this fault.
    desktop.failNext(Fail::NewView);
    EXPECT_EQ(OpenCocoa(parentHandle(), 10, 10, 30ms, [] {}, nullptr).error().message(),
              "could not create the Cocoa editor view");
    // Without this class the container still opens and the surface fails, so the container already
    // in the parent has to be removed again, and its timer with it.
    desktop.removeClass("NSTrackingArea");
    auto w = OpenCocoa(parentHandle(), 10, 10, 30ms, [] {}, nullptr);
    EXPECT_EQ(w.error().message(), "could not open Orrin Cocoa surface: native: class NSTrackingArea not found");
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_EQ(desktop.runningTimers(), 0u);
    EXPECT_EQ(OpenPanel("Win32", parentHandle(), 10, 10, 0ns, nullptr, nullptr).error().message(), "native: unsupported");
}

}  // namespace
