/*
 * Shows a pixel surface as a subview of a host's NSView and turns AppKit's calls into Event
 * values. OpenCocoaBackend loads the services once, registers a view class at run time, creates a
 * view of it and enters the backend in a map keyed by that view. AppKit then calls the functions
 * in the method table, which, apart from the constant answers, look their backend up in the map;
 * input goes on through route to send. In the other direction, present converts an image, wraps it
 * as a CGImage and has the view draw it. close removes the map entry, after which a late call
 * finds no backend.
 */
#include "tessel/ui/native/cocoa_backend.h"

#include <cmath>
#include <optional>
#include <random>
#include <unordered_map>

#include <fmt/format.h>

#include "tessel/base/containment.h"
#include "tessel/base/immortal.h"
#include "tessel/ui/mac/geometry.h"
#include "tessel/ui/mac/services.h"
#include "tessel/ui/native/backing_frame.h"

namespace tessel::ui::native {

namespace {

using mac::Id;
using mac::Sel;
using BOOL = signed char;
constexpr BOOL YES = 1;
constexpr BOOL NO = 0;

// NSTrackingMouseEnteredAndExited | MouseMoved | ActiveAlways |
// InVisibleRect | EnabledDuringMouseDrag.
constexpr unsigned long kTrackingOptions = 1667;
// 32-bit big-endian, last byte skipped: R, G, B, X in memory.
constexpr uint32_t kBitmapInfo = 16389;
constexpr int kInterpolationNone = 1;
// Bits 18 and 20, which modifiersOf maps to ModControl and ModCommand: 0x40000 + 0x100000.
constexpr unsigned long kControlOrCommand = 0x140000;

// load looks these up before it registers the view class, so a missing one fails the open with its
// name instead of turning up later as a message to nil.
const char* const kClasses[] = {"NSView",   "NSString",    "NSEvent",           "NSCursor",       "NSPasteboard",
                                "NSPanel",  "NSScreen",    "NSMenu",            "NSMenuItem",     "NSAlert",
                                "NSOpenPanel", "NSURL",    "NSArray",           "NSGraphicsContext", "NSTrackingArea",
                                "NSNotificationCenter", "NSObject"};

struct cocoaWindow;

// The process-wide state over one set of services; main thread only.
struct surfaceState {
    // Empty until the first open, then holds that load's result for good; a failure is returned
    // again, not retried.
    std::optional<Status> loaded;
    mac::ColorSpaceRef srgb = nullptr;
    mac::ClassRef nsView = nullptr;
    mac::ClassRef viewClass = nullptr;
    // How method implementations find their backend.
    std::unordered_map<Id, std::shared_ptr<cocoaWindow>> views;
};

surfaceState& stateOf(mac::Services& s) { return s.layerState<surfaceState>(); }

// Takes the type numbers that the method table gives as template arguments. A number not listed
// counts as a wheel event; of those in the table, that is 22, scrollWheel:.
EventKind kindOf(int type) {
    switch (type) {
        case 1: case 3: case 25: return EventPress;
        case 2: case 4: case 26: return EventRelease;
        case 5: case 6: case 7: case 27: return EventMotion;
        case 8: return EventEnter;
        case 9: return EventLeave;
        case 10: return EventKeyDown;
        case 11: return EventKeyUp;
        default: return EventWheel;
    }
}

// Numbers above 4 give ButtonNone. pointer still sends such a press, with its number in RawButton,
// but does not record it as held.
Button buttonOf(long number) {
    switch (number) {
        case 0: return ButtonLeft;
        case 1: return ButtonRight;
        case 2: return ButtonMiddle;
        case 3: return Button4;
        case 4: return Button5;
        default: return ButtonNone;
    }
}

// Flags of 0x120000, for example, have bits 17 and 20 set and give ModShift and ModCommand.
Modifiers modifiersOf(unsigned long flags) {
    Modifiers m = 0;
    if (flags & (1ul << 17)) m |= ModShift;
    if (flags & (1ul << 18)) m |= ModControl;
    if (flags & (1ul << 19)) m |= ModAlt;
    if (flags & (1ul << 20)) m |= ModCommand;
    if (flags & (1ul << 16)) m |= ModCapsLock;
    return m;
}

// A key code stands for a key and not for its character, so the keyboard layout does not matter
// here. Letters and digits give KeyNone; the rune that key() works out tells them apart.
Key keyOf(unsigned short code) {
    switch (code) {
        case 123: return KeyLeft;
        case 124: return KeyRight;
        case 126: return KeyUp;
        case 125: return KeyDown;
        case 115: return KeyHome;
        case 119: return KeyEnd;
        case 116: return KeyPageUp;
        case 121: return KeyPageDown;
        case 48: return KeyTab;
        case 36: case 76: return KeyEnter;
        case 53: return KeyEscape;
        case 51: return KeyBackspace;
        case 117: return KeyDelete;
        case 114: return KeyInsert;
        case 49: return KeySpace;
        case 122: return KeyF1;
        case 120: return KeyF2;
        case 99: return KeyF3;
        case 118: return KeyF4;
        case 96: return KeyF5;
        case 97: return KeyF6;
        case 98: return KeyF7;
        case 100: return KeyF8;
        case 101: return KeyF9;
        case 109: return KeyF10;
        case 103: return KeyF11;
        case 111: return KeyF12;
        default: return KeyNone;
    }
}

// The results are names of NSCursor class methods, as Services::Cursor expects; a cursor without a
// case gets the arrow.
const char* cursorName(Cursor c) {
    switch (c) {
        case CursorHand: return "pointingHandCursor";
        case CursorIBeam: return "IBeamCursor";
        case CursorResizeLeftRight: return "resizeLeftRightCursor";
        case CursorResizeUpDown: return "resizeUpDownCursor";
        case CursorCrosshair: return "crosshairCursor";
        default: return "arrowCursor";
    }
}

// The first code point of UTF-8 text; U+FFFD for a malformed start, 0 for
// none.
int32_t firstRune(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = uint8_t(s[0]);
    if (b0 < 0x80) return b0;
    int len = 0;
    int32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    // The text ends inside a sequence, so the loop below would read past it.
    if (s.size() < size_t(len)) return 0xFFFD;
    for (int i = 1; i < len; ++i) {
        const auto b = uint8_t(s[size_t(i)]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80
    // decodes to 0, below least[2] = 0x80, so this overlong form gives U+FFFD, as do surrogates
    // and values above U+10FFFF.
    static constexpr int32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Holds a reference to an object for one scope.
class retained {
public:
    // An event handler may close the backend, and close gives up the reference that came from
    // NewView. This one keeps the view alive until the callback is done with it.
    retained(mac::Services& s, Id obj) : s(s), obj(obj) { s.Retain(obj); }
    ~retained() { s.Release(obj); }
    retained(const retained&) = delete;
    retained& operator=(const retained&) = delete;

private:
    mac::Services& s;
    Id obj;
};

// The backend of one view. The view map and the caller of OpenCocoaBackend share ownership, and a
// running callback holds a further reference. The view itself is owned from NewView until close.
struct cocoaWindow final : Backend, std::enable_shared_from_this<cocoaWindow> {
    cocoaWindow(mac::Services& s, Id view, int32_t width, int32_t height, InputMask input)
        : s(s), view(view), width(width), height(height), input(input) {}

    mac::Services& s;
    Id view;
    // Set near the start of close, while view is still valid. Code that runs after an event
    // handler reads it to learn whether the handler closed the backend.
    bool dead = false;
    int32_t width;
    int32_t height;
    // Stays 0 until OpenCocoaBackend has measured the scale; viewDidChangeBackingProperties sends
    // no event before that.
    double scaleSeen = 0;
    InputMask input;
    // The buttons now held, kept up to date by pointer and handed to dispatchBlur when focus is
    // lost.
    ButtonMask buttons = 0;
    mac::ImageRef image = nullptr;
    BackingFrame frame;
    // Owned, and non-null just while a tracking area is installed, so updateTracking can be called
    // again without adding a second one.
    Id tracking = nullptr;
    Cursor cursor = CursorArrow;
    // True from a request until its delivery, so several requests in between lead to one read.
    bool pastePending = false;
    std::optional<long> choice;
    uint64_t choiceGeneration = 0;
    // beginMenu raises this, and menuSelect stamps a choice with the current value. After a choice
    // in menu 4, beginMenu returns 5 and menuChoice(5) gives nothing until an item of the new menu
    // is chosen.
    uint64_t menuGeneration = 0;

    bool send(const Event& ev) { return dispatch(ev); }

    Status present(const pixfmt::RGBAImage& img, pixfmt::Rect dirty) override {
        if (dead) return ErrParentGone;
        mac::Pool pool(s);
        // Measured on each call, so a view resized since the last present gets a buffer of the new
        // size.
        const PixelSize size = backingSize();
        Result<bool> drawn = frame.update(img, dirty, size.width, size.height);
        if (!drawn.ok()) return drawn.error();
        // The buffer did not change, so the image already made from it stays and no drawing is
        // requested.
        if (!*drawn) return OK();
        // The data is a copy, so the next present can rewrite the buffer while this image is still
        // in use. The provider keeps the data and the image keeps the provider, which is why our
        // own references to both are dropped at once.
        mac::CFRef data = s.CreateData(frame.bytes().data(), frame.bytes().size());
        if (data == nullptr) return Error("native: CFDataCreate failed");
        mac::ProviderRef provider = s.CreateDataProvider(data);
        s.CFRelease(data);
        if (provider == nullptr) return Error("native: CGDataProviderCreateWithCFData failed");
        mac::ImageLayout layout;
        layout.width = size_t(size.width);
        layout.height = size_t(size.height);
        layout.bitsPerComponent = 8;
        layout.bitsPerPixel = 32;
        layout.bytesPerRow = size_t(size.width) * 4;
        layout.space = stateOf(s).srgb;
        layout.bitmapInfo = kBitmapInfo;
        layout.provider = provider;
        mac::ImageRef next = s.CreateImage(layout);
        s.ReleaseDataProvider(provider);
        if (next == nullptr) return Error("native: CGImageCreate failed");
        // The old image goes after the new one exists, so a failure above leaves drawRect with the
        // earlier picture.
        if (image != nullptr) s.ReleaseImage(image);
        image = next;
        s.SetNeedsDisplay(view, true);
        s.DisplayIfNeeded(view);
        return OK();
    }

    void focus() override {
        if (dead) return;
        // A view outside a window has nobody to ask for focus, and the call then does nothing.
        if (Id win = s.Window(view); win != nullptr) s.MakeFirstResponder(win, view);
    }

    void setInput(InputMask mask) override {
        input = mask;
        if (dead) return;
        mac::Pool pool(s);
        updateTracking();
    }

    void setCursor(Cursor c) override {
        // Stored before the rectangles are invalidated, because AppKit answers with
        // resetCursorRects, which reads this field.
        cursor = c;
        if (dead) return;
        if (Id win = s.Window(view); win != nullptr) s.InvalidateCursorRects(win, view);
    }

    void requestClipboard() override {
        if (dead || pastePending) return;
        pastePending = true;
        // The read waits for a later pass of the run loop, so the clipboard event comes after this
        // call has returned and not inside it. close cancels a read still waiting.
        s.PerformLater(view, s.Selector("tesselNativeReadClipboard:"), nullptr, 0);
    }

    uint64_t beginMenu() override { return ++menuGeneration; }

    std::optional<long> menuChoice(uint64_t generation) override {
        if (!choice || choiceGeneration != generation) return std::nullopt;
        return choice;
    }

    double scale() override { return scaleSeen; }

    PixelSize backingSize() override {
        const mac::Size px = s.ConvertSizeToBacking(view, s.Bounds(view).size);
        // Rounds to whole pixels and gives at least 1, so an empty view still has a buffer: 100.5
        // becomes 101 and 0 becomes 1.
        auto dim = [](double v) { return std::max(1, int(std::round(v))); };
        return {dim(px.width), dim(px.height)};
    }

    double measureScale() {
        if (dead) return 1;
        if (s.Window(view) == nullptr) return 1;
        const mac::Size pts = s.Bounds(view).size;
        // Negated so that a NaN width falls back to 1 as well. Otherwise 400 backing pixels over
        // 200 points give a scale of 2.
        if (!(pts.width > 0)) return 1;
        const double ratio = s.ConvertSizeToBacking(view, pts).width / pts.width;
        return ratio > 0 ? ratio : 1;
    }

    void updateTracking() {
        if ((input & InputHover) != 0 && tracking == nullptr) {
            // The empty rectangle is enough: with the InVisibleRect option AppKit ignores it and
            // follows the visible part of the view.
            tracking = s.NewTrackingArea(mac::Rect{}, kTrackingOptions, view);
            if (tracking != nullptr) s.AddTrackingArea(view, tracking);
        } else if ((input & InputHover) == 0 && tracking != nullptr) {
            s.RemoveTrackingArea(view, tracking);
            s.Release(tracking);
            tracking = nullptr;
        }
    }

    // A second call does nothing, since view is null by then. The order matters: pending messages
    // are cancelled and the map entry erased before the view leaves its parent, because that
    // removal makes AppKit call the view's methods again. The view's reference is released after
    // the last message to it.
    void close() override {
        if (view == nullptr) return;
        mac::Pool pool(s);
        dead = true;
        s.CancelPerformRequests(view);
        Id v = view;
        // The map may hold the last reference but one; keep this alive.
        std::shared_ptr<cocoaWindow> keep = shared_from_this();
        stateOf(s).views.erase(v);
        s.StopObserving(v);
        if (tracking != nullptr) {
            s.RemoveTrackingArea(v, tracking);
            s.Release(tracking);
            tracking = nullptr;
        }
        s.RemoveFromSuperview(v);
        s.Release(v);
        view = nullptr;
        if (image != nullptr) {
            s.ReleaseImage(image);
            image = nullptr;
        }
        frame.drop();
    }

    // Cancel (when buttons are held), then blur.
    void blur() { dispatchBlur(buttons); }

    bool pointer(mac::Point p, int type, EventKind kind, Id event) {
        Event ev;
        ev.Kind = kind;
        ev.X = p.x;
        ev.Y = p.y;
        // The buttons held before this event: a left press with nothing held reports 0 here, and
        // its release still reports the left button. The member itself changes further down but
        // before send, so a blur raised by the handler sees the new state.
        ev.Buttons = buttons;
        const unsigned long flags = s.ModifierFlags(event);
        ev.Mods = modifiersOf(flags);
        ev.RawState = uint32_t(flags);
        if (kind == EventPress || kind == EventRelease) {
            const long number = s.ButtonNumber(event);
            ev.RawButton = uint32_t(number);
            ev.Button = buttonOf(number);
            // Types 1 to 4 name their button, whatever number the event carries.
            if (type == 1 || type == 2) ev.Button = ButtonLeft;
            if (type == 3 || type == 4) ev.Button = ButtonRight;
            ev.Clicks = int(s.ClickCount(event));
            if (ev.Button != ButtonNone) {
                if (kind == EventPress) {
                    buttons |= MaskOf(ev.Button);
                } else {
                    buttons &= ButtonMask(~MaskOf(ev.Button));
                }
            }
        }
        if (type == 27) ev.RawButton = uint32_t(s.ButtonNumber(event));
        if (kind == EventWheel) {
            const double dx = s.DeltaX(event);
            const double dy = s.DeltaY(event);
            // The horizontal sign is turned and the vertical one kept: deltas of 2 and 3 give
            // WheelX -2 and WheelY 3. A fraction on either axis, such as 0.25, marks the event as
            // precise.
            ev.WheelX = -dx;
            ev.WheelY = dy;
            ev.Precise = dx != std::trunc(dx) || dy != std::trunc(dy);
            ev.Clicks = 0;
        }
        return send(ev);
    }

    bool key(EventKind kind, Id event) {
        const unsigned long flags = s.ModifierFlags(event);
        const unsigned short code = s.KeyCode(event);
        const char* utf8 = s.UTF8(s.Characters(event));
        const std::string_view text = utf8 != nullptr ? std::string_view(utf8) : std::string_view();
        Event ev;
        ev.Kind = kind;
        ev.Key = keyOf(code);
        const int32_t first = firstRune(text);
        // Tab with the character 0x19 is the back-tab; that character is below 32, so its rune
        // becomes 0 next.
        if (ev.Key == KeyTab && first == 0x19) ev.Key = KeyBackTab;
        int32_t rune = first;
        // The rune stays 0 where a key types no text: with Control or Command held, for control
        // characters and malformed text, and for the private range that AppKit uses for function
        // keys. A plain a gives 97, while the up arrow's U+F700 gives 0.
        if ((flags & kControlOrCommand) != 0 || text.empty() || rune == 0xFFFD || rune < 32 || rune == 127 ||
            (rune >= 0xF700 && rune <= 0xF8FF))
            rune = 0;
        ev.Rune = rune;
        ev.Repeat = s.IsARepeat(event);
        ev.Mods = modifiersOf(flags);
        ev.RawKey = code;
        ev.RawState = uint32_t(flags);
        return send(ev);
    }

    // Chooses between the surface and NSView's own handling. Moves, enters and exits without hover
    // input, and keys without keyboard input, go straight to the superclass. Other events go to
    // the surface first, and an unconsumed key, wheel or other-button event is then passed on.
    void route(Sel cmd, int type, Id event) {
        const EventKind kind = kindOf(type);
        if ((type == 5 || kind == EventEnter || kind == EventLeave) && (input & InputHover) == 0) {
            s.SuperSendObject(view, cmd, event);
            return;
        }
        if (kind == EventKeyDown || kind == EventKeyUp) {
            if ((input & InputKeyboard) == 0) {
                s.SuperSendObject(view, cmd, event);
                return;
            }
            // Copied because the handler may call close, which sets view to null; dead is read
            // after the handler for the same reason.
            Id v = view;
            if (!key(kind, event) && !dead) s.SuperSendObject(v, cmd, event);
            return;
        }
        Id v = view;
        const mac::Point p = s.ConvertFromWindow(v, s.LocationInWindow(event));
        const bool consumed = pointer(p, type, kind, event);
        // The host scrolls and uses the other buttons; left and right
        // buttons and motion stay with the surface.
        if (!consumed && !dead && (type == 22 || (type >= 25 && type <= 27))) s.SuperSendObject(v, cmd, event);
    }

    void deliverClipboard() {
        // Cleared before the event goes out, so its handler can request the clipboard again.
        pastePending = false;
        Id str = s.PasteboardString();
        const char* utf8 = str != nullptr ? s.UTF8(str) : nullptr;
        Event ev;
        ev.Kind = EventClipboard;
        ev.Text = utf8 != nullptr ? utf8 : "";
        // Tells a pasteboard without a string from one that holds an empty string, as Text is
        // empty in both cases.
        ev.Ok = str != nullptr;
        send(ev);
    }
};

// Null for a view that is still being created, before OpenCocoaBackend enters it, and again after
// close. The shared pointer keeps the backend alive if close erases the entry during the call.
std::shared_ptr<cocoaWindow> find(mac::Services& s, Id view) {
    auto& views = stateOf(s).views;
    auto it = views.find(view);
    return it != views.end() ? it->second : nullptr;
}

// The frame of every method implementation but the constant answers: a
// pool, the backend found through the view map (kept for the call), and
// containment.
template <class F>
void callback(Id self, F&& body) {
    mac::Services& s = mac::Current();
    // The body runs contained because an exception from an event handler must not unwind through
    // AppKit's frames.
    ContainToLog("native: panic in Cocoa callback", [&] {
        mac::Pool pool(s);
        body(s, find(s, self));
    });
}

// Methods that take an object keep the view retained while the backend
// exists.
template <class F>
void objectCallback(Id self, F&& body) {
    callback(self, [&](mac::Services& s, std::shared_ptr<cocoaWindow> b) {
        // After close the view may already be on its way to being freed, when a retain can no
        // longer keep it, so the body runs without one.
        if (!b) {
            body(s, b);
            return;
        }
        retained keep(s, self);
        body(s, b);
    });
}

// The table fixes Type for each selector at compile time, so the event is not asked for its type.
template <int Type>
void eventMethod(Id self, Sel cmd, Id event) {
    objectCallback(self, [&](mac::Services&, const std::shared_ptr<cocoaWindow>& b) {
        if (b && !b->dead) b->route(cmd, Type, event);
    });
}

void drawRect(Id self, Sel, mac::Rect) {
    callback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        mac::ContextRef ctx = s.CurrentContext();
        if (ctx == nullptr) return;
        const mac::Rect bounds = s.Bounds(self);
        // The view declares itself opaque and so has to cover its bounds even before the first
        // present; black serves until there is an image.
        if (!b || b->image == nullptr) {
            s.SetRGBFillColor(ctx, 0, 0, 0, 1);
            s.FillRect(ctx, bounds);
            return;
        }
        s.SaveGState(ctx);
        // present makes the image at backing size, so its pixels match the screen's and need no
        // smoothing.
        s.SetInterpolationQuality(ctx, kInterpolationNone);
        // The image is top-down; the flipped view draws it upright.
        s.TranslateCTM(ctx, 0, bounds.size.height);
        // Together with the translation this maps y to height - y: at height 100, 0 goes to 100
        // and 30 goes to 70.
        s.ScaleCTM(ctx, 1, -1);
        s.DrawImage(ctx, bounds, b->image);
        s.RestoreGState(ctx);
    });
}

void viewDidChangeBackingProperties(Id self, Sel cmd) {
    callback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        s.SuperSend(self, cmd);
        s.SetNeedsDisplay(self, true);
        if (!b || b->scaleSeen == 0) return;
        const double now = b->measureScale();
        // AppKit also calls this when just the colour space changes, and then there is no new
        // scale to report.
        if (now == b->scaleSeen) return;
        // Stored before the event is sent, so a handler that calls scale() reads the new value.
        b->scaleSeen = now;
        retained keep(s, self);
        Event ev;
        ev.Kind = EventScale;
        b->send(ev);
    });
}

void resetCursorRects(Id self, Sel cmd) {
    callback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        s.SuperSend(self, cmd);
        if (b) s.AddCursorRect(self, s.Bounds(self), s.Cursor(cursorName(b->cursor)));
    });
}

// Serves both isFlipped and isOpaque. It needs no backend, so it also answers while the view is
// being created.
BOOL answerYes(Id, Sel) { return YES; }
// Lets the click that activates an inactive window reach the surface as well.
BOOL acceptsFirstMouse(Id, Sel, Id) { return YES; }

BOOL acceptsFirstResponder(Id self, Sel) {
    // The default if the body fails before it sets an answer. The input mask is read on each call,
    // so setInput takes effect the next time AppKit asks.
    BOOL answer = NO;
    callback(self, [&](mac::Services&, const std::shared_ptr<cocoaWindow>& b) {
        answer = (b && !b->dead && (b->input & InputKeyboard) != 0) ? YES : NO;
    });
    return answer;
}

template <EventKind Kind>
BOOL responderChange(Id self, Sel cmd) {
    BOOL answer = NO;
    callback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        retained keep(s, self);
        answer = s.SuperAnswer(self, cmd) ? YES : NO;
        // The event follows the superclass's answer, so a refused change of first responder
        // reports neither focus nor blur.
        if (answer == YES && b && !b->dead && (b->input & InputKeyboard) != 0) {
            Event ev;
            ev.Kind = Kind;
            b->send(ev);
        }
    });
    return answer;
}

void viewWillMoveToWindow(Id self, Sel cmd, Id next) {
    objectCallback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        Id current = s.Window(self);
        // The old observation ends before a new one starts, so the view watches one window at
        // most.
        s.StopObservingResignKey(self);
        s.SuperSendObject(self, cmd, next);
        if (!b || b->dead) return;
        if (next != nullptr) s.ObserveResignKey(self, s.Selector("tesselNativeWindowResigned:"), next);
        // Leaving a window blurs, whether for another one or for none: moving from A to null does,
        // while the first move from null to A does not.
        if (current != nullptr && next != current) b->blur();
    });
}

// A window can lose key status while the view remains its first responder. No resignFirstResponder
// comes then, so the blur has to start here.
void windowResigned(Id self, Sel, Id) {
    objectCallback(self, [&](mac::Services&, const std::shared_ptr<cocoaWindow>& b) {
        if (b && !b->dead) b->blur();
    });
}

void readClipboard(Id self, Sel, Id) {
    objectCallback(self, [&](mac::Services&, const std::shared_ptr<cocoaWindow>& b) {
        if (b && !b->dead) b->deliverClipboard();
    });
}

void menuSelect(Id self, Sel, Id sender) {
    objectCallback(self, [&](mac::Services& s, const std::shared_ptr<cocoaWindow>& b) {
        if (!b) return;
        // Nothing is sent: the tag of the chosen item waits here until menuChoice collects it.
        b->choice = s.Tag(sender);
        b->choiceGeneration = b->menuGeneration;
    });
}

// The view class's methods. AppKit calls them on the main thread.
struct method {
    const char* selector;
    mac::Imp imp;
    bool action;  // ours, typed "v@:@"; otherwise NSView's own encoding
};

template <class F>
mac::Imp imp(F* f) {
    // The cast drops the real signature, which the runtime does not check either. The function's
    // parameters and result must therefore match the type encoding given to AddMethod.
    return reinterpret_cast<mac::Imp>(f);
}

// A function here takes the view, the selector and then the method's own arguments. An entry
// marked false must name a method NSView has, because its type encoding is looked up there.
const method kMethods[] = {
    {"drawRect:", imp(drawRect), false},
    {"viewDidChangeBackingProperties", imp(viewDidChangeBackingProperties), false},
    {"resetCursorRects", imp(resetCursorRects), false},
    {"isFlipped", imp(answerYes), false},
    {"isOpaque", imp(answerYes), false},
    {"acceptsFirstResponder", imp(acceptsFirstResponder), false},
    {"becomeFirstResponder", imp(responderChange<EventFocus>), false},
    {"resignFirstResponder", imp(responderChange<EventBlur>), false},
    {"acceptsFirstMouse:", imp(acceptsFirstMouse), false},
    {"mouseDown:", imp(eventMethod<1>), false},
    {"mouseUp:", imp(eventMethod<2>), false},
    {"mouseDragged:", imp(eventMethod<6>), false},
    {"rightMouseDown:", imp(eventMethod<3>), false},
    {"rightMouseUp:", imp(eventMethod<4>), false},
    {"rightMouseDragged:", imp(eventMethod<7>), false},
    {"otherMouseDown:", imp(eventMethod<25>), false},
    {"otherMouseUp:", imp(eventMethod<26>), false},
    {"otherMouseDragged:", imp(eventMethod<27>), false},
    {"scrollWheel:", imp(eventMethod<22>), false},
    {"mouseEntered:", imp(eventMethod<8>), false},
    {"mouseMoved:", imp(eventMethod<5>), false},
    {"mouseExited:", imp(eventMethod<9>), false},
    {"keyDown:", imp(eventMethod<10>), false},
    {"keyUp:", imp(eventMethod<11>), false},
    {"viewWillMoveToWindow:", imp(viewWillMoveToWindow), false},
    {"tesselNativeWindowResigned:", imp(windowResigned), true},
    {"tesselNativeReadClipboard:", imp(readClipboard), true},
    {"tesselNativeMenuSelect:", imp(menuSelect), true},
};

// This module's own address, for the class name.
const char moduleAnchor = 0;

Status registerViewClass(mac::Services& s, surfaceState& st) {
    const std::string& name = ViewClassName();
    mac::ClassRef cls = s.AllocateClassPair(st.nsView, name.c_str());
    if (cls == nullptr) return Errorf("native: class {} already exists", name);
    for (const method& m : kMethods) {
        Sel sel = s.Selector(m.selector);
        // The encoding v@:@ reads as a void result, then self, the selector and one object. A
        // selector that NSView lacks gives null and fails the registration.
        const char* types = m.action ? "v@:@" : s.MethodTypes(st.nsView, sel);
        if (types == nullptr || !s.AddMethod(cls, sel, m.imp, types)) return Error("native: could not add NSView methods");
    }
    // Registered after the last method is in, so no view can be made from a class that is only
    // partly filled.
    s.RegisterClassPair(cls);
    st.viewClass = cls;
    return OK();
}

Status load(mac::Services& s, surfaceState& st) {
    // Comes first because the calls below use the functions that it binds.
    if (Status r = s.LoadSurface(); !r.ok()) return r;
    st.srgb = s.CreateSRGBColorSpace();
    if (st.srgb == nullptr) return Error("native: no sRGB colour space");
    for (const char* name : kClasses) {
        if (s.FindClass(name) == nullptr) return Errorf("native: class {} not found", name);
    }
    st.nsView = s.FindClass("NSView");
    return registerViewClass(s, st);
}

}  // namespace

const std::string& ViewClassName() {
    // Objective-C class names are shared by the whole process. The address tells apart two copies
    // of this module loaded together, and the random part one loaded later at the same address.
    // The static keeps the name the same for later calls.
    static const Immortal<std::string> name(fmt::format("TesselNativeView_{:x}_{:x}",
                                                        reinterpret_cast<uintptr_t>(&moduleAnchor), std::random_device{}()));
    return *name;
}

Result<std::shared_ptr<Backend>> OpenCocoaBackend(uintptr_t parent, int32_t width, int32_t height, InputMask input) {
    mac::Services& s = mac::Current();
    surfaceState& st = stateOf(s);
    if (!st.loaded) st.loaded = load(s, st);
    if (!st.loaded->ok()) return st.loaded->error();
    if (!s.IsMainThread()) return ErrWrongThread;

    mac::Pool pool(s);
    const auto p = reinterpret_cast<Id>(parent);
    // The check sends a message to parent, so the number must already be the address of a live
    // object; it tells an NSView from other objects and no more.
    if (!s.IsKindOf(p, st.nsView)) return Error("native: parent is not an NSView");
    const mac::Rect frame = mac::TopLeftFrame(s.Bounds(p), s.IsFlipped(p), width, height);
    Id view = s.NewView(st.viewClass, frame);
    if (view == nullptr) return Error("native: could not create the NSView");
    auto b = std::make_shared<cocoaWindow>(s, view, width, height, input);
    // Entered before AddSubview, during which AppKit calls viewWillMoveToWindow:; that method
    // needs the backend to start observing the window.
    st.views.emplace(view, b);
    // With a mask of 0 the view keeps its frame when the parent is resized.
    s.SetAutoresizingMask(view, 0);
    b->updateTracking();
    s.AddSubview(p, view);
    // Measured once the view is in its parent, because measureScale gives 1 for a view without a
    // window.
    b->scaleSeen = b->measureScale();
    return std::shared_ptr<Backend>(b);
}

}  // namespace tessel::ui::native
