// The "X11EmbedWindowID" surface on a private Xvfb: what it shows in the
// host's window, the input the server delivers through XTest, and how it
// goes away.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "tessel/ui/native/window.h"
#include "tessel/ui/native/x11_backend.h"
#include "tessel/ui/orrinpanel/cocoa_window.h"
#include "tests/support/x11/fd_loop.h"
#include "tests/support/x11/x_host.h"
#include "tests/support/x11/xvfb.h"

namespace {

using namespace std::chrono_literals;
using namespace tessel;
using namespace tessel::ui;
using namespace tessel::ui::native;
using testhost::x11::FdLoop;
using testhost::x11::XHost;
using testhost::x11::Xvfb;

// Width and height differ by one, so swapping them or getting the row length wrong shifts the
// picture.
constexpr int kW = 129;
constexpr int kH = 128;

// R, G and B all differ and vary, so a channel or byte-order slip shows.
std::vector<uint8_t> testImage(int seed = 0) {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = px.data() + (size_t(y) * kW + size_t(x)) * 4;
            // At x 10, y 3 the bytes are 20, 6, 30, 10 with seed 0 and 25, 6, 65, 10 with seed 5.
            // Sums over 255 wrap in the cast.
            p[0] = uint8_t(x * 2 + seed);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t((x * y + seed * 7) & 0xFF);
            p[3] = uint8_t(x);  // alpha is not shown
        }
    return px;
}

// Screenshots are compared byte for byte, so the expected picture needs 255 in every fourth byte,
// whatever alpha the image was given.
std::vector<uint8_t> asShown(std::vector<uint8_t> px) {
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

// Rows follow each other without padding, so the stride is 129 * 4 = 516 bytes.
pixfmt::RGBAImage imageOf(const std::vector<uint8_t>& px) { return {px, kW * 4, {0, 0, kW, kH}}; }

// Gives each test its own X server, a host connection with a parent window, and a loop that stands
// for the host's run loop. Tests call open, act through host as the user or the host program
// would, and pump loop until the resulting events are in seen or the picture is on the screen.
class X11Surface : public ::testing::Test {
protected:
    // Called from SetUp rather than from a constructor, so an override in a derived fixture takes
    // effect before the server starts.
    virtual std::vector<std::string> serverArgs() { return {}; }

    void SetUp() override {
        server.emplace(serverArgs());
        ASSERT_FALSE(server->display().empty()) << server->error();
        host.emplace();
        ASSERT_TRUE(host->ok());
        // The parent is larger than the 129 by 128 surface, which leaves room to put the pointer
        // in the parent but outside the child.
        parent = host->makeWindow(20, 30, 300, 200);
    }

    void TearDown() override {
        // The surface goes first, while its parent window, the host's connection and the server
        // are still there for it to close against.
        window.reset();
        host.reset();
        server.reset();
    }

    // Opens the surface on the fixture's loop unless another is given, and returns only after
    // waiting for the window to be mapped. An error from Open is handed back before that wait.
    Status open(InputMask input = 0, const HostLoop* with = nullptr) {
        auto w = Open(kPlatformX11, parent, kW, kH, input,
                      [this](Window&, const Event& e) {
                          seen.push_back(e);
                          return consume;
                      },
                      with != nullptr ? *with : loop.loop());
        if (!w.ok()) return w.error();
        window = std::move(*w);
        // The server maps the window in its own time; input sent before
        // would reach the parent.
        EXPECT_TRUE(loop.pumpUntil([&] { return host->mapped(child()); }));
        return OK();
    }

    // Gives 0 unless the parent has exactly one child, so callers that need a real window check
    // for 0 or wait until it is mapped.
    xcb_window_t child() {
        auto kids = host->children(parent);
        return kids.size() == 1 ? kids[0] : 0;
    }

    // The server handles the plug-in's connection and the host's in no
    // fixed order, so the picture is looked at until it settles.
    bool shows(const std::vector<uint8_t>& want) {
        return loop.pumpUntil([&] { return host->screenshot(child(), kW, kH) == want; });
    }

    // Events of one kind seen so far.
    std::vector<Event> of(EventKind k) const {
        // The result is a copy of the events so far; a test has to call this again after pumping
        // to see later ones.
        std::vector<Event> out;
        for (const auto& e : seen)
            if (e.Kind == k) out.push_back(e);
        return out;
    }

    std::optional<Xvfb> server;
    std::optional<XHost> host;
    xcb_window_t parent = 0;
    FdLoop loop;
    // The event handler writes to seen, which is declared after this and so destroyed earlier. The
    // reset in TearDown ends the window while seen still exists.
    std::unique_ptr<Window> window;
    std::vector<Event> seen;
    bool consume = true;
};

TEST_F(X11Surface, AChildAtTheParentsTopLeftShowsEachFrameAndRepaintsItWhenExposed) {
    ASSERT_TRUE(open().ok());
    const xcb_window_t w = child();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(host->geometry(w).x, 0);
    EXPECT_EQ(host->geometry(w).y, 0);
    EXPECT_EQ(host->geometry(w).width, kW);
    EXPECT_EQ(host->geometry(w).height, kH);
    EXPECT_TRUE(host->mapped(w));
    EXPECT_EQ(window->scale(), 1);
    EXPECT_EQ(window->backingSize(), (PixelSize{kW, kH}));
    // The surface's connection is the one descriptor the host loop has to watch.
    EXPECT_EQ(loop.watching(), 1u);

    const std::vector<uint8_t> first = testImage();
    ASSERT_TRUE(window->present(imageOf(first), {0, 0, kW, kH}).ok());
    EXPECT_TRUE(shows(asShown(first)));

    // Only the dirty rows go out: the rest of the screen keeps the old frame.
    const std::vector<uint8_t> second = testImage(5);
    // The rectangle gives two corners, not a corner and a size: rows 10 to 19 change, ten rows and
    // not twenty.
    ASSERT_TRUE(window->present(imageOf(second), {0, 10, kW, 20}).ok());
    std::vector<uint8_t> mixed = asShown(first);
    const size_t row = size_t(kW) * 4;
    // With 516 bytes to a row this replaces bytes 5160 up to 10320. It also brings in the alpha of
    // the second image, so the expected picture goes through asShown again.
    std::copy(second.begin() + 10 * row, second.begin() + 20 * row, mixed.begin() + 10 * row);
    EXPECT_TRUE(shows(asShown(mixed)));

    // Hidden and shown again: X kept nothing, the surface paints it again.
    host->unmap(parent);
    host->map(parent);
    EXPECT_TRUE(shows(asShown(mixed)));
}

// The same without MIT-SHM: frames go out as plain images, in bands.
class X11SurfaceWithoutShm : public X11Surface {
    // Xvfb's -extension option switches the named extension off, so the surface meets a server
    // that has no shared-memory images.
    std::vector<std::string> serverArgs() override { return {"-extension", "MIT-SHM"}; }
};

TEST_F(X11SurfaceWithoutShm, ShowsEachFrameAndRepaintsItWhenExposed) {
    ASSERT_TRUE(open().ok());
    const std::vector<uint8_t> first = testImage(3);
    ASSERT_TRUE(window->present(imageOf(first), {0, 0, kW, kH}).ok());
    EXPECT_TRUE(shows(asShown(first)));
    host->unmap(parent);
    // Nothing is presented after this, so the picture can only come from what the surface itself
    // kept of the last frame.
    host->map(parent);
    EXPECT_TRUE(shows(asShown(first)));
}

TEST_F(X11Surface, PointerInputBecomesTheSameRecordsAsOnNSView) {
    ASSERT_TRUE(open().ok());
    const xcb_window_t w = child();
    // The move still matters: it sets the position that the following press reports.
    host->move(w, 40, 50);  // no hover: not delivered
    host->button(1, true);
    host->move(w, 45, 60);
    host->button(1, false);
    host->button(3, true);
    host->button(3, false);
    host->button(2, true);
    host->button(2, false);
    // A wheel step is a press and a release of its button, but only one record may come of the
    // pair.
    for (uint8_t wheel : {4, 5, 6, 7}) {
        host->button(wheel, true);
        host->button(wheel, false);
    }
    host->button(8, true);
    host->button(8, false);
    // It counts as 1, not 2, since presses of other buttons came in between and ended the first
    // series.
    host->button(1, true);  // a second left click on the same spot
    host->button(1, false);
    // Three records for the left drag, two each for the right and middle clicks, four wheel steps,
    // two for button 8 and two for the last click make 15. The exact size check further down
    // catches any surplus.
    ASSERT_TRUE(loop.pumpUntil([&] { return seen.size() >= 15; }));

    struct Want {
        EventKind kind;
        Button button;
        // The buttons held just before the event, as X reports them: a press does not include its
        // own button, a release still does.
        ButtonMask held;
        double x, y;
        int clicks;
        double wheelX, wheelY;
        uint32_t raw;
    };
    const ButtonMask left = MaskOf(ButtonLeft);
    // The last column keeps the server's button number, so Button4 appears with 8 and the wheel
    // records with 4 to 7.
    const Want want[] = {
        {EventPress, ButtonLeft, 0, 40, 50, 1, 0, 0, 1},
        {EventMotion, ButtonNone, left, 45, 60, 0, 0, 0, 0},
        {EventRelease, ButtonLeft, left, 45, 60, 1, 0, 0, 1},
        {EventPress, ButtonRight, 0, 45, 60, 1, 0, 0, 3},
        {EventRelease, ButtonRight, MaskOf(ButtonRight), 45, 60, 1, 0, 0, 3},
        {EventPress, ButtonMiddle, 0, 45, 60, 1, 0, 0, 2},
        {EventRelease, ButtonMiddle, MaskOf(ButtonMiddle), 45, 60, 1, 0, 0, 2},
        {EventWheel, ButtonNone, 0, 45, 60, 0, 0, 1, 4},
        {EventWheel, ButtonNone, 0, 45, 60, 0, 0, -1, 5},
        {EventWheel, ButtonNone, 0, 45, 60, 0, -1, 0, 6},
        {EventWheel, ButtonNone, 0, 45, 60, 0, 1, 0, 7},
        {EventPress, Button4, 0, 45, 60, 1, 0, 0, 8},
        {EventRelease, Button4, MaskOf(Button4), 45, 60, 1, 0, 0, 8},
        {EventPress, ButtonLeft, 0, 45, 60, 1, 0, 0, 1},
        {EventRelease, ButtonLeft, left, 45, 60, 1, 0, 0, 1},
    };
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Event& e = seen[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Kind, want[i].kind);
        EXPECT_EQ(e.Button, want[i].button);
        EXPECT_EQ(e.Buttons, want[i].held);
        EXPECT_EQ(e.X, want[i].x);
        EXPECT_EQ(e.Y, want[i].y);
        EXPECT_EQ(e.Clicks, want[i].clicks);
        EXPECT_EQ(e.WheelX, want[i].wheelX);
        EXPECT_EQ(e.WheelY, want[i].wheelY);
        EXPECT_FALSE(e.Precise);
        EXPECT_EQ(e.RawButton, want[i].raw);
    }
}

TEST_F(X11Surface, QuickClicksCountUpAndShiftShowsInTheModifiers) {
    ASSERT_TRUE(open().ok());
    host->move(child(), 10, 10);
    // The keycode is looked up from the keysym, as the numbers belong to the server's keyboard
    // layout.
    const uint8_t shift = host->keycodeOf(0xFFE1);  // Shift_L
    ASSERT_NE(shift, 0);
    host->key(shift, true);
    for (int i = 0; i < 2; ++i) {
        host->button(1, true);
        host->button(1, false);
    }
    host->key(shift, false);
    // Waiting for the second release is enough, since by then both presses have been delivered as
    // well.
    ASSERT_TRUE(loop.pumpUntil([&] { return of(EventRelease).size() == 2; }));
    const auto presses = of(EventPress);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].Clicks, 1);
    EXPECT_EQ(presses[1].Clicks, 2);
    EXPECT_EQ(of(EventRelease)[1].Clicks, 2);
    // The surface was opened without InputKeyboard; the modifier is read from the pointer event's
    // own state, whose lowest bit is Shift.
    EXPECT_EQ(presses[1].Mods, ModShift);
    EXPECT_EQ(presses[1].RawState & 1u, 1u);
}

TEST_F(X11Surface, HoverEnterAndLeaveOnlyWithInputHover) {
    ASSERT_TRUE(open().ok());
    const xcb_window_t w = child();
    host->move(w, 30, 30);
    host->move(w, 31, 32);
    // This point lies in the parent but beyond the child's 129 by 128 pixels, so the pointer
    // leaves the surface.
    host->move(parent, 250, 150);
    // There is no event to wait for here, so unwanted ones get a fixed time to turn up.
    loop.pump(100ms);
    EXPECT_TRUE(seen.empty());

    window->setInput(InputHover);
    // The new event mask reaches the server on the surface's connection, in no fixed order with
    // the host's. Moving the pointer before the mask is in place could lose the enter event.
    ASSERT_TRUE(loop.pumpUntil([&] { return (host->eventMask(w) & XCB_EVENT_MASK_ENTER_WINDOW) != 0; }));
    host->move(w, 30, 30);
    host->move(w, 33, 34);
    host->move(parent, 250, 150);
    ASSERT_TRUE(loop.pumpUntil([&] { return !of(EventLeave).empty(); }));
    std::vector<EventKind> kinds;
    for (const auto& e : seen) kinds.push_back(e.Kind);
    // How many motions arrive is left open; what counts is that enter comes first, leave last, and
    // the final motion has the final position.
    EXPECT_EQ(kinds.front(), EventEnter);
    EXPECT_EQ(kinds.back(), EventLeave);
    ASSERT_FALSE(of(EventMotion).empty());
    EXPECT_EQ(of(EventMotion).back().X, 33);
    EXPECT_EQ(of(EventMotion).back().Y, 34);
}

TEST_F(X11Surface, KeysAndFocusWithInputKeyboard) {
    ASSERT_TRUE(open(InputKeyboard).ok());
    // The pointer stays inside the child from here on, so that the button press at the end of the
    // test lands on the surface.
    host->move(child(), 10, 10);
    window->focus();
    ASSERT_TRUE(loop.pumpUntil([&] { return !of(EventFocus).empty(); }));
    EXPECT_EQ(host->focus(), child());

    const uint8_t shift = host->keycodeOf(0xFFE1), control = host->keycodeOf(0xFFE3);
    struct Case {
        const char* name;
        uint32_t sym;
        uint8_t modifier;
        Key key;
        int32_t rune;
        Modifiers mods;
    };
    // Each case presses the key that carries sym, with the modifier really held down. Shift-Tab is
    // therefore given as plain Tab, and the surface has to make KeyBackTab of it.
    const Case cases[] = {
        {"a", 'a', 0, KeyNone, 'a', 0},
        {"Shift-a", 'a', shift, KeyNone, 'A', ModShift},
        {"Control-a", 'a', control, KeyNone, 0, ModControl},
        {"space", ' ', 0, KeySpace, ' ', 0},
        {"Tab", 0xFF09, 0, KeyTab, 0, 0},
        {"Shift-Tab", 0xFF09, shift, KeyBackTab, 0, ModShift},
        {"Left", 0xFF51, 0, KeyLeft, 0, 0},
        {"Return", 0xFF0D, 0, KeyEnter, 0, 0},
        {"F5", 0xFFC2, 0, KeyF5, 0, 0},
    };
    for (const Case& c : cases) {
        // The counts and the front and back lookups below hold only if the events of the case
        // before are gone.
        seen.clear();
        const uint8_t code = host->keycodeOf(c.sym);
        ASSERT_NE(code, 0) << c.name;
        if (c.modifier != 0) host->key(c.modifier, true);
        host->key(code, true);
        host->key(code, false);
        if (c.modifier != 0) host->key(c.modifier, false);
        // A modifier is let go after the key, so such a case has two key-up events and the wait
        // must cover both; otherwise the late one would fall into the next case.
        ASSERT_TRUE(loop.pumpUntil([&] { return of(EventKeyUp).size() == (c.modifier != 0 ? 2u : 1u); })) << c.name;
        // The modifier's own key comes first when there is one.
        const Event down = of(EventKeyDown).back();
        EXPECT_EQ(down.Key, c.key) << c.name;
        EXPECT_EQ(down.Rune, c.rune) << c.name;
        EXPECT_EQ(down.Mods, c.mods) << c.name;
        EXPECT_EQ(down.RawKey, code) << c.name;
        EXPECT_FALSE(down.Repeat) << c.name;
        // Releases come in the opposite order to presses: the tested key is the last one down but
        // the first one up, hence back above and front here.
        EXPECT_EQ(of(EventKeyUp).front().RawKey, code) << c.name;
    }

    // Focus taken away while a button is held: cancel, then blur.
    seen.clear();
    // The button is still down when the focus moves, so the handler has seen a press without a
    // release; the cancel tells it that the press is over.
    host->button(1, true);
    host->setFocus(parent);
    ASSERT_TRUE(loop.pumpUntil([&] { return !of(EventBlur).empty(); }));
    std::vector<EventKind> kinds;
    for (const auto& e : seen) kinds.push_back(e.Kind);
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventPress, EventCancel, EventBlur}));
    // Let go only after the check, so that a release cannot appear among the expected kinds.
    host->button(1, false);
}

TEST_F(X11Surface, TheCursorFollowsSetCursorAndTheArrowIsTheHosts) {
    ASSERT_TRUE(open().ok());
    host->move(child(), 20, 20);
    // Taken before any setCursor call, so this is the cursor the surface shows when it has set
    // none.
    const uint32_t hosts = host->cursorSerial();
    ASSERT_NE(hosts, 0u);
    std::vector<uint32_t> serials;
    for (Cursor c : {CursorHand, CursorIBeam, CursorResizeLeftRight, CursorResizeUpDown, CursorCrosshair}) {
        window->setCursor(c);
        // The first shape is compared with the host's cursor and each later one with the shape
        // before it, since the change takes effect on the server some time after the call.
        ASSERT_TRUE(loop.pumpUntil([&] { return host->cursorSerial() != (serials.empty() ? hosts : serials.back()); }))
            << int(c);
        serials.push_back(host->cursorSerial());
    }
    std::vector<uint32_t> distinct = serials;
    std::sort(distinct.begin(), distinct.end());
    // Sorting puts equal serials side by side, so unique returns the end only if all five shapes
    // differ.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The arrow must bring back the very serial read at the start; an arrow cursor made by the
    // surface itself would have another one.
    window->setCursor(CursorArrow);
    EXPECT_TRUE(loop.pumpUntil([&] { return host->cursorSerial() == hosts; }));
}

TEST_F(X11Surface, OneReadinessHandlesEveryEventWaiting) {
    ASSERT_TRUE(open().ok());
    host->move(child(), 10, 10);
    for (int i = 0; i < 4; ++i) {
        host->button(3, true);
        host->button(3, false);
    }
    // The server must have handled all eight button requests before the loop looks, or the events
    // could be spread over several wake-ups.
    host->sync();
    // One callback must drain the queue. Events already read into the connection's buffer no
    // longer make the descriptor readable, so any left there would wait for the next traffic.
    ASSERT_EQ(loop.pump(2s), 1);
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(X11Surface, ClipboardTextArrivesAsAnEvent) {
    ASSERT_TRUE(open().ok());
    // Nobody owns the clipboard.
    window->requestClipboard();
    ASSERT_TRUE(loop.pumpUntil([&] { return !of(EventClipboard).empty(); }));
    // With no owner the request still gets an answer, an event with Ok false, so a caller is not
    // left waiting.
    EXPECT_FALSE(of(EventClipboard)[0].Ok);

    // The host owns it and answers in UTF-8.
    xcb_connection_t* hc = host->connection();
    // The reply is allocated by xcb and belongs to the caller, so the atom is copied out before
    // free.
    auto intern = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(hc, xcb_intern_atom(hc, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r->atom;
        free(r);
        return a;
    };
    const xcb_atom_t clipboard = intern("CLIPBOARD"), utf8 = intern("UTF8_STRING");
    xcb_set_selection_owner(hc, parent, clipboard, XCB_CURRENT_TIME);
    // Requests on two connections have no fixed order, so the ownership must be settled before the
    // surface asks for the text.
    host->sync();
    // Removes the failed answer, which would otherwise end the wait at once and be read as the new
    // one.
    seen.clear();
    window->requestClipboard();
    const std::string text = "Grüße, 12 : 0";
    // The condition also plays the clipboard owner. Host and surface share this thread, so the
    // host's connection has to be served between the surface's turns or the request would go
    // unanswered.
    ASSERT_TRUE(loop.pumpUntil([&] {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(hc)) {
            // The top bit only marks events sent by another client and is masked off before the
            // type is compared.
            if ((ev->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                auto* req = reinterpret_cast<xcb_selection_request_event_t*>(ev);
                // The text has to be on the requestor's window before the notification goes out,
                // since that is what tells the surface to fetch it. In format 8 the length counts
                // bytes: 15 here for 13 characters.
                xcb_change_property(hc, XCB_PROP_MODE_REPLACE, req->requestor, req->property, utf8, 8,
                                    uint32_t(text.size()), text.data());
                xcb_selection_notify_event_t note{};
                note.response_type = XCB_SELECTION_NOTIFY;
                note.requestor = req->requestor;
                note.selection = req->selection;
                note.target = req->target;
                // Naming the property means success; a refusal would carry no property.
                note.property = req->property;
                note.time = req->time;
                xcb_send_event(hc, 0, req->requestor, 0, reinterpret_cast<const char*>(&note));
                xcb_flush(hc);
            }
            free(ev);
        }
        return !of(EventClipboard).empty();
    }));
    EXPECT_TRUE(of(EventClipboard)[0].Ok);
    EXPECT_EQ(of(EventClipboard)[0].Text, text);
}

TEST_F(X11Surface, CloseLeavesNoWindowAndStopsTheWatch) {
    ASSERT_TRUE(open().ok());
    ASSERT_EQ(host->children(parent).size(), 1u);
    window->Close();
    // The loop is not pumped in between, so the window must already be gone from the server when
    // Close returns.
    EXPECT_TRUE(host->children(parent).empty());
    EXPECT_EQ(loop.watching(), 0u);
    const std::vector<uint8_t> px = testImage();
    EXPECT_TRUE(is(window->present(imageOf(px), {0, 0, kW, kH}), ErrParentGone));
    // A second Close must have no effect, and TearDown destroys the window after that.
    window->Close();
}

TEST_F(X11Surface, AParentTheHostDestroysFirstIsGone) {
    ASSERT_TRUE(open().ok());
    host->destroy(parent);
    const std::vector<uint8_t> px = testImage();
    // The surface learns of the loss only through its connection, so a present may still succeed
    // at first; from the first failure on the error has to be ErrParentGone.
    EXPECT_TRUE(loop.pumpUntil([&] { return !window->present(imageOf(px), {0, 0, kW, kH}).ok(); }));
    EXPECT_TRUE(is(window->present(imageOf(px), {0, 0, kW, kH}), ErrParentGone));
    window->Close();
    // Losing the parent does not excuse Close from taking the descriptor off the host's loop.
    EXPECT_EQ(loop.watching(), 0u);
}

// A server that goes away leaves a descriptor that is readable for ever:
// the surface stops the host's watch instead of spinning it.
TEST_F(X11Surface, AServerThatGoesAwayStopsTheWatch) {
    ASSERT_TRUE(open().ok());
    // The host's own connection is given up first, as it runs to the server about to be killed.
    host.reset();
    server->kill();
    // Close has not been called yet, so the surface must end the watch by itself, from within the
    // readiness callback.
    EXPECT_TRUE(loop.pumpUntil([&] { return loop.watching() == 0; }));
    const std::vector<uint8_t> px = testImage();
    EXPECT_TRUE(is(window->present(imageOf(px), {0, 0, kW, kH}), ErrParentGone));
    window->Close();
}

// Before the surface has read of it: drawing into the broken connection
// must not raise SIGPIPE in the host's process.
TEST_F(X11Surface, DrawingAfterTheServerWentAwayIsHarmless) {
    ASSERT_TRUE(open().ok());
    host.reset();
    server->kill();
    const std::vector<uint8_t> px = testImage();
    // Which call first notices the broken connection is left open, so the results are ignored. The
    // test is passed if the process survives the writes and Close still ends the watch.
    for (int i = 0; i < 3; ++i) (void)window->present(imageOf(px), {0, 0, kW, kH});
    window->setCursor(CursorHand);
    window->Close();
    EXPECT_EQ(loop.watching(), 0u);
}

TEST_F(X11Surface, OpenFailsCleanlyAndLeavesNothingBehind) {
    const std::string display = server->display();
    // A copy of the working loop in which only watching a descriptor fails, so Open gets as far as
    // asking for the watch.
    HostLoop refusing = loop.loop();
    refusing.watchFD = [](int, std::function<void()>) -> Result<StopLoop> { return Error("the host said no"); };
    const HostLoop none;
    struct Case {
        const char* name;
        const char* display;  // null: unset
        uintptr_t parent;
        const HostLoop* loop;
        // Null where the failure is the host's own error, which is then checked by its text alone.
        const Error* kind;
        const char* text;
    };
    const Case cases[] = {
        {"no DISPLAY", nullptr, parent, nullptr, &ErrNoDisplay, "native: no X display: DISPLAY is not set"},
        {"no server there", ":4093", parent, nullptr, &ErrNoDisplay, "native: no X display \":4093\": cannot connect"},
        {"not a window", display.c_str(), 0x1FFFFFF0, nullptr, &ErrNotXWindow, "native: parent is not an X window"},
        {"no run loop", display.c_str(), parent, &none, &ErrNoRunLoop, "offers no run loop"},
        {"run loop refuses", display.c_str(), parent, &refusing, nullptr,
         "native: the host cannot serve the X connection: the host said no"},
    };
    for (const Case& c : cases) {
        if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        auto w = Open(kPlatformX11, c.parent, kW, kH, 0, nullptr, c.loop != nullptr ? *c.loop : loop.loop());
        // Put back before the assertions, because a failed ASSERT returns from the test and would
        // leave the wrong DISPLAY behind.
        setenv("DISPLAY", display.c_str(), 1);
        ASSERT_FALSE(w.ok()) << c.name;
        if (c.kind != nullptr) {
            EXPECT_TRUE(is(w.error(), *c.kind)) << c.name;
        }
        // A search rather than a comparison, since the run loop case lists only part of its
        // message.
        EXPECT_NE(w.error().message().find(c.text), std::string::npos) << c.name << ": " << w.error().message();
        EXPECT_TRUE(host->children(parent).empty()) << c.name;
        EXPECT_EQ(loop.watching(), 0u) << c.name;
    }
}

// The panel on X11: the surface sits in the host's window directly and
// its tick runs on the host's loop, for exactly as long as the panel.
TEST_F(X11Surface, APanelTicksOnTheHostsLoopAndLeavesNothingWhenItFails) {
    using namespace tessel::ui::orrinpanel;
    int ticks = 0;
    std::vector<CocoaEvent> pointer;
    auto panel = OpenPanel(kPlatformX11, parent, kW, kH, 30ms, [&] { ++ticks; },
                           [&](const CocoaEvent& e) { pointer.push_back(e); }, loop.loop());
    ASSERT_TRUE(panel.ok()) << panel.error().message();
    EXPECT_EQ(loop.timers(), 1u);
    EXPECT_EQ(loop.fire(), 1);
    EXPECT_EQ(ticks, 1);
    // OpenPanel does not go through the fixture's open, so the wait for the mapped window is made
    // here; earlier input would go to the parent.
    ASSERT_TRUE(loop.pumpUntil([&] { return host->mapped(child()); }));
    host->move(child(), 50, 40);
    host->button(3, true);
    host->button(3, false);
    // The move adds nothing to pointer, so the two entries are the press and its release.
    ASSERT_TRUE(loop.pumpUntil([&] { return pointer.size() == 2; }));
    EXPECT_EQ(pointer[0], (CocoaEvent{CocoaPress, 50, 40, 0, true}));
    const std::vector<uint8_t> px = testImage();
    EXPECT_TRUE((*panel)->Draw(px, kW, kH));
    EXPECT_TRUE(shows(asShown(px)));
    EXPECT_TRUE((*panel)->Resize(kW, kH).ok());
    (*panel)->Close();
    // Close has to give back both things the panel took from the host's loop, the timer and the
    // watch, as well as its window.
    EXPECT_EQ(loop.timers(), 0u);
    EXPECT_EQ(loop.watching(), 0u);
    EXPECT_TRUE(host->children(parent).empty());
    // Drawing on a closed panel reports false instead of touching the window.
    EXPECT_FALSE((*panel)->Draw(px, kW, kH));

    HostLoop refusing = loop.loop();
    // Watching still works in this copy, so the failure comes from the timer alone and anything
    // set up beside it must be undone.
    refusing.startTimer = [](std::chrono::nanoseconds, std::function<void()>) -> Result<StopLoop> {
        return Error("no timers here");
    };
    HostLoop watchOnly = loop.loop();
    // Here the function is absent instead of failing, and that is reported as a host without a run
    // loop.
    watchOnly.startTimer = nullptr;
    struct Case {
        const char* name;
        uintptr_t parent;
        std::chrono::nanoseconds interval;
        const HostLoop* loop;
        const char* text;
    };
    // The first two cases also use the refusing loop but expect the attachment message, so the
    // arguments are checked before a timer is asked for.
    const Case cases[] = {
        {"no parent", 0, 30ms, &refusing, "invalid X11 editor attachment"},
        {"a tick without an interval", parent, 0ms, &refusing, "invalid X11 editor attachment"},
        {"no timers", parent, 30ms, &watchOnly, "native: the host offers no run loop for the X connection"},
        {"timer refused", parent, 30ms, &refusing, "X11 editor timer: no timers here"},
    };
    for (const Case& c : cases) {
        // A tick is given in every case; that is what makes the interval of 0 ms in the second one
        // invalid.
        const std::function<void()> tick = [] {};
        auto p = OpenPanel(kPlatformX11, c.parent, kW, kH, c.interval, tick, nullptr, *c.loop);
        ASSERT_FALSE(p.ok()) << c.name;
        EXPECT_EQ(p.error().message(), c.text) << c.name;
        // Whatever point the attempt reached, the host must be left with no child window, no watch
        // and no timer.
        EXPECT_TRUE(host->children(parent).empty()) << c.name;
        EXPECT_EQ(loop.watching(), 0u) << c.name;
        EXPECT_EQ(loop.timers(), 0u) << c.name;
    }
}

}  // namespace
