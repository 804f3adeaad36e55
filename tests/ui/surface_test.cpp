// The "NSView" surface on the in-memory macOS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tessel/ui/native/cocoa_backend.h"
#include "tessel/ui/native/window.h"
#include "tests/support/mac/desktop_test.h"

namespace {

using namespace tessel;
using namespace tessel::ui;
using namespace tessel::ui::native;
using namespace testhost::mac;

// Fixture whose handler records events and is steered by consume and onEvent. The handler captures
// the fixture, so both can be changed while a window is open. view is set by opened() alone; a
// test that calls open() has to find the view itself.
class Surface : public DesktopTest {
protected:
    // Opens a 129 × 128 surface in `parent` that records every event and
    // answers `consume`.
    Result<std::unique_ptr<Window>> open(InputMask input = 0, m::Id in = nullptr) {
        m::Id p = in != nullptr ? in : parent;
        return Open(kPlatformNSView, reinterpret_cast<uintptr_t>(p), 129, 128, input, [this](Window&, const Event& ev) {
            // Recorded before onEvent runs, so the event is kept even when onEvent throws or
            // destroys the window. consume is read last, so onEvent may still change the answer.
            events.push_back(ev);
            if (onEvent) onEvent(ev);
            return consume;
        });
    }
    std::unique_ptr<Window> opened(InputMask input = 0) {
        auto w = open(input);
        // Throws because the ASSERT macros need a function returning void; the test framework
        // reports the exception as a failure.
        if (!w.ok()) throw std::runtime_error(w.error().message());
        // A new view is added behind its siblings in the list, so the last one is the view just
        // opened.
        view = desktop.subviews(parent).back();
        return std::move(*w);
    }
    // What the view passed to NSView, but for the window changes.
    std::vector<std::string> passedOn() {
        std::vector<std::string> out;
        for (const std::string& s : desktop.superCalls(view))
            if (s != "viewWillMoveToWindow:") out.push_back(s);
        return out;
    }
    std::vector<EventKind> kinds() const {
        std::vector<EventKind> out;
        for (const auto& e : events) out.push_back(e.Kind);
        return out;
    }

    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    bool consume = true;
    m::Id view = nullptr;
};

TEST_F(Surface, OpenSitsAtTheParentsTopLeftCorner) {
    m::Id flipped = desktop.newView({{10, 20}, {300, 200}}, true);
    m::Id shifted = desktop.newView({{0, 0}, {300, 200}}, false);
    desktop.place(flipped, parent);
    desktop.place(shifted, parent);
    // Moves the visible area to y 7..207 and x from 5, so the top left corner of this unflipped
    // view is no longer at (0, 200).
    desktop.setBoundsOrigin(shifted, {5, 7});
    struct Case {
        m::Id in;
        m::Rect want;
    };
    // Unflipped, y is the top edge minus the height: 300 - 128 = 172 in parent, and 7 + 200 - 128
    // = 79 in shifted, where x starts at 5. In the flipped view the corner is the origin itself.
    for (const Case& c : {Case{parent, {{0, 172}, {129, 128}}}, Case{flipped, {{0, 0}, {129, 128}}},
                          Case{shifted, {{5, 79}, {129, 128}}}}) {
        auto w = open(0, c.in);
        ASSERT_TRUE(w.ok()) << w.error().message();
        m::Id v = desktop.subviews(c.in).back();
        const m::Rect f = desktop.frameOf(v);
        EXPECT_EQ(f.origin.x, c.want.origin.x);
        EXPECT_EQ(f.origin.y, c.want.origin.y);
        EXPECT_EQ(f.size.width, 129);
        EXPECT_EQ(f.size.height, 128);
        // No autoresizing flags: the view keeps its size when the parent changes.
        EXPECT_EQ(desktop.autoresizingOf(v), 0u);
        EXPECT_EQ(desktop.classOf(v), ViewClassName());
        (*w)->Close();
        // The parent may hold other views, flipped and shifted among them, so the check looks for
        // this one view and not for an empty list.
        const auto left = desktop.subviews(c.in);
        EXPECT_EQ(std::find(left.begin(), left.end(), v), left.end());
    }
}

TEST_F(Surface, OpenRefusesBadArgumentsAndLeavesNothing) {
    EXPECT_EQ(Open(kPlatformNSView, 0, 10, 10, 0, nullptr).error().message(), "native: invalid parent or size");
    EXPECT_EQ(Open(kPlatformNSView, parentHandle(), 0, 10, 0, nullptr).error().message(), "native: invalid parent or size");
    EXPECT_EQ(Open(kPlatformNSView, parentHandle(), 10, -1, 0, nullptr).error().message(), "native: invalid parent or size");
    EXPECT_TRUE(is(Open("HWND", parentHandle(), 10, 10, 0, nullptr).error(), ErrUnsupported));
    // A real object of another class: Open has to check what the handle is and not just that it is
    // non-null.
    m::Id notAView = desktop.menuItem(1);
    EXPECT_EQ(Open(kPlatformNSView, reinterpret_cast<uintptr_t>(notAView), 10, 10, 0, nullptr).error().message(),
              "native: parent is not an NSView");
    desktop.failNext(Fail::NewView);
    EXPECT_EQ(open().error().message(), "native: could not create the NSView");

    // Loaded by now; off the main thread Open stops at the check.
    Status offMain;
    std::thread([&] { offMain = open().status(); }).join();
    EXPECT_TRUE(is(offMain, ErrWrongThread));
    EXPECT_EQ(offMain.message(), "native: not on the UI thread");
    EXPECT_TRUE(desktop.subviews(parent).empty());
}

TEST_F(Surface, MouseButtonsMapAndAreHeld) {
    auto w = opened();
    struct Case {
        EventType type;
        long number;
        Button want;
    };
    // Left and right events name their button whatever the number says.
    const Case cases[] = {{LeftMouseDown, 5, ButtonLeft},   {RightMouseDown, 0, ButtonRight},
                          {OtherMouseDown, 2, ButtonMiddle}, {OtherMouseDown, 3, Button4},
                          {OtherMouseDown, 4, Button5},      {OtherMouseDown, 9, ButtonNone}};
    // Indexed by event type, where 1 is left down and 3 is right down. Other buttons are handled
    // before the lookup, because their type has no entry here.
    const char* selectors[] = {"", "mouseDown:", "", "rightMouseDown:"};
    for (const Case& c : cases) {
        events.clear();
        const char* sel = c.type == OtherMouseDown ? "otherMouseDown:" : selectors[c.type];
        desktop.send(view, sel, desktop.mouse(c.type, {10, 290}, c.number, 2, kShiftFlag));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Kind, EventPress);
        EXPECT_EQ(events[0].Button, c.want) << sel << " " << c.number;
        // The raw number is passed on unchanged, even where the button was named by the event type
        // (left with 5) or has no name (9).
        EXPECT_EQ(events[0].RawButton, uint32_t(c.number));
        EXPECT_EQ(events[0].Clicks, 2);
        EXPECT_EQ(events[0].Mods, ModShift);
        EXPECT_EQ(events[0].RawState, kShiftFlag);
        EXPECT_EQ(events[0].X, 10);
        EXPECT_EQ(events[0].Y, 10);  // 300 - 290, from the top of the flipped view
        const char* up = c.type == OtherMouseDown ? "otherMouseUp:" : (c.type == LeftMouseDown ? "mouseUp:" : "rightMouseUp:");
        // An up type directly follows its down type, hence the + 1. Releasing here keeps the
        // button from counting as held in the next case.
        desktop.send(view, up, desktop.mouse(EventType(c.type + (c.type == OtherMouseDown ? 1 : 1)), {10, 290}, c.number));
    }

    // A right press holds bit 8, which later motion carries.
    events.clear();
    desktop.send(view, "rightMouseDown:", desktop.mouse(RightMouseDown, {20, 280}, 1));
    desktop.send(view, "rightMouseDragged:", desktop.mouse(RightMouseDragged, {30, 270}, 1));
    desktop.send(view, "otherMouseDragged:", desktop.mouse(OtherMouseDragged, {30, 270}, 6));
    desktop.send(view, "rightMouseUp:", desktop.mouse(RightMouseUp, {30, 270}, 1));
    desktop.send(view, "mouseDragged:", desktop.mouse(LeftMouseDragged, {30, 270}));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].Button, ButtonRight);
    // Buttons holds the state before the event, so a press does not list itself.
    EXPECT_EQ(events[0].Buttons, 0);
    EXPECT_EQ(events[1].Kind, EventMotion);
    EXPECT_EQ(events[1].Buttons, 8);
    EXPECT_EQ(events[2].RawButton, 6u);  // other drags carry the number
    EXPECT_EQ(events[3].Kind, EventRelease);
    EXPECT_EQ(events[3].Buttons, 8);  // before the release
    // The mask comes from the presses and releases seen, not from the event type: a left drag
    // without a left press reports no button.
    EXPECT_EQ(events[4].Buttons, 0);
}

TEST_F(Surface, UnconsumedWheelAndOtherButtonsGoOnToTheHost) {
    auto w = opened();
    // Refused events are treated by kind: the middle press and the wheel move on to the parent,
    // while left, right and drag stay in the view.
    consume = false;
    desktop.send(view, "otherMouseDown:", desktop.mouse(OtherMouseDown, {10, 290}, 2));
    desktop.send(view, "mouseDown:", desktop.mouse(LeftMouseDown, {10, 290}));
    desktop.send(view, "rightMouseDown:", desktop.mouse(RightMouseDown, {10, 290}, 1));
    desktop.send(view, "mouseDragged:", desktop.mouse(LeftMouseDragged, {10, 290}));
    desktop.send(view, "scrollWheel:", desktop.scroll({10, 290}, 0, 1));
    std::vector<std::string> passed;
    for (const Received& r : desktop.received(parent)) passed.push_back(r.selector);
    EXPECT_EQ(passed, (std::vector<std::string>{"otherMouseDown:", "scrollWheel:"}));

    consume = true;
    desktop.send(view, "otherMouseDown:", desktop.mouse(OtherMouseDown, {10, 290}, 2));
    // Still the two from before, so the consumed press added nothing.
    EXPECT_EQ(desktop.received(parent).size(), 2u);
}

TEST_F(Surface, HoverNeedsItsInputBit) {
    auto w = opened();
    EXPECT_TRUE(desktop.trackingOptions(view).empty());
    desktop.send(view, "mouseMoved:", desktop.mouse(MouseMoved, {10, 290}));
    desktop.send(view, "mouseEntered:", desktop.mouse(MouseEntered, {10, 290}));
    desktop.send(view, "mouseExited:", desktop.mouse(MouseExited, {10, 290}));
    EXPECT_TRUE(events.empty());
    // Without hover input the handler is bypassed and NSView's own methods get the events.
    EXPECT_EQ(passedOn(), (std::vector<std::string>{"mouseMoved:", "mouseEntered:", "mouseExited:"}));

    w->setInput(InputHover);
    EXPECT_EQ(desktop.trackingOptions(view), std::vector<unsigned long>{1667});
    w->setInput(InputHover | InputKeyboard);
    // Changing another input bit must not add a second tracking area, which would report the
    // pointer twice.
    EXPECT_EQ(desktop.trackingOptions(view).size(), 1u);
    desktop.send(view, "mouseEntered:", desktop.mouse(MouseEntered, {10, 290}));
    desktop.send(view, "mouseMoved:", desktop.mouse(MouseMoved, {11, 289}));
    desktop.send(view, "mouseExited:", desktop.mouse(MouseExited, {12, 288}));
    EXPECT_EQ(kinds(), (std::vector<EventKind>{EventEnter, EventMotion, EventLeave}));
    EXPECT_EQ(events[1].X, 11);
    // 300 - 289 = 11, measured from the top of the view.
    EXPECT_EQ(events[1].Y, 11);
    w->setInput(0);
    EXPECT_TRUE(desktop.trackingOptions(view).empty());
}

TEST_F(Surface, KeysAreTranslated) {
    auto w = opened(InputKeyboard);
    struct Case {
        const char* name;
        unsigned short code;
        // Empty for an event without characters; the key code then has to decide, as 123 does for
        // KeyLeft.
        std::optional<std::string> chars;
        unsigned long flags;
        Key key;
        // Zero when the event types no character: a named key, Command or Control held, or text
        // that is not valid UTF-8.
        int32_t rune;
    };
    // Plain text gives a rune and no key: the bytes c3 a9 decode to 0x03 << 6 | 0x29 = 0xE9. A
    // control or function character gives the named key instead and leaves the rune at 0.
    const Case cases[] = {
        {"a", 0, "a", 0, KeyNone, 'a'},
        {"e acute", 14, "\xc3\xa9", 0, KeyNone, 0xE9},
        {"Shift-Tab", 48, "\x19", kShiftFlag, KeyBackTab, 0},
        {"Tab", 48, "\t", 0, KeyTab, 0},
        {"Command-A", 0, "a", kCommandFlag, KeyNone, 0},
        {"Control-A", 0, "\x01", kControlFlag, KeyNone, 0},
        {"F5", 96, "\xef\x9c\x88", 0, KeyF5, 0},  // U+F708
        {"keypad Enter", 76, "\x03", 0, KeyEnter, 0},
        {"Delete", 51, "\x7f", 0, KeyBackspace, 0},
        {"no text", 123, std::nullopt, 0, KeyLeft, 0},
        {"malformed", 0, "\xff", 0, KeyNone, 0},
    };
    for (const Case& c : cases) {
        events.clear();
        desktop.send(view, "keyDown:", desktop.key(testhost::mac::KeyDown, c.code, c.chars, c.flags, true));
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].Kind, EventKeyDown) << c.name;
        EXPECT_EQ(events[0].Key, c.key) << c.name;
        EXPECT_EQ(events[0].Rune, c.rune) << c.name;
        EXPECT_EQ(events[0].RawKey, c.code) << c.name;
        EXPECT_EQ(events[0].RawState, c.flags) << c.name;
        EXPECT_TRUE(events[0].Repeat) << c.name;
    }
    // Keys the handler leaves go on; without keyboard input none arrive.
    consume = false;
    desktop.send(view, "keyUp:", desktop.key(testhost::mac::KeyUp, 0, "a"));
    w->setInput(0);
    events.clear();
    desktop.send(view, "keyDown:", desktop.key(testhost::mac::KeyDown, 0, "a"));
    EXPECT_TRUE(events.empty());
    // The exact list also shows that the consumed key downs of the table were not passed on. keyUp
    // went on because the handler refused it, keyDown because keyboard input was off.
    EXPECT_EQ(passedOn(), (std::vector<std::string>{"keyUp:", "keyDown:"}));
}

TEST_F(Surface, WheelDeltas) {
    auto w = opened();
    desktop.send(view, "scrollWheel:", desktop.scroll({10, 290}, 0, 1.5));
    desktop.send(view, "scrollWheel:", desktop.scroll({10, 290}, 2, -3));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, EventWheel);
    EXPECT_EQ(events[0].WheelX, 0);
    // The horizontal delta is negated, so 0 becomes -0.0: equal to 0, but with the sign bit set. A
    // delta of 2 becomes -2, while the vertical one keeps its sign.
    EXPECT_TRUE(std::signbit(events[0].WheelX));
    EXPECT_EQ(events[0].WheelY, 1.5);
    // The fractional delta 1.5 is reported as precise, the whole ones below are not.
    EXPECT_TRUE(events[0].Precise);
    EXPECT_EQ(events[0].Clicks, 0);
    EXPECT_EQ(events[1].WheelX, -2);
    EXPECT_FALSE(events[1].Precise);
}

TEST_F(Surface, FocusAndBlur) {
    auto w = opened();
    // Without keyboard input the view does not take focus.
    w->focus();
    EXPECT_EQ(desktop.firstResponder(window), nullptr);
    w->setInput(InputKeyboard);
    w->focus();
    EXPECT_EQ(desktop.firstResponder(window), view);
    EXPECT_EQ(kinds(), std::vector<EventKind>{EventFocus});

    // Losing key status with a button held: cancel, then blur.
    desktop.send(view, "mouseDown:", desktop.mouse(LeftMouseDown, {10, 290}));
    events.clear();
    desktop.resignKey(window);
    EXPECT_EQ(kinds(), (std::vector<EventKind>{EventCancel, EventBlur}));
    events.clear();
    // Nothing is held any more, so this time there is a blur without a cancel.
    desktop.resignKey(window);
    EXPECT_EQ(kinds(), std::vector<EventKind>{EventBlur});
    desktop.send(view, "mouseDragged:", desktop.mouse(LeftMouseDragged, {10, 290}));
    // The cancel also cleared the held mask; otherwise this drag would still claim the left
    // button.
    EXPECT_EQ(events.back().Buttons, 0);

    // Resigning first responder is a blur without cancel.
    events.clear();
    EXPECT_TRUE(desktop.MakeFirstResponder(window, nullptr));
    EXPECT_EQ(kinds(), std::vector<EventKind>{EventBlur});
}

TEST_F(Surface, MovingToAnotherWindowBlursAndObservesIt) {
    auto w = opened(InputKeyboard);
    // The view observes the loss of key status of exactly one window, the one it is in.
    EXPECT_EQ(desktop.resignKeyObservers(), (std::vector<std::pair<m::Id, m::Id>>{{view, window}}));
    m::Id other = desktop.newWindow({500, 500});
    desktop.send(view, "mouseDown:", desktop.mouse(LeftMouseDown, {10, 290}));
    events.clear();
    desktop.place(view, desktop.contentView(other));
    // A move to another window ends a held press just as losing key status does, with the cancel
    // before the blur.
    EXPECT_EQ(kinds(), (std::vector<EventKind>{EventCancel, EventBlur}));
    // The observation of the old window has to be replaced, not added to, or the old window could
    // still blur a view that has left it.
    EXPECT_EQ(desktop.resignKeyObservers(), (std::vector<std::pair<m::Id, m::Id>>{{view, other}}));
    events.clear();
    desktop.resignKey(window);
    EXPECT_TRUE(events.empty());
    desktop.place(view, parent);
}

TEST_F(Surface, PresentsAtBackingScaleAndDrawsUpright) {
    desktop.setBackingScale(window, 2);
    auto w = opened();
    EXPECT_EQ(w->scale(), 2);
    // 129 × 2 by 128 × 2: points times the backing scale.
    EXPECT_EQ(w->backingSize(), (PixelSize{258, 256}));
    std::vector<uint8_t> pixels(129 * 128 * 4);
    // Varying bytes make a shifted or swapped pixel visible. The fourth bytes vary too, yet have
    // to be shown as 255.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    const pixfmt::RGBAImage img{pixels, 129 * 4, {0, 0, 129, 128}};
    ASSERT_TRUE(w->present(img, img.rect).ok());

    std::optional<Drawing> d = desktop.lastDrawing(view);
    ASSERT_TRUE(d);
    // The view is flipped, and an image drawn directly would stand on its head. Translate and
    // scale map y to 128 - y, so row 0 comes out at the top; save and restore keep that change to
    // this one image.
    EXPECT_EQ(d->ops, (std::vector<std::string>{"save", "interpolation 1", "translate 0 128", "scale 1 -1",
                                                "image {0,0,129,128}", "restore"}));
    ASSERT_EQ(d->imageWidth, 258u);
    ASSERT_EQ(d->imageHeight, 256u);
    EXPECT_EQ(d->bitmapInfo, 16389u);
    for (size_t y = 0; y < 256; ++y) {
        for (size_t x = 0; x < 258; ++x) {
            const uint8_t* got = &d->image[(y * 258 + x) * 4];
            // Two backing pixels share one source pixel in each direction: (5, 3) reads source (2,
            // 1).
            const uint8_t* want = &pixels[((y / 2) * 129 + x / 2) * 4];
            ASSERT_EQ(got[0], want[0]) << x << "," << y;
            ASSERT_EQ(got[2], want[2]) << x << "," << y;
            ASSERT_EQ(got[3], 255) << x << "," << y;
        }
    }
    // The backing scale changes: one EventScale, and the next frame is at
    // the new size.
    desktop.setBackingScale(window, 1);
    // Setting the scale it already has must not give a second event.
    desktop.setBackingScale(window, 1);
    EXPECT_EQ(kinds(), std::vector<EventKind>{EventScale});
    EXPECT_EQ(w->scale(), 1);
    ASSERT_TRUE(w->present(img, img.rect).ok());
    EXPECT_EQ(desktop.lastDrawing(view)->imageWidth, 129u);
}

TEST_F(Surface, AnEmptyDirtyRectangleChangesNothing) {
    auto w = opened();
    std::vector<uint8_t> pixels(129 * 128 * 4, 40);
    const pixfmt::RGBAImage img{pixels, 129 * 4, {0, 0, 129, 128}};
    ASSERT_TRUE(w->present(img, img.rect).ok());
    const int shown = desktop.displays(view);
    // img refers to this buffer and holds no copy, so from here on any converted row would turn to
    // 90.
    std::fill(pixels.begin(), pixels.end(), 90);
    // The rectangle runs from x 3 to x 3, so it is empty although it has height. That is a success
    // with nothing to show, not an error.
    EXPECT_TRUE(w->present(img, {3, 5, 3, 9}).ok());
    EXPECT_EQ(desktop.displays(view), shown);
    EXPECT_EQ(desktop.lastDrawing(view)->image[0], 40);
    // Rows past the image are clipped away; the rows inside are drawn.
    EXPECT_TRUE(w->present(img, {0, 120, 129, 400}).ok());
    const Drawing d = *desktop.lastDrawing(view);
    // Row 119 keeps 40 although the source now holds 90 there: rows above the dirty ones are not
    // converted again.
    EXPECT_EQ(d.image[(119 * 129) * 4], 40);
    EXPECT_EQ(d.image[(120 * 129) * 4], 90);
    EXPECT_EQ(d.image[(127 * 129) * 4], 90);
}

TEST_F(Surface, PresentFailuresKeepThePreviousImage) {
    auto w = opened();
    std::vector<uint8_t> pixels(129 * 128 * 4, 1);
    const pixfmt::RGBAImage img{pixels, 129 * 4, {0, 0, 129, 128}};
    ASSERT_TRUE(w->present(img, img.rect).ok());
    const int shown = desktop.displays(view);
    struct Case {
        Fail fault;
        const char* message;
    };
    // The three faults hit successive steps from bytes to image, so the later ones also have to
    // release what the earlier steps created.
    for (const Case& c : {Case{Fail::CreateData, "native: CFDataCreate failed"},
                          Case{Fail::CreateDataProvider, "native: CGDataProviderCreateWithCFData failed"},
                          Case{Fail::CreateImage, "native: CGImageCreate failed"}}) {
        desktop.failNext(c.fault);
        EXPECT_EQ(w->present(img, img.rect).message(), c.message);
    }
    // A failed present must not ask for a display either.
    EXPECT_EQ(desktop.displays(view), shown);
    desktop.drawRect(view);  // outside a display there is no context: nothing drawn
    // The image of the last good present is still the one drawn.
    EXPECT_EQ(desktop.lastDrawing(view)->image[0], 1);
}

// The view calls itself opaque, so it has to paint its whole area even before the first present.
TEST_F(Surface, DrawsBlackWithoutAnImage) {
    auto w = opened();
    desktop.SetNeedsDisplay(view, true);
    desktop.DisplayIfNeeded(view);
    EXPECT_EQ(desktop.lastDrawing(view)->ops,
              (std::vector<std::string>{"fill colour 0 0 0 1", "fill {0,0,129,128}"}));
}

TEST_F(Surface, CloseTakesEverythingAwayOnce) {
    auto w = opened(InputHover | InputKeyboard);
    desktop.setPasteboard("x");
    // The clipboard is read by a call queued on the view. Close has to cancel it, or it would
    // reach a view that no longer exists.
    w->requestClipboard();
    EXPECT_EQ(desktop.pendingPerforms(), 1u);
    std::vector<uint8_t> pixels(129 * 128 * 4, 1);
    const pixfmt::RGBAImage img{pixels, 129 * 4, {0, 0, 129, 128}};
    ASSERT_TRUE(w->present(img, img.rect).ok());
    w->Close();
    // A second Close has to be harmless: nothing may be released or removed twice.
    w->Close();
    EXPECT_TRUE(w->closed());
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_FALSE(desktop.isLive(view));
    EXPECT_EQ(desktop.pendingPerforms(), 0u);
    EXPECT_TRUE(desktop.resignKeyObservers().empty());
    EXPECT_EQ(desktop.liveCreated(), 0);
    const Status after = w->present(img, img.rect);
    EXPECT_TRUE(is(after, ErrParentGone));
    EXPECT_EQ(after.message(), "native: parent window is gone");
    // Gives anything still queued a chance to run; no event may arrive after Close.
    desktop.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(events.empty());
}

TEST_F(Surface, AHandlerMayCloseAndDestroyItsWindow) {
    auto w = opened();
    // An unconsumed middle press normally goes on to the parent, so this takes the path that still
    // needs the view after the handler returns.
    consume = false;
    // Destroys the window while its view is still inside the mouse method, so that method must
    // check before it uses either again.
    onEvent = [&](const Event&) { w.reset(); };
    desktop.send(view, "otherMouseDown:", desktop.mouse(OtherMouseDown, {10, 290}, 2));
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(desktop.received(parent).empty());  // the view was gone: nothing passed on
    EXPECT_TRUE(desktop.subviews(parent).empty());
}

TEST_F(Surface, ClipboardMenusAndCursor) {
    auto w = opened();
    desktop.setPasteboard("pasted text");
    w->requestClipboard();
    // The first request is still queued, so this one adds nothing; the two events below come from
    // the first and the third request.
    w->requestClipboard();  // one at a time
    desktop.advance(std::chrono::milliseconds(0));
    // An empty pasteboard still answers, with no text and Ok false, so the one who asked is not
    // left waiting.
    desktop.setPasteboard(std::nullopt);
    w->requestClipboard();
    desktop.advance(std::chrono::milliseconds(0));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, EventClipboard);
    EXPECT_EQ(events[0].Text, "pasted text");
    EXPECT_TRUE(events[0].Ok);
    EXPECT_EQ(events[1].Text, "");
    EXPECT_FALSE(events[1].Ok);

    const uint64_t first = w->beginMenu();
    desktop.send(view, "tesselNativeMenuSelect:", desktop.menuItem(7));
    EXPECT_EQ(w->menuChoice(first), 7);
    const uint64_t second = w->beginMenu();
    // A new menu starts without a choice; the 7 picked before must not leak into it.
    EXPECT_EQ(w->menuChoice(second), std::nullopt);
    // The earlier menu's choice can still be read by its number after another menu has begun.
    EXPECT_EQ(w->menuChoice(first), 7);

    w->setCursor(CursorHand);
    // The cursor rectangles are rebuilt on the run loop, so the change shows after the desktop has
    // advanced.
    desktop.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(desktop.cursorRects(view), std::vector<std::string>{"pointingHandCursor {0,0,129,128}"});
    // A value outside the known cursors falls back to the arrow.
    w->setCursor(Cursor(42));
    desktop.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(desktop.cursorRects(view), std::vector<std::string>{"arrowCursor {0,0,129,128}"});
}

TEST_F(Surface, TheViewClassAnswersAsAppKitExpects) {
    auto w = opened();
    EXPECT_TRUE(desktop.ask(view, "isFlipped"));
    EXPECT_TRUE(desktop.ask(view, "isOpaque"));
    EXPECT_TRUE(desktop.ask(view, "acceptsFirstMouse:", nullptr));
    // The answer follows the keyboard bit, so a surface without it does not take focus from the
    // host.
    EXPECT_FALSE(desktop.ask(view, "acceptsFirstResponder"));
    w->setInput(InputKeyboard);
    EXPECT_TRUE(desktop.ask(view, "acceptsFirstResponder"));
    // Overrides take NSView's own encodings; the actions "v@:@".
    const std::string& cls = ViewClassName();
    EXPECT_EQ(desktop.methodTypesOf(cls, "isFlipped"), "c16@0:8");
    EXPECT_EQ(desktop.methodTypesOf(cls, "drawRect:"), "v48@0:8{CGRect={CGPoint=dd}{CGSize=dd}}16");
    EXPECT_EQ(desktop.methodTypesOf(cls, "mouseDown:"), "v24@0:8@16");
    for (const char* action : {"tesselNativeWindowResigned:", "tesselNativeReadClipboard:", "tesselNativeMenuSelect:"})
        EXPECT_EQ(desktop.methodTypesOf(cls, action), "v@:@") << action;
    EXPECT_EQ(desktop.registeredClasses(), std::vector<std::string>{cls});
    // A class registered once serves every later Open.
    auto second = open();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(desktop.registeredClasses().size(), 1u);
    // Both opens share one load of the libraries.
    EXPECT_EQ(desktop.loads(Stage::Surface), 1);
}

TEST_F(Surface, AFailingHandlerIsLoggedAndAppKitCarriesOn) {
    auto w = opened(InputKeyboard);
    // An exception must not travel through AppKit's own frames, so the callback has to catch it
    // and log it.
    onEvent = [](const Event&) { throw std::runtime_error("boom"); };
    desktop.send(view, "mouseDown:", desktop.mouse(LeftMouseDown, {10, 290}));
    // Becoming first responder sends a focus event, whose handler throws as well. That is the
    // second message, and the view still answers true.
    EXPECT_TRUE(desktop.ask(view, "becomeFirstResponder"));
    ASSERT_EQ(log.messages(), (std::vector<std::string>{"native: panic in Cocoa callback: boom",
                                                        "native: panic in Cocoa callback: boom"}));
    EXPECT_TRUE(std::regex_match(log.lines()[0], std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d native: .*\n)")));
    // Pools and retains balance: TearDown checks.
}

// A copy of the module loaded earlier at the same address left its class
// behind; the per-load part of the name keeps them apart.
TEST_F(Surface, TheClassNameIsUniquePerLoad) {
    const std::string& name = ViewClassName();
    // Cuts the name at its last underscore and occupies the part before it, as a class from an
    // earlier load would. Open still works because the full name differs.
    desktop.takeClassName(name.substr(0, name.rfind('_')));
    EXPECT_TRUE(open().ok());
}

TEST_F(Surface, ATakenClassNameFailsEveryOpen) {
    desktop.takeClassName(ViewClassName());
    const std::string want = "native: class " + ViewClassName() + " already exists";
    // The clash is reported under the full name, and the second Open gives the same answer.
    EXPECT_EQ(open().error().message(), want);
    EXPECT_EQ(open().error().message(), want);
    EXPECT_TRUE(desktop.subviews(parent).empty());
}


// Each way loading fails, and the failure kept for the next Open.
TEST_F(Surface, LoadFailuresAreRemembered) {
    struct Case {
        // Arms one fault on a desktop that has not loaded anything yet.
        std::function<void(Desktop&)> fault;
        std::string message;
    };
    const Case cases[] = {
        {[](Desktop& d) { d.failLoad(Stage::Surface, Error("native: /usr/lib/libobjc.A.dylib: gone")); },
         "native: /usr/lib/libobjc.A.dylib: gone"},
        {[](Desktop& d) { d.failNext(Fail::ColorSpace); }, "native: no sRGB colour space"},
        {[](Desktop& d) { d.removeClass("NSTrackingArea"); }, "native: class NSTrackingArea not found"},
        {[](Desktop& d) { d.failNext(Fail::AddMethod); }, "native: could not add NSView methods"},
    };
    for (const Case& c : cases) {
        // Loading happens once per set of services, so a case needs a new Desktop; on a shared one
        // the first failure would answer for the rest.
        Desktop fresh;
        // Makes Open use the fresh desktop. Declared after it, so the redirection ends before that
        // desktop is destroyed.
        tessel::ui::mac::ScopedServices useFresh(fresh);
        m::Id win = fresh.newWindow({400, 300});
        const auto p = reinterpret_cast<uintptr_t>(fresh.contentView(win));
        c.fault(fresh);
        EXPECT_EQ(Open(kPlatformNSView, p, 10, 10, 0, nullptr).error().message(), c.message);
        // Lifts the injected load failure. The old message has to come back all the same, since it
        // is the remembered one, and the load count stays at 1.
        fresh.failLoad(Stage::Surface, std::nullopt);
        EXPECT_EQ(Open(kPlatformNSView, p, 10, 10, 0, nullptr).error().message(), c.message);
        EXPECT_EQ(fresh.loads(Stage::Surface), 1);
        EXPECT_TRUE(fresh.subviews(fresh.contentView(win)).empty());
        EXPECT_EQ(fresh.problems(), std::vector<std::string>{});
    }
}

}  // namespace
