/*
 * Embeds a child window in a host's X window over a connection of its own, served from the host's
 * run loop. Opening connects, adopts the root's visual, creates the window and registers the
 * descriptor; from then on drain reads the waiting events and turns input into Event records.
 * Frames travel the other way: present updates an RGBX copy, packs the changed rows into the
 * visual's format and sends them, and the packed buffer also serves later exposures. The flag dead
 * stops showing and delivering, while gone says only that the window has vanished and the
 * connection still has to be closed.
 */
#include "tessel/ui/native/x11_backend.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tessel/base/containment.h"
#include "tessel/base/format.h"
#include "tessel/ui/native/backing_frame.h"
#include "tessel/ui/pixfmt/visual_pixels.h"
#include "tessel/ui/x11/input.h"
#include "tessel/ui/x11/xcb.h"

namespace tessel::ui::native {

namespace {

using x11::Xcb;

// Glyphs of the server's "cursor" font, by Cursor value; 0 for the arrow,
// which is the host window's own cursor.
constexpr std::array<uint16_t, 6> kCursorGlyphs = {0, 60, 152, 108, 116, 34};

// A plain PutImage request is this many bytes before its data.
constexpr size_t kPutImageHeader = 24;
// The longest clipboard text read, in 32-bit units.
constexpr uint32_t kClipboardUnits = 1u << 22;

// Buttons, motion while one is held, exposure and the window's destruction are asked for whatever
// the mask is; hover and keyboard only add to them. With a mask of 0 the server still reports
// drags, but no plain motion, keys or focus changes.
uint32_t eventMaskOf(InputMask input) {
    uint32_t m = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;
    if ((input & InputHover) != 0)
        m |= XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    if ((input & InputKeyboard) != 0)
        m |= XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
    return m;
}

// xcb hands out replies, events and errors in malloc memory that the caller must release with
// free, so the default deleter would be wrong for them.
struct freeing {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using owned = std::unique_ptr<T, freeing>;

// The top bit marks an event that a client sent with SendEvent. Selection owners answer that way,
// so a SelectionNotify arrives as 0x9F and must be masked to 0x1F (31) to be recognised.
uint8_t typeOf(const xcb_generic_event_t* ev) { return ev->response_type & 0x7F; }

struct x11Window final : Backend, std::enable_shared_from_this<x11Window> {
    x11Window(const Xcb& x, int32_t width, int32_t height, InputMask input)
        : x(x), width(width), height(height), input(input) {}

    const Xcb& x;
    xcb_connection_t* c = nullptr;  // null once closed
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    uint32_t black = 0;
    // Nothing changes the size after construction, so the stride, the shared segment and the pixel
    // buffer stay valid for the window's whole life.
    int32_t width;
    int32_t height;
    InputMask input;
    pixfmt::VisualLayout layout;
    size_t stride = 0;
    size_t maxPutBytes = 0;

    BackingFrame frame;            // the last frame as RGBX
    std::vector<uint8_t> pixels;   // ... in the visual's format, without MIT-SHM
    xcb_shm_seg_t segment = 0;     // ... or in memory shared with the server
    uint8_t* shared = nullptr;

    bool dead = false;  // closed, or the connection broke: shows and delivers nothing
    bool gone = false;  // the server destroyed the window with its parent
    StopLoop stopWatch;

    // Kept from the presses and releases seen here, not from the state field of X events, so that
    // a blur can cancel the buttons and have them stay cancelled.
    ButtonMask buttons = 0;
    bool inside = false;
    bool focused = false;
    // Set by drain when it swallows the release half of an auto-repeat, and used up by the next
    // key press.
    bool repeatNext = false;
    // Server time of the last button or key event. Focus and clipboard requests carry it so that
    // the server and other clients can order them against newer ones.
    uint32_t lastTime = XCB_CURRENT_TIME;
    x11::Keymap keymap;
    x11::ClickCounter clicks;
    // Union of the Expose rectangles of a series that has not ended yet.
    pixfmt::Rect exposed;
    xcb_font_t cursorFont = 0;
    std::array<xcb_cursor_t, kCursorGlyphs.size()> cursors{};
    xcb_atom_t clipboard = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t pasteProperty = 0;
    bool pastePending = false;

    // Where present packs its pixels. create settles which store is used, by trying shared memory
    // first and allocating pixels only when that failed.
    uint8_t* buffer() { return shared != nullptr ? shared : pixels.data(); }
    // A vanished window and a dead connection both stop drawing, but they are kept apart because
    // close still has to disconnect after the former.
    bool showing() const { return !dead && !gone; }

    // Opening.

    Status create(uintptr_t parent);
    void attachShm();
    void loadKeymap();
    xcb_atom_t atom(const char* name);

    // Backend.

    Status present(const pixfmt::RGBAImage& img, pixfmt::Rect dirty) override {
        // xcb reports a broken connection through this query, not through the drawing calls, so it
        // is asked before a frame is accepted.
        if (showing() && x.xcb_connection_has_error(c) != 0) lost();
        if (!showing()) return ErrParentGone;
        Result<bool> drawn = frame.update(img, dirty, width, height);
        if (!drawn.ok()) return drawn.error();
        if (!*drawn) return OK();
        // The rows form a half-open range: first 10 and last 14 mean rows 10 to 13. Only these are
        // packed, and the rest of the buffer still holds earlier frames.
        const auto [first, last] = frame.changedRows();
        if (Status st = pixfmt::PackRows({buffer(), stride * size_t(height)}, stride, frame.bytes(), width, first,
                                         last, layout);
            !st.ok())
            return st;
        putRows(first, last);
        x.xcb_flush(c);
        return OK();
    }

    void focus() override {
        if (!showing()) return;
        // If the window later becomes unviewable, the focus reverts to its parent, which is the
        // host's window.
        x.xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, lastTime);
        x.xcb_flush(c);
    }

    void setInput(InputMask mask) override {
        // Stored even when the window no longer shows, and read by the event methods too, so
        // events already queued under the old mask are filtered by the new one.
        input = mask;
        if (!showing()) return;
        const uint32_t events = eventMaskOf(mask);
        x.xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
        x.xcb_flush(c);
    }

    void setCursor(Cursor cursor) override {
        if (!showing()) return;
        // A value outside the table falls back to the arrow.
        const size_t i = size_t(cursor) < kCursorGlyphs.size() ? size_t(cursor) : 0;
        // Each cursor is created at its first use and kept for later calls; the font is opened
        // once for all of them. Both belong to the connection and go with it.
        if (i != 0 && cursors[i] == 0) {
            if (cursorFont == 0) {
                cursorFont = x.xcb_generate_id(c);
                x.xcb_open_font(c, cursorFont, 6, "cursor");
            }
            cursors[i] = x.xcb_generate_id(c);
            const uint16_t glyph = kCursorGlyphs[i];
            // In the cursor font each shape is followed by its mask, hence glyph + 1: the hand
            // takes 60 and 61. The colours are black on a white outline.
            x.xcb_create_glyph_cursor(c, cursors[i], cursorFont, cursorFont, glyph, uint16_t(glyph + 1), 0, 0, 0,
                                      0xFFFF, 0xFFFF, 0xFFFF);
        }
        const uint32_t value = cursors[i];  // XCB_NONE for the arrow
        x.xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &value);
        x.xcb_flush(c);
    }

    void requestClipboard() override {
        // One request at a time: a second call before the answer is covered by the event already
        // on its way.
        if (!showing() || pastePending) return;
        pastePending = true;
        x.xcb_convert_selection(c, window, clipboard, utf8, pasteProperty, lastTime);
        x.xcb_flush(c);
    }

    double scale() override { return 1; }
    PixelSize backingSize() override { return {width, height}; }

    void close() override {
        // c is null after the first close, so further calls do nothing. After lost it is still
        // set, and the resources are released here as usual.
        if (c == nullptr) return;
        dead = true;
        // Before the connection goes: the host must not poll a closed
        // descriptor.
        if (stopWatch) std::exchange(stopWatch, nullptr)();
        // Both sides must let go of the segment: the server here, this process with shmdt below,
        // once the connection is closed.
        if (segment != 0) x.xcb_shm_detach(c, segment);
        // A round trip, so the window is off the server when this returns.
        if (!gone && window != 0) std::free(x.xcb_request_check(c, x.xcb_destroy_window_checked(c, window)));
        x.xcb_disconnect(c);
        c = nullptr;
        if (shared != nullptr) shmdt(shared);
        shared = nullptr;
        pixels = {};
        frame.drop();
    }

    // The connection broke (the server went away): the host stops polling
    // its descriptor, which would otherwise stay readable for ever.
    void lost() {
        // Leaves the connection allocated: the callers may still be using it, and close frees it.
        // Clearing stopWatch in the same step keeps close from stopping the loop twice.
        dead = true;
        if (stopWatch) std::exchange(stopWatch, nullptr)();
    }

    // Drawing.

    void putRows(int first, int last) {
        // The server reads the rows straight from the segment, which is described as one whole
        // image of width by height; the source and target rows are therefore both first.
        if (segment != 0) {
            x.xcb_shm_put_image(c, window, gc, uint16_t(width), uint16_t(height), 0, uint16_t(first), uint16_t(width),
                                uint16_t(last - first), 0, int16_t(first), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                                segment, 0);
            return;
        }
        // Splits the rows so that each request stays within the server's limit. With 262116 bytes
        // allowed and a stride of 6400, a band is 40 rows, so 100 rows go out as 40, 40 and 20. At
        // least one row is sent each time, so the loop moves on.
        const int band = std::max<int>(1, int(maxPutBytes / stride));
        for (int y = first; y < last; y += band) {
            const int rows = std::min(band, last - y);
            x.xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(width), uint16_t(rows), 0, int16_t(y), 0,
                            depth, uint32_t(size_t(rows) * stride), pixels.data() + size_t(y) * stride);
        }
    }

    // X keeps no window contents: what was uncovered is drawn again from
    // the last frame, or black before the first.
    void repaint(pixfmt::Rect r) {
        // Clipped to the window first, so the rows handed to putRows lie inside the buffer.
        r = r.intersect({0, 0, width, height});
        if (r.empty()) return;
        if (frame.complete()) {
            // Whole rows are sent even if only part of them was uncovered: an area from (10,20) to
            // (60,50) redraws rows 20 to 49 at full width.
            putRows(r.minY, r.maxY);
        } else {
            const xcb_rectangle_t box{int16_t(r.minX), int16_t(r.minY), uint16_t(r.dx()), uint16_t(r.dy())};
            x.xcb_poly_fill_rectangle(c, window, gc, 1, &box);
        }
        x.xcb_flush(c);
    }

    // Input.

    bool send(const Event& ev) { return dispatch(ev); }

    // The host's run loop says the connection can be read: every event
    // waiting is handled, until a handler closes the window.
    void drain() {
        ContainToLog("native: panic in X11 callback", [&] {
            if (c == nullptr || dead) return;
            // A handler may destroy its Window and with it the owner's reference to this object;
            // this one keeps the members valid until the loop has ended.
            std::shared_ptr<x11Window> keep = shared_from_this();
            owned<xcb_generic_event_t> ahead;
            // Polls until xcb's queue is empty. One read from the socket can bring in several
            // events, and the descriptor need not become readable again for those left over.
            while (!dead) {
                owned<xcb_generic_event_t> ev(ahead ? ahead.release() : x.xcb_poll_for_event(c));
                if (!ev) break;
                const uint8_t type = typeOf(ev.get());
                if (type == XCB_MOTION_NOTIFY || type == XCB_KEY_RELEASE) {
                    // Looks one event ahead, without waiting for one. An event that does not pair
                    // up stays in ahead and is taken first in the next round, so the order is
                    // kept.
                    ahead.reset(x.xcb_poll_for_event(c));
                    // Of a run of motions only the last one counts.
                    if (type == XCB_MOTION_NOTIFY && ahead && typeOf(ahead.get()) == XCB_MOTION_NOTIFY) continue;
                    // Auto-repeat comes as a release and a press of the same
                    // key at the same time: the pair is one repeated press.
                    if (type == XCB_KEY_RELEASE && ahead && typeOf(ahead.get()) == XCB_KEY_PRESS) {
                        auto* up = reinterpret_cast<xcb_key_release_event_t*>(ev.get());
                        auto* down = reinterpret_cast<xcb_key_press_event_t*>(ahead.get());
                        // A release of keycode 38 at time 5000 followed by a press of 38 at 5000
                        // gives one EventKeyDown with Repeat set and no EventKeyUp. If either
                        // value differs, the release is handled as a real one.
                        if (up->detail == down->detail && up->time == down->time) {
                            repeatNext = true;
                            continue;
                        }
                    }
                }
                handle(ev.get());
            }
            // An empty poll can also mean a broken connection. dead is tested first because a
            // handler may have closed the window, which leaves c null.
            if (!dead && x.xcb_connection_has_error(c) != 0) lost();
        });
    }

    void handle(const xcb_generic_event_t* ev) {
        switch (typeOf(ev)) {
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
                button(reinterpret_cast<const xcb_button_press_event_t*>(ev), typeOf(ev) == XCB_BUTTON_PRESS);
                break;
            case XCB_MOTION_NOTIFY: motion(reinterpret_cast<const xcb_motion_notify_event_t*>(ev)); break;
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY:
                crossing(reinterpret_cast<const xcb_enter_notify_event_t*>(ev), typeOf(ev) == XCB_ENTER_NOTIFY);
                break;
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT:
                focusChange(reinterpret_cast<const xcb_focus_in_event_t*>(ev), typeOf(ev) == XCB_FOCUS_IN);
                break;
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE: key(reinterpret_cast<const xcb_key_press_event_t*>(ev), typeOf(ev) == XCB_KEY_PRESS); break;
            case XCB_EXPOSE: {
                auto* e = reinterpret_cast<const xcb_expose_event_t*>(ev);
                if (e->window != window) break;
                const pixfmt::Rect r{e->x, e->y, e->x + e->width, e->y + e->height};
                exposed = exposed.empty() ? r
                                          : pixfmt::Rect{std::min(exposed.minX, r.minX), std::min(exposed.minY, r.minY),
                                                         std::max(exposed.maxX, r.maxX), std::max(exposed.maxY, r.maxY)};
                // count is the number of Expose events still to follow. Rectangles (0,0)-(10,10)
                // and (50,40)-(60,50) are merged into (0,0)-(60,50) and painted once, when count
                // reaches 0; the union is then reset for the next series.
                if (e->count == 0) repaint(std::exchange(exposed, pixfmt::Rect{}));
                break;
            }
            case XCB_DESTROY_NOTIFY:
                // From now on nothing is drawn, and close skips destroying a window that is
                // already gone.
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window == window) gone = true;
                break;
            case XCB_MAPPING_NOTIFY:
                if (reinterpret_cast<const xcb_mapping_notify_event_t*>(ev)->request == XCB_MAPPING_KEYBOARD)
                    loadKeymap();
                break;
            case XCB_SELECTION_NOTIFY: deliverClipboard(reinterpret_cast<const xcb_selection_notify_event_t*>(ev)); break;
            default: break;  // errors of requests nobody waits for, and events not asked for
        }
    }

    // Coordinates pass unchanged because the scale here is 1. Buttons is taken from the mask as it
    // stands, so callers must build the event before they update that mask.
    Event pointerEvent(EventKind kind, int16_t ex, int16_t ey, uint16_t state) const {
        Event e;
        e.Kind = kind;
        e.X = ex;
        e.Y = ey;
        e.Buttons = buttons;
        e.Mods = x11::ModifiersOf(state);
        e.RawState = state;
        return e;
    }

    void button(const xcb_button_press_event_t* b, bool press) {
        if (b->event != window) return;
        lastTime = b->time;
        x11::Wheel w;
        // X reports wheel notches as button presses, so they are sorted out before click counting
        // and never enter the held mask.
        if (x11::WheelOf(b->detail, w)) {
            // One press a notch; the release says nothing more.
            if (!press) return;
            Event e = pointerEvent(EventWheel, b->event_x, b->event_y, b->state);
            e.RawButton = b->detail;
            e.WheelX = w.x;
            e.WheelY = w.y;
            send(e);
            return;
        }
        Event e = pointerEvent(press ? EventPress : EventRelease, b->event_x, b->event_y, b->state);
        e.RawButton = b->detail;
        e.Button = x11::ButtonOf(b->detail);
        e.Clicks = press ? clicks.Press(e.Button, b->time, b->event_x, b->event_y) : clicks.Release(e.Button);
        // The event already carries the earlier mask: a left press with nothing held reports 0 and
        // then sets bit 1, so its release reports 2. A button that maps to ButtonNone is still
        // sent, with its raw number, but is not tracked as held.
        if (e.Button != ButtonNone) {
            if (press) {
                buttons |= MaskOf(e.Button);
            } else {
                buttons &= ButtonMask(~MaskOf(e.Button));
            }
        }
        send(e);
    }

    void motion(const xcb_motion_notify_event_t* m) {
        if (m->event != window) return;
        // The server keeps reporting drags by its own button state. After a blur has cleared the
        // mask, those motions are dropped here unless hover is wanted.
        if (buttons == 0 && (input & InputHover) == 0) return;
        send(pointerEvent(EventMotion, m->event_x, m->event_y, m->state));
    }

    void crossing(const xcb_enter_notify_event_t* e, bool enter) {
        // An enter while already inside, or a leave while outside, is dropped, so the handler sees
        // the two in turn.
        if (e->event != window || (input & InputHover) == 0 || inside == enter) return;
        inside = enter;
        send(pointerEvent(enter ? EventEnter : EventLeave, e->event_x, e->event_y, e->state));
    }

    void focusChange(const xcb_focus_in_event_t* f, bool in) {
        if (f->event != window || (input & InputKeyboard) == 0) return;
        // Grabs (a menu, a drag elsewhere) and the pointer's own focus say
        // nothing about this window's.
        if (f->mode == XCB_NOTIFY_MODE_GRAB || f->mode == XCB_NOTIFY_MODE_UNGRAB) return;
        if (f->detail == XCB_NOTIFY_DETAIL_POINTER || f->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
            f->detail == XCB_NOTIFY_DETAIL_NONE)
            return;
        // X can report several focus changes for one move of the focus; only a real change of
        // state goes on, so focus and blur alternate.
        if (focused == in) return;
        focused = in;
        if (in) {
            Event e;
            e.Kind = EventFocus;
            send(e);
        } else {
            blur();
        }
    }

    // Cancel (when buttons are held), then blur.
    void blur() { dispatchBlur(buttons); }

    void key(const xcb_key_press_event_t* k, bool down) {
        // Taken before the checks below, so the mark of a press that is ignored cannot stick to a
        // later key. Releases leave it alone.
        const bool repeated = down && std::exchange(repeatNext, false);
        if (k->event != window || (input & InputKeyboard) == 0) return;
        lastTime = k->time;
        const uint32_t sym = keymap.Keysym(k->detail, k->state);
        Event e;
        e.Kind = down ? EventKeyDown : EventKeyUp;
        e.Key = x11::KeyOf(sym, k->state);
        e.Rune = x11::RuneOf(sym, k->state);
        e.Repeat = repeated;
        e.Mods = x11::ModifiersOf(k->state);
        e.RawKey = k->detail;
        e.RawState = k->state;
        send(e);
    }

    void deliverClipboard(const xcb_selection_notify_event_t* s) {
        if (s->requestor != window || !pastePending) return;
        // Cleared before sending, so the handler may request the clipboard again.
        pastePending = false;
        Event e;
        e.Kind = EventClipboard;
        // No property means that the selection has no owner or that it could not supply UTF-8. The
        // event is sent all the same, with Ok false, so each request that gets a notification is
        // answered.
        if (s->property != XCB_NONE) {
            owned<xcb_get_property_reply_t> r(x.xcb_get_property_reply(
                c, x.xcb_get_property(c, 1, window, pasteProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, kClipboardUnits),
                nullptr));
            // Text too long for one transfer (INCR) counts as none.
            if (r && r->type == utf8 && r->format == 8) {
                const auto* text = static_cast<const char*>(x.xcb_get_property_value(r.get()));
                // The length is passed explicitly because property data has no terminating zero.
                e.Text.assign(text, size_t(x.xcb_get_property_value_length(r.get())));
                e.Ok = true;
            }
        }
        send(e);
    }
};

xcb_atom_t x11Window::atom(const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet. A failed request gives
    // XCB_NONE.
    owned<xcb_intern_atom_reply_t> r(
        x.xcb_intern_atom_reply(c, x.xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

void x11Window::loadKeymap() {
    const xcb_setup_t* setup = x.xcb_get_setup(c);
    // Both ends count: keycodes 8 to 255 make 248, which still fits the request's 8-bit field.
    const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    owned<xcb_get_keyboard_mapping_reply_t> r(
        x.xcb_get_keyboard_mapping_reply(c, x.xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
    // Without a reply the previous keymap stays in use.
    if (!r) return;
    const xcb_keysym_t* syms = x.xcb_get_keyboard_mapping_keysyms(r.get());
    // The reply's length is in 4-byte units and a keysym takes 4 bytes, so it is also the number
    // of keysyms: 248 keycodes with 7 each give 1736.
    keymap = x11::Keymap(setup->min_keycode, r->keysyms_per_keycode, std::vector<uint32_t>(syms, syms + r->length));
}

// Frames go through memory shared with the server when it offers MIT-SHM
// and can attach a segment of this process (a local server); otherwise as
// plain images.
void x11Window::attachShm() {
    // Each early return below leaves segment 0 and shared null, which is how create and putRows
    // know to use plain images.
    if (x.shmId == nullptr) return;
    // This reply belongs to the connection's cache and must not be freed, hence the plain pointer.
    const xcb_query_extension_reply_t* ext = x.xcb_get_extension_data(c, x.shmId);
    if (ext == nullptr || ext->present == 0) return;
    owned<xcb_shm_query_version_reply_t> version(
        x.xcb_shm_query_version_reply(c, x.xcb_shm_query_version(c), nullptr));
    if (!version) return;
    const int id = shmget(IPC_PRIVATE, stride * size_t(height), IPC_CREAT | 0600);
    if (id < 0) return;
    void* p = shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return;
    }
    const xcb_shm_seg_t seg = x.xcb_generate_id(c);
    // Checked with a round trip, because a server on another machine can offer the extension and
    // yet be unable to reach this segment. The final 1 attaches it read-only on the server's side.
    owned<xcb_generic_error_t> err(x.xcb_request_check(c, x.xcb_shm_attach_checked(c, seg, uint32_t(id), 1)));
    // The segment goes once both sides have let go of it, even if this
    // process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
        shmdt(p);
        return;
    }
    // Set together and only after the attach succeeded: putRows tests one, buffer the other.
    segment = seg;
    shared = static_cast<uint8_t*>(p);
    std::memset(shared, 0, stride * size_t(height));
}

Status x11Window::create(uintptr_t parent) {
    const xcb_setup_t* setup = x.xcb_get_setup(c);
    // Doubles as the test that parent names a live window; its root then tells which screen it is
    // on.
    owned<xcb_get_geometry_reply_t> geo(
        x.xcb_get_geometry_reply(c, x.xcb_get_geometry(c, xcb_drawable_t(parent)), nullptr));
    if (!geo) return ErrNotXWindow;
    const xcb_screen_t* screen = nullptr;
    for (auto it = x.xcb_setup_roots_iterator(setup); it.rem > 0; x.xcb_screen_next(&it)) {
        if (it.data->root == geo->root) screen = it.data;
    }
    if (screen == nullptr) return ErrNotXWindow;
    const xcb_visualtype_t* visual = nullptr;
    // Visuals are listed under their depths, so both levels are searched for the one the root
    // uses.
    for (auto d = x.xcb_screen_allowed_depths_iterator(screen); d.rem > 0; x.xcb_depth_next(&d)) {
        for (auto v = x.xcb_depth_visuals_iterator(d.data); v.rem > 0; x.xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) visual = v.data;
        }
    }
    if (visual == nullptr ||
        (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return Error("native: the X screen has no true-colour visual");
    depth = screen->root_depth;
    int bits = 0;
    int pad = 0;
    const xcb_format_t* formats = x.xcb_setup_pixmap_formats(setup);
    // The depth does not tell the storage size: depth 24 is commonly stored in 32 bits. The
    // server's format table gives that and the row padding.
    for (int i = 0; i < x.xcb_setup_pixmap_formats_length(setup); ++i) {
        if (formats[i].depth == depth) {
            bits = formats[i].bits_per_pixel;
            pad = formats[i].scanline_pad;
        }
    }
    layout = {bits / 8, setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST, visual->red_mask, visual->green_mask,
              visual->blue_mask};
    if (bits % 8 != 0 || pad <= 0 || !pixfmt::Supported(layout))
        return Errorf("native: unsupported X visual ({} bits a pixel)", bits);
    // Rounds each row up to the server's padding, since the server works out row starts the same
    // way. Five pixels of 24 bits padded to 32 take 120 bits, rounded up to 128, which is 16
    // bytes.
    stride = (size_t(width) * size_t(bits) + size_t(pad) - 1) / size_t(pad) * size_t(pad) / 8;
    // The server states its limit in 4-byte units: 65535 units are 262140 bytes, less the 24 of
    // the header.
    maxPutBytes = size_t(x.xcb_get_maximum_request_length(c)) * 4 - kPutImageHeader;
    black = screen->black_pixel;

    loadKeymap();
    clipboard = atom("CLIPBOARD");
    utf8 = atom("UTF8_STRING");
    pasteProperty = atom("TESSEL_NATIVE_PASTE");

    // The root's visual and depth with a colormap of its own kind, whatever
    // the host's window uses.
    window = x.xcb_generate_id(c);
    // The values must follow the order of their mask bits, lowest first. No background pixmap
    // means the server does not clear exposed areas before repaint fills them. Border pixel and
    // colormap are given because the defaults fail when the parent's depth or visual differs.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, black, eventMaskOf(input), screen->default_colormap};
    owned<xcb_generic_error_t> err(x.xcb_request_check(
        c, x.xcb_create_window_checked(c, depth, window, xcb_window_t(parent), 0, 0, uint16_t(width), uint16_t(height),
                                       0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                       XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                                       values)));
    if (err) {
        gone = true;  // there is nothing to destroy
        return Errorf("native: could not create the X window (error {})", err->error_code);
    }
    gc = x.xcb_generate_id(c);
    // The foreground is what repaint fills with before the first frame.
    const uint32_t gcValues[] = {black, 0};
    x.xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    attachShm();
    if (shared == nullptr) pixels.assign(stride * size_t(height), 0);
    return OK();
}

}  // namespace

Result<std::shared_ptr<Backend>> OpenX11Backend(uintptr_t parent, int32_t width, int32_t height, InputMask input,
                                                const HostLoop& loop) {
    // Without a loop to watch the descriptor no event would ever be read, so this is refused
    // before anything is opened.
    if (!loop.watchFD) return ErrNoRunLoop;
    // Window IDs are 29 bits; X sizes 16.
    if (parent > 0x1FFFFFFF) return ErrNotXWindow;
    // The limit is 32767, not 65535, because positions inside the window are sent as signed 16-bit
    // numbers.
    if (width > 0x7FFF || height > 0x7FFF) return ErrInvalidParent;
    Result<const Xcb*> lib = x11::LoadXcb();
    if (!lib.ok()) return lib.error();
    const Xcb& x = **lib;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return Errorf("{}: DISPLAY is not set", ErrNoDisplay);

    auto w = std::make_shared<x11Window>(x, width, height, input);
    w->c = x.xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and it still has to be given back with
    // xcb_disconnect.
    if (const int why = x.xcb_connection_has_error(w->c); why != 0) {
        x.xcb_disconnect(w->c);
        w->c = nullptr;
        return Errorf("{} {}: cannot connect (xcb error {})", ErrNoDisplay, Quote(display), why);
    }
    // From here on a failure closes w, which leaves nothing behind.
    if (Status st = w->create(parent); !st.ok()) {
        w->close();
        return st.error();
    }
    // The host may hold on to this callback, so it refers to the window weakly: it neither keeps
    // it alive nor runs on a destroyed one.
    Result<StopLoop> watch = loop.watchFD(x.xcb_get_file_descriptor(w->c), [weak = std::weak_ptr<x11Window>(w)] {
        if (std::shared_ptr<x11Window> b = weak.lock()) b->drain();
    });
    if (!watch.ok()) {
        w->close();
        return Errorf("native: the host cannot serve the X connection: {}", watch.error());
    }
    w->stopWatch = std::move(*watch);
    // Mapped last, once the loop is watching, so the first Expose is served and a failed opening
    // never shows a window. The flush is needed because xcb only queues requests.
    x.xcb_map_window(w->c, w->window);
    x.xcb_flush(w->c);
    return std::shared_ptr<Backend>(w);
}

}  // namespace tessel::ui::native
