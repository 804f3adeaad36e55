/*
 * Simulates in memory as much of AppKit, CoreGraphics, CoreFoundation and the Objective-C runtime
 * as a plug-in view needs. Ids are pointers to records made by make() and checked by as() when
 * they come back; a freed record is marked but kept, so late use can be reported. The test builds
 * a scene, sends events and moves time with advance(), while the code under test calls the
 * services, and problems() sums up the misuse. State is guarded by mu, which is released before
 * class methods and timer callouts run, because these call back into the services.
 */
#include "tests/support/mac/desktop.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace testhost::mac {

using namespace tessel;
using BOOL = signed char;

namespace {

// Added to the simulated nanoseconds by nowSeconds(). Timer fire times and the due times of
// delayed performs are on this scale.
constexpr double kEpoch = 1000.0;  // the clock's start, in seconds

enum class Kind { Class, View, Window, Event, String, TrackingArea, Cursor, MenuItem, Data, Provider, Image,
                  ColorSpace, Context, Timer, Notification };

const char* kindName(Kind k) {
    // Indexed by the enum's value, so the names must stay in the order of Kind, with one for each
    // enumerator.
    static const char* names[] = {"class", "view", "window", "event", "string", "tracking area", "cursor",
                                  "menu item", "data", "data provider", "image", "colour space", "context",
                                  "timer", "notification"};
    return names[int(k)];
}

// NSView's own type encodings of the methods a subclass overrides.
const char* nsViewTypes(const std::string& sel) {
    // Looked up by MethodTypes() when its walk reaches NSView. A selector that is not listed gives
    // null, so a method that code is to override by its encoding needs an entry here.
    static const std::map<std::string, const char*> types = {
        {"drawRect:", "v48@0:8{CGRect={CGPoint=dd}{CGSize=dd}}16"},
        {"viewDidChangeBackingProperties", "v16@0:8"},
        {"resetCursorRects", "v16@0:8"},
        {"isFlipped", "c16@0:8"},
        {"isOpaque", "c16@0:8"},
        {"acceptsFirstResponder", "c16@0:8"},
        {"becomeFirstResponder", "c16@0:8"},
        {"resignFirstResponder", "c16@0:8"},
        {"acceptsFirstMouse:", "c24@0:8@16"},
        {"mouseDown:", "v24@0:8@16"},     {"mouseUp:", "v24@0:8@16"},
        {"mouseDragged:", "v24@0:8@16"},  {"rightMouseDown:", "v24@0:8@16"},
        {"rightMouseUp:", "v24@0:8@16"},  {"rightMouseDragged:", "v24@0:8@16"},
        {"otherMouseDown:", "v24@0:8@16"}, {"otherMouseUp:", "v24@0:8@16"},
        {"otherMouseDragged:", "v24@0:8@16"}, {"scrollWheel:", "v24@0:8@16"},
        {"mouseEntered:", "v24@0:8@16"},  {"mouseMoved:", "v24@0:8@16"},
        {"mouseExited:", "v24@0:8@16"},   {"keyDown:", "v24@0:8@16"},
        {"keyUp:", "v24@0:8@16"},         {"viewWillMoveToWindow:", "v24@0:8@16"},
    };
    auto it = types.find(sel);
    return it != types.end() ? it->second : nullptr;
}

// The constructor registers these up front as system classes. They carry no method table of their
// own, so the walks through a class chain stop at them.
const char* const kSystemClasses[] = {
    "NSView",      "NSString", "NSEvent",       "NSCursor",          "NSPasteboard",   "NSPanel",
    "NSScreen",    "NSMenu",   "NSMenuItem",    "NSAlert",           "NSOpenPanel",    "NSURL",
    "NSArray",     "NSGraphicsContext",         "NSTrackingArea",    "NSNotificationCenter", "NSObject",
    "NSThread"};

// The names Cursor() accepts; a request for another one is logged as a problem.
const char* const kCursors[] = {"arrowCursor",           "pointingHandCursor", "IBeamCursor",
                                "resizeLeftRightCursor", "resizeUpDownCursor", "crosshairCursor"};

// Doubled braces print as single ones, so the text has the form {x,y,width,height}. Tests compare
// drawing operations and cursor rects as such strings.
std::string rectText(m::Rect r) {
    return fmt::format("{{{},{},{},{}}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

}  // namespace

// The common head of each record. It is the sole base of the derived types and polymorphic, which
// lets as() turn an opaque id into an object pointer and then check the real type with
// dynamic_cast.
struct Desktop::object {
    explicit object(Kind k) : kind(k) {}
    virtual ~object() = default;
    Kind kind;
    // Starts at 1 for the maker. For an object with created set, that reference belongs to the
    // code under test, which must release it; for a scene object it belongs to the desktop and is
    // not given up.
    int refs = 1;
    bool created = false;    // by the code, through the services
    bool permanent = false;  // lives as long as the process
    bool freed = false;
    // These two count only Retain, Release and the other release services called by the code, not
    // references the desktop takes for itself. problems() compares them for objects the code did
    // not create.
    int codeRetains = 0;
    int codeReleases = 0;
    std::vector<object*> holds;  // released when this one is freed
};

// A class of the simulated runtime. System classes have no super here, so what they inherit is
// answered by name where it matters, as in IsKindOf().
struct Desktop::classObj : object {
    classObj() : object(Kind::Class) {}
    std::string name;
    classObj* super = nullptr;
    bool system = false;
    bool registered = false;
    // Selector name to implementation and type encoding. An entry is not replaced once added, so a
    // pointer to its encoding stays good.
    std::map<std::string, std::pair<m::Imp, std::string>> methods;
};

// A view and the record of what happened to it. Geometry follows NSView: frame is in the
// superview's coordinates, and the bounds are boundsOrigin with the frame's size.
struct Desktop::viewObj : object {
    viewObj() : object(Kind::View) {}
    classObj* cls = nullptr;
    m::Rect frame;
    m::Point boundsOrigin;
    // Used when the view's class does not implement isFlipped itself.
    bool flipped = false;
    viewObj* superview = nullptr;
    std::vector<viewObj*> subviews;
    // Set on a window's content view alone. Other views find their window by climbing to it.
    windowObj* contentOf = nullptr;
    // Starts with all bits set, so a view whose mask was not set can be told from one whose mask
    // was set to 0.
    unsigned long autoresizing = ~0ul;
    bool needsDisplay = false;
    int displays = 0;
    std::vector<object*> tracking;
    std::vector<std::string> cursorRects;
    // True while advance() runs the view's resetCursorRects; AddCursorRect() reports a call made
    // at another time.
    bool inCursorReset = false;
    std::vector<std::string> superCalls;
    std::vector<Received> received;
    std::optional<Drawing> drawing;
};

struct Desktop::windowObj : object {
    windowObj() : object(Kind::Window) {}
    viewObj* content = nullptr;
    double scale = 1;
    viewObj* firstResponder = nullptr;
};

namespace {

struct eventObj : Desktop::object {
    eventObj() : object(Kind::Event) {}
    int type = 0;
    m::Point location;
    unsigned long flags = 0;
    long button = 0;
    long clicks = 0;
    unsigned short keyCode = 0;
    object* chars = nullptr;
    bool repeat = false;
    double dx = 0;
    double dy = 0;
};

struct stringObj : Desktop::object {
    stringObj() : object(Kind::String) {}
    std::string text;
};

struct trackingObj : Desktop::object {
    trackingObj() : object(Kind::TrackingArea) {}
    m::Rect rect;
    unsigned long options = 0;
};

struct namedObj : Desktop::object {
    explicit namedObj(Kind k = Kind::Notification) : object(k) {}
    std::string name;
    long tag = 0;
};

struct dataObj : Desktop::object {
    dataObj() : object(Kind::Data) {}
    std::vector<uint8_t> bytes;
};

struct providerObj : Desktop::object {
    providerObj() : object(Kind::Provider) {}
    // A plain pointer for reading the bytes. The reference that keeps the data alive is the entry
    // in holds.
    dataObj* data = nullptr;
};

struct imageObj : Desktop::object {
    imageObj() : object(Kind::Image) {}
    m::ImageLayout layout;
    providerObj* provider = nullptr;
};

struct contextObj : Desktop::object {
    contextObj() : object(Kind::Context) {}
    Drawing drawing;
    int depth = 0;
};

// A run loop timer. It can carry three kinds of references at once: the creator's, the run loop's
// while inLoop is set, and one that advance() holds during the callout.
struct timerObj : Desktop::object {
    timerObj() : object(Kind::Timer) {}
    double fire = 0;
    double interval = 0;
    m::TimerCallout callout = nullptr;
    void* info = nullptr;
    bool valid = true;
    bool inLoop = false;
};

}  // namespace

// Makes a record with one reference and enters it in known, so as() accepts its address. Ownership
// stays with objects, which keeps the memory until the desktop goes away, even after the record
// counts as freed. Pass created as true only for what the code under test must release.
template <class T>
T* Desktop::make(bool created) {
    auto o = std::make_unique<T>();
    T* raw = o.get();
    raw->created = created;
    known.insert(raw);
    objects.push_back(std::move(o));
    return raw;
}

// Checks an id and returns it as a T, or null. Null passes quietly, like a message to nil, while a
// foreign pointer, a freed object or a wrong kind is logged under op. The caller holds mu.
template <class T>
T* Desktop::as(const void* id, const char* op) {
    auto* o = static_cast<const object*>(id);
    if (id == nullptr) return nullptr;
    // Only the address is compared here. It must come before the first read through o, since a
    // foreign pointer may not point at an object.
    if (known.count(o) == 0) {
        problem(fmt::format("{}: not an object of the desktop", op));
        return nullptr;
    }
    if (o->freed) {
        problem(fmt::format("{}: message to a freed {}", op, kindName(o->kind)));
        return nullptr;
    }
    auto* t = dynamic_cast<T*>(const_cast<object*>(o));
    if (t == nullptr) problem(fmt::format("{}: a {} of the wrong kind", op, kindName(o->kind)));
    return t;
}

void Desktop::problem(std::string text) { problemLog.push_back(std::move(text)); }

// Logs the call and lets it go on, so a test sees the wrong thread in problems() instead of a
// changed result.
void Desktop::onMain(const char* op) {
    if (std::this_thread::get_id() != mainThread) problem(fmt::format("{} called off the main thread", op));
}

// Uses up one armed failure. Callers put it last in their conditions, so a call that is refused
// for another reason first leaves the failure armed.
bool Desktop::failing(Fail op) {
    auto it = faults.find(op);
    if (it == faults.end()) return false;
    faults.erase(it);
    return true;
}

// Drops one reference and, at 0, marks the object freed and drops what it holds. For example, an
// image holds a provider and the provider holds data: once the code has released its own three
// references, data and provider stand at 1, and the image's fall to 0 takes both down. The caller
// holds mu.
void Desktop::releaseLocked(object* o, bool byCode) {
    if (byCode) ++o->codeReleases;
    // Release services stop at a freed object earlier, in as(). This branch catches the desktop
    // giving back its own reference after the code has released one too many.
    if (o->refs <= 0) {
        problem(fmt::format("over-release of a {}", kindName(o->kind)));
        return;
    }
    if (--o->refs > 0) return;
    o->freed = true;
    // A superview owns a reference to its subview, so the count can only reach 0 here if someone
    // released a reference that was not theirs.
    if (auto* v = dynamic_cast<viewObj*>(o); v != nullptr && v->superview != nullptr)
        problem("a view was freed while still in its superview");
    // The list is moved out first, so the freed object no longer lists references that are being
    // dropped.
    std::vector<object*> held = std::move(o->holds);
    for (object* h : held) releaseLocked(h, false);
}

// The thread that builds the desktop becomes the main thread for onMain() and IsMainThread().
Desktop::Desktop() : mainThread(std::this_thread::get_id()) {
    for (const char* name : kSystemClasses) {
        auto* c = make<classObj>(false);
        c->name = name;
        c->system = true;
        c->registered = true;
        classes[name] = c;
    }
}

Desktop::~Desktop() = default;

// Seconds on the simulated clock: 250,000,000 ns give 1000.25. The caller holds mu.
double Desktop::nowSeconds() const { return kEpoch + double(nowNs) / 1e9; }

// The scene.

m::Id Desktop::newView(m::Rect frame, bool flipped) {
    std::lock_guard lock(mu);
    // Made as a scene object, so it is not reported as a leak; just the code's own retains and
    // releases of it must balance.
    auto* v = make<viewObj>(false);
    v->cls = classes.at("NSView");
    v->frame = frame;
    v->flipped = flipped;
    return v;
}

// Makes the window together with its content view, whose contentOf link is what places later
// subviews in this window.
m::Id Desktop::newWindow(m::Size content, double scale) {
    std::lock_guard lock(mu);
    auto* w = make<windowObj>(false);
    w->scale = scale;
    auto* v = make<viewObj>(false);
    v->cls = classes.at("NSView");
    v->frame = m::Rect{{0, 0}, content};
    v->contentOf = w;
    w->content = v;
    return w;
}

m::Id Desktop::contentView(m::Id window) {
    std::lock_guard lock(mu);
    auto* w = as<windowObj>(window, "contentView");
    return w != nullptr ? w->content : nullptr;
}

void Desktop::setBoundsOrigin(m::Id view, m::Point origin) {
    std::lock_guard lock(mu);
    if (auto* v = as<viewObj>(view, "setBoundsOrigin")) v->boundsOrigin = origin;
}

// Climbs from v to the nearest view that is a window's content. A view in a detached tree has none
// and gives null.
Desktop::windowObj* Desktop::windowOfLocked(viewObj* v) {
    while (v != nullptr && v->contentOf == nullptr) v = v->superview;
    return v != nullptr ? v->contentOf : nullptr;
}

// Moves v under parent (nil: out of its superview); the superview holds a
// reference.
void Desktop::moveLocked(viewObj* v, viewObj* parent) {
    if (v->superview != nullptr) {
        auto& subs = v->superview->subviews;
        subs.erase(std::remove(subs.begin(), subs.end(), v), subs.end());
        // The link is cleared before the release, or releaseLocked() could report the view as
        // freed while still in its superview.
        v->superview = nullptr;
        releaseLocked(v, false);
    }
    if (parent != nullptr) {
        ++v->refs;
        v->superview = parent;
        parent->subviews.push_back(v);
    }
}

// Runs viewWillMoveToWindow: on the listed views whose class implements it. The lookup takes the
// lock for each view and the call is made without it, since the method may use the services.
void Desktop::tellMoves(const std::vector<std::pair<viewObj*, windowObj*>>& told) {
    for (const auto& [v, w] : told) {
        m::Imp imp;
        {
            std::lock_guard lock(mu);
            imp = impOf(v, "viewWillMoveToWindow:");
        }
        if (imp != nullptr) reinterpret_cast<void (*)(m::Id, m::Sel, m::Id)>(imp)(v, Selector("viewWillMoveToWindow:"), w);
    }
}

// Moves a view under parent, or out of its tree when parent is null. It works in three steps:
// collect the views whose window will change, tell them, then move.
void Desktop::place(m::Id view, m::Id parent) {
    std::vector<std::pair<viewObj*, windowObj*>> told;
    {
        std::lock_guard lock(mu);
        auto* v = as<viewObj>(view, "place");
        auto* p = parent != nullptr ? as<viewObj>(parent, "place") : nullptr;
        if (v == nullptr) return;
        windowObj* after = p != nullptr ? windowOfLocked(p) : nullptr;
        // A move inside one window, or between two trees outside a window, tells nobody.
        if (windowOfLocked(v) != after) {
            // The whole subtree changes window with v, so its views are told too, each one before
            // its own subviews.
            std::vector<viewObj*> stack{v};
            while (!stack.empty()) {
                viewObj* x = stack.back();
                stack.pop_back();
                told.emplace_back(x, after);
                for (viewObj* sub : x->subviews) stack.push_back(sub);
            }
        }
    }
    // AppKit tells the views before they move.
    tellMoves(told);
    std::lock_guard lock(mu);
    // Looked up again because the lock was released while the views were told, and their methods
    // may have freed either view.
    auto* v = as<viewObj>(view, "place");
    auto* p = parent != nullptr ? as<viewObj>(parent, "place") : nullptr;
    if (v != nullptr) moveLocked(v, p);
}

// Occupies a class name, as if other code in the process had registered it first.
// AllocateClassPair() then returns null for that name. The class gets no super, which keeps it out
// of registeredClasses().
void Desktop::takeClassName(const std::string& name) {
    std::lock_guard lock(mu);
    auto* c = make<classObj>(false);
    c->name = name;
    c->registered = true;
    classes[name] = c;
}

void Desktop::removeClass(const std::string& name) {
    std::lock_guard lock(mu);
    // Only the name is forgotten. The record stays, so views of that class keep their methods.
    classes.erase(name);
}

// Events and input.

m::Id Desktop::mouse(EventType type, m::Point inWindow, long button, long clicks, unsigned long flags) {
    std::lock_guard lock(mu);
    auto* e = make<eventObj>(false);
    e->type = type;
    e->location = inWindow;
    e->button = button;
    e->clicks = clicks;
    e->flags = flags;
    return e;
}

// Without chars the event has no string and Characters() answers null, which differs from an empty
// string.
m::Id Desktop::key(EventType type, unsigned short code, std::optional<std::string> chars, unsigned long flags,
                   bool repeat) {
    std::lock_guard lock(mu);
    auto* e = make<eventObj>(false);
    e->type = type;
    e->keyCode = code;
    e->flags = flags;
    e->repeat = repeat;
    if (chars) {
        auto* s = make<stringObj>(false);
        s->text = *chars;
        e->chars = s;
    }
    return e;
}

m::Id Desktop::scroll(m::Point inWindow, double dx, double dy, unsigned long flags) {
    std::lock_guard lock(mu);
    auto* e = make<eventObj>(false);
    e->type = ScrollWheel;
    e->location = inWindow;
    e->dx = dx;
    e->dy = dy;
    e->flags = flags;
    return e;
}

m::Id Desktop::menuItem(long tag) {
    std::lock_guard lock(mu);
    auto* i = make<namedObj>(false);
    // A namedObj starts as a notification; the kind is set so that reports name the object
    // correctly.
    i->kind = Kind::MenuItem;
    i->tag = tag;
    return i;
}

// Finds the method a subclass supplies, from the view's class upwards. The walk ends at the first
// system class, so null means NSView's own behaviour applies and the caller must stand in for it.
m::Imp Desktop::impOf(viewObj* v, const char* selector) {
    for (classObj* c = v->cls; c != nullptr && !c->system; c = c->super) {
        if (auto it = c->methods.find(selector); it != c->methods.end()) return it->second.first;
    }
    return nullptr;
}

// Shared front of send() and ask(): checks thread and view, then looks up the method and returns
// it, so that the caller can run it with the lock released.
m::Imp Desktop::implementation(m::Id view, const char* selector, bool noteUnhandled, m::Id arg) {
    std::lock_guard lock(mu);
    onMain(selector);
    auto* v = as<viewObj>(view, selector);
    if (v == nullptr) return nullptr;
    m::Imp imp = impOf(v, selector);
    // Lets a test see an event that arrived at a plain view, for instance one passed up from a
    // subview.
    if (imp == nullptr && noteUnhandled) v->received.push_back({selector, arg});
    return imp;
}

// Sends a message with one object argument. The function is called as an Objective-C method is:
// self, selector, argument. An unimplemented one goes into the view's received list, unlike in the
// overload below.
void Desktop::send(m::Id view, const char* selector, m::Id arg) {
    if (m::Imp imp = implementation(view, selector, true, arg))
        reinterpret_cast<void (*)(m::Id, m::Sel, m::Id)>(imp)(view, Selector(selector), arg);
}

void Desktop::send(m::Id view, const char* selector) {
    if (m::Imp imp = implementation(view, selector, false, nullptr))
        reinterpret_cast<void (*)(m::Id, m::Sel)>(imp)(view, Selector(selector));
}

// A method the class does not implement counts as no, so a plain view refuses
// acceptsFirstResponder.
bool Desktop::ask(m::Id view, const char* selector) {
    m::Imp imp = implementation(view, selector, false, nullptr);
    return imp != nullptr && reinterpret_cast<BOOL (*)(m::Id, m::Sel)>(imp)(view, Selector(selector)) != 0;
}

bool Desktop::ask(m::Id view, const char* selector, m::Id arg) {
    m::Imp imp = implementation(view, selector, false, nullptr);
    return imp != nullptr && reinterpret_cast<BOOL (*)(m::Id, m::Sel, m::Id)>(imp)(view, Selector(selector), arg) != 0;
}

// Calls drawRect: directly with the full bounds. It makes no context and leaves needsDisplay and
// the display count alone; DisplayIfNeeded() is the path that records a drawing.
void Desktop::drawRect(m::Id view) {
    m::Imp imp = nullptr;
    m::Rect bounds;
    {
        std::lock_guard lock(mu);
        auto* v = as<viewObj>(view, "drawRect:");
        if (v == nullptr) return;
        imp = impOf(v, "drawRect:");
        bounds = m::Rect{v->boundsOrigin, v->frame.size};
    }
    if (imp != nullptr) reinterpret_cast<void (*)(m::Id, m::Sel, m::Rect)>(imp)(view, Selector("drawRect:"), bounds);
}

// Posts the resign-key notification for a window. An observer registered with a null window hears
// it for all windows.
void Desktop::resignKey(m::Id window) {
    std::vector<std::pair<m::Id, std::string>> calls;
    m::Id note = nullptr;
    {
        std::lock_guard lock(mu);
        onMain("resignKey");
        note = make<namedObj>(false);
        for (const observer& o : observers) {
            // Copied out first, because a handler may stop observing and so change observers while
            // the messages go out.
            if (o.window == nullptr || o.window == window) calls.emplace_back(o.who, o.selector);
        }
    }
    for (const auto& [who, sel] : calls) send(who, sel.c_str(), note);
}

void Desktop::setBackingScale(m::Id window, double scale) {
    std::vector<m::Id> views;
    {
        std::lock_guard lock(mu);
        auto* w = as<windowObj>(window, "setBackingScale");
        if (w == nullptr) return;
        // Stored before the views are told, so a size converted inside
        // viewDidChangeBackingProperties already uses the new scale.
        w->scale = scale;
        std::vector<viewObj*> stack{w->content};
        while (!stack.empty()) {
            viewObj* v = stack.back();
            stack.pop_back();
            views.push_back(v);
            for (viewObj* s : v->subviews) stack.push_back(s);
        }
    }
    for (m::Id v : views) send(v, "viewDidChangeBackingProperties");
}

void Desktop::setPasteboard(std::optional<std::string> text) {
    std::lock_guard lock(mu);
    pasteboard = std::move(text);
}

void Desktop::setSuperAnswer(const char* selector, bool answer) {
    std::lock_guard lock(mu);
    // Read by SuperAnswer(), which answers yes for a selector that has no entry.
    superAnswers[selector] = answer;
}

// Moves the clock forward by d and runs what falls due on the way, in order of time. Each round of
// the loop does the pending cursor resets, or one timer callout, or one delayed perform. Returns
// the number of timer callouts; resets and performs are not counted.
int Desktop::advance(std::chrono::nanoseconds d) {
    int64_t target;
    {
        std::lock_guard lock(mu);
        onMain("advance");
        target = nowNs + d.count();
    }
    int fires = 0;
    for (;;) {
        std::vector<viewObj*> resets;
        timerObj* due = nullptr;
        std::optional<perform> run;
        {
            std::lock_guard lock(mu);
            resets = std::move(cursorResets);
            // A moved-from vector has no promised content, so it is emptied explicitly for the
            // resets that are asked for next.
            cursorResets.clear();
            // Pending resets take a round of their own, in which no timer is picked and the clock
            // stands still.
            if (resets.empty()) {
                // The extra nanosecond absorbs rounding in repeated sums. A timer first due at
                // 1000.1 with an interval of 0.1 fires three times in 300 ms, even if the third
                // time comes out slightly above 1000.3.
                const double limit = kEpoch + double(target) / 1e9 + 1e-9;
                double earliest = limit;
                for (const auto& o : objects) {
                    auto* t = dynamic_cast<timerObj*>(o.get());
                    // Skips timers that are dead or not in the run loop, and those later than the
                    // best so far. Of two timers due at the same time, the one created later wins
                    // the round and the other follows in the next.
                    if (t == nullptr || t->freed || !t->valid || !t->inLoop || t->fire > earliest) continue;
                    earliest = t->fire;
                    due = t;
                }
                size_t pick = performs.size();
                for (size_t i = 0; i < performs.size(); ++i) {
                    // The perform must be no later than the chosen timer, so it goes first on a
                    // tie. Among performs due at the same time, the strict comparison keeps the
                    // one that was queued first.
                    if (performs[i].due <= earliest && (pick == performs.size() || performs[i].due < performs[pick].due)) {
                        pick = i;
                    }
                }
                if (pick < performs.size()) {
                    // The timer is left for a later round. Its fire time has not been moved yet,
                    // so nothing is lost.
                    due = nullptr;
                    run = performs[pick];
                    performs.erase(performs.begin() + ptrdiff_t(pick));
                    earliest = run->due;
                }
                if (due == nullptr && !run) break;
                const int64_t at = int64_t(std::llround((earliest - kEpoch) * 1e9));
                // The clock does not run backwards for something overdue, nor past target because
                // of the tolerance above.
                nowNs = std::max(nowNs, std::min(at, target));
                if (due != nullptr) {
                    // Moved on before the callout, from the planned time rather than the current
                    // one, so the rhythm does not drift.
                    due->fire += due->interval;
                    ++due->refs;  // held for the call
                }
            }
        }
        for (viewObj* v : resets) {
            m::Imp imp;
            {
                std::lock_guard lock(mu);
                // A reset starts from an empty list, so the view ends up with just the rects its
                // method adds now.
                v->cursorRects.clear();
                v->inCursorReset = true;
                imp = impOf(v, "resetCursorRects");
            }
            if (imp != nullptr) reinterpret_cast<void (*)(m::Id, m::Sel)>(imp)(v, Selector("resetCursorRects"));
            std::lock_guard lock(mu);
            v->inCursorReset = false;
        }
        // Start over, since the resets may have asked for more resets or changed the timers.
        if (!resets.empty()) continue;
        if (due != nullptr) {
            // Runs without the lock. The callout may invalidate and release its own timer: the
            // reference taken above keeps it from counting as freed until the call returns.
            due->callout(due, due->info);
            ++fires;
            std::lock_guard lock(mu);
            releaseLocked(due, false);
        } else if (run) {
            send(run->target, run->selector.c_str(), run->arg);
            std::lock_guard lock(mu);
            // Gives back the references PerformLater() took on the target and the argument.
            for (m::Id held : {run->target, run->arg}) {
                if (held != nullptr) releaseLocked(static_cast<object*>(held), false);
            }
        }
    }
    std::lock_guard lock(mu);
    // The rest of the interval passes with nothing left to run.
    nowNs = target;
    return fires;
}

// Unlike failNext(), this stays in force for later loads of the stage until it is called again;
// passing no error lifts it.
void Desktop::failLoad(Stage stage, std::optional<Error> err) {
    std::lock_guard lock(mu);
    loadFaults[stage] = std::move(err);
}

void Desktop::failNext(Fail op) {
    std::lock_guard lock(mu);
    faults.insert(op);
}

// What happened.

template <class R, class F>
R Desktop::viewField(m::Id view, const char* op, F field) {
    std::lock_guard lock(mu);
    auto* v = as<viewObj>(view, op);
    // An id that does not pass as() gives a default value, such as 0, null or an empty list, and
    // the problem is in the log.
    return v != nullptr ? R(field(*v)) : R();
}

std::vector<m::Id> Desktop::subviews(m::Id view) {
    return viewField<std::vector<m::Id>>(view, "subviews", [](viewObj& v) {
        return std::vector<m::Id>(v.subviews.begin(), v.subviews.end());
    });
}
m::Id Desktop::superviewOf(m::Id view) {
    return viewField<m::Id>(view, "superviewOf", [](viewObj& v) { return static_cast<m::Id>(v.superview); });
}
m::Rect Desktop::frameOf(m::Id view) { return viewField<m::Rect>(view, "frameOf", [](viewObj& v) { return v.frame; }); }
unsigned long Desktop::autoresizingOf(m::Id view) {
    return viewField<unsigned long>(view, "autoresizingOf", [](viewObj& v) { return v.autoresizing; });
}
std::string Desktop::classOf(m::Id view) {
    return viewField<std::string>(view, "classOf", [](viewObj& v) { return v.cls->name; });
}
std::vector<unsigned long> Desktop::trackingOptions(m::Id view) {
    return viewField<std::vector<unsigned long>>(view, "trackingOptions", [](viewObj& v) {
        std::vector<unsigned long> out;
        // The cast needs no check: AddTrackingArea() is what fills this list, and it accepts
        // tracking areas only.
        for (object* t : v.tracking) out.push_back(static_cast<trackingObj*>(t)->options);
        return out;
    });
}
std::vector<std::string> Desktop::cursorRects(m::Id view) {
    return viewField<std::vector<std::string>>(view, "cursorRects", [](viewObj& v) { return v.cursorRects; });
}
std::vector<std::string> Desktop::superCalls(m::Id view) {
    return viewField<std::vector<std::string>>(view, "superCalls", [](viewObj& v) { return v.superCalls; });
}
std::vector<Received> Desktop::received(m::Id view) {
    return viewField<std::vector<Received>>(view, "received", [](viewObj& v) { return v.received; });
}
std::optional<Drawing> Desktop::lastDrawing(m::Id view) {
    return viewField<std::optional<Drawing>>(view, "lastDrawing", [](viewObj& v) { return v.drawing; });
}
int Desktop::displays(m::Id view) { return viewField<int>(view, "displays", [](viewObj& v) { return v.displays; }); }

m::Id Desktop::firstResponder(m::Id window) {
    std::lock_guard lock(mu);
    auto* w = as<windowObj>(window, "firstResponder");
    return w != nullptr ? w->firstResponder : nullptr;
}

std::vector<std::pair<m::Id, m::Id>> Desktop::resignKeyObservers() {
    std::lock_guard lock(mu);
    std::vector<std::pair<m::Id, m::Id>> out;
    for (const observer& o : observers) out.emplace_back(o.who, o.window);
    return out;
}

// Counts timers that could still fire: in the run loop, valid and not freed. One that was created
// but not added is left out.
size_t Desktop::runningTimers() {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (const auto& o : objects) {
        auto* t = dynamic_cast<timerObj*>(o.get());
        if (t != nullptr && !t->freed && t->valid && t->inLoop) ++n;
    }
    return n;
}

std::vector<double> Desktop::timerIntervals() {
    std::lock_guard lock(mu);
    std::vector<double> out;
    for (const auto& o : objects) {
        auto* t = dynamic_cast<timerObj*>(o.get());
        if (t != nullptr && !t->freed && t->valid && t->inLoop) out.push_back(t->interval);
    }
    return out;
}

// Counts successful creations over the whole run, so timers that are long gone are included.
int Desktop::timersCreated() {
    std::lock_guard lock(mu);
    return timerCount;
}

size_t Desktop::pendingPerforms() {
    std::lock_guard lock(mu);
    return performs.size();
}

std::vector<std::string> Desktop::registeredClasses() {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (const auto& [name, c] : classes) {
        // The super test leaves out names occupied by takeClassName(), so the list holds just the
        // classes that were allocated and then registered.
        if (!c->system && c->super != nullptr && c->registered) out.push_back(name);
    }
    return out;
}

// Looks at this class alone, not at its superclasses. An unknown class, an unknown method and a
// method added without types all give an empty string.
std::string Desktop::methodTypesOf(const std::string& className, const char* selector) {
    std::lock_guard lock(mu);
    auto it = classes.find(className);
    if (it == classes.end()) return {};
    auto m = it->second->methods.find(selector);
    return m != it->second->methods.end() ? m->second.second : std::string();
}

int Desktop::loads(Stage stage) {
    std::lock_guard lock(mu);
    return loadCounts[stage];
}

bool Desktop::isLive(m::Id obj) {
    std::lock_guard lock(mu);
    auto* o = static_cast<const object*>(obj);
    // known is asked first, so an address that is not an object of the desktop is answered without
    // being read. Unlike as(), this logs nothing, and a test may ask about a freed object.
    return known.count(o) != 0 && !o->freed;
}

// Objects the code created and still owes a release for. The colour space is marked permanent and
// does not count.
int Desktop::liveCreated() {
    std::lock_guard lock(mu);
    int n = 0;
    for (const auto& o : objects) {
        if (o->created && !o->permanent && !o->freed) ++n;
    }
    return n;
}

// Adds findings about the present state to a copy of the log. The log itself is unchanged, so it
// can be called repeatedly, but it should come after teardown, or objects still in use are listed
// as unreleased.
std::vector<std::string> Desktop::problems() {
    std::lock_guard lock(mu);
    std::vector<std::string> out = problemLog;
    for (const auto& o : objects) {
        if (o->created && !o->permanent && !o->freed) out.push_back(fmt::format("a {} was never released", kindName(o->kind)));
        // Scene objects outlive the code, so the test here is balance: two retains and one release
        // are reported, two and two are not.
        if (!o->created && o->codeRetains != o->codeReleases)
            out.push_back(fmt::format("a {} of the desktop was retained {} times and released {} times",
                                      kindName(o->kind), o->codeRetains, o->codeReleases));
    }
    for (const auto& [thread, stack] : pools) {
        if (!stack.empty()) out.push_back(fmt::format("{} autorelease pools left pushed", stack.size()));
    }
    for (const observer& o : observers) {
        // The observer list holds no reference, so a view can be freed without removing itself.
        // Its record is still readable here.
        if (static_cast<object*>(o.who)->freed) out.push_back("a freed view still observes resign-key notifications");
    }
    for (const perform& p : performs) {
        // Reports targets made by the code; a perform aimed at a scene view is not listed.
        if (static_cast<object*>(p.target)->created) out.push_back("a delayed perform is still aimed at a view");
    }
    return out;
}

// Services: loading and the runtime.

Status Desktop::load(Stage stage, const char* mainOnly) {
    std::lock_guard lock(mu);
    if (mainOnly != nullptr) onMain(mainOnly);
    // Counted before the failure is looked up, so loads() includes failed attempts.
    ++loadCounts[stage];
    // A stage that was not set up gets an empty entry here, which counts as no failure.
    if (auto& f = loadFaults[stage]) return *f;
    return OK();
}

// Passes no name for the thread check, so this stage may be loaded from any thread; the other two
// log a call off the main thread.
Status Desktop::LoadTimer() { return load(Stage::Timer, nullptr); }
Status Desktop::LoadContainer() { return load(Stage::Container, "LoadContainer"); }
Status Desktop::LoadSurface() { return load(Stage::Surface, "LoadSurface"); }

bool Desktop::IsMainThread() { return std::this_thread::get_id() == mainThread; }

m::ClassRef Desktop::FindClass(const char* name) {
    std::lock_guard lock(mu);
    auto it = classes.find(name);
    return it != classes.end() ? it->second : nullptr;
}

m::Sel Desktop::Selector(const char* name) {
    std::lock_guard lock(mu);
    // A selector is the text of its name, kept in a set. The same name gives the same pointer, and
    // methods that receive a selector read the name back with a plain cast.
    return selectors.insert(name).first->c_str();
}

// Starts a subclass that can take methods until RegisterClassPair() is called. Returns null for a
// bad superclass or a name in use.
m::ClassRef Desktop::AllocateClassPair(m::ClassRef superclass, const char* name) {
    std::lock_guard lock(mu);
    onMain("objc_allocateClassPair");
    auto* super = as<classObj>(superclass, "objc_allocateClassPair");
    if (super == nullptr || classes.count(name) != 0) return nullptr;
    auto* c = make<classObj>(false);
    c->name = name;
    c->super = super;
    // The name is taken from this moment, so a second allocation fails even before the first class
    // is registered.
    classes[name] = c;
    return c;
}

const char* Desktop::MethodTypes(m::ClassRef cls, m::Sel sel) {
    std::lock_guard lock(mu);
    auto* c = as<classObj>(cls, "class_getInstanceMethod");
    const std::string s = static_cast<const char*>(sel);
    for (; c != nullptr; c = c->super) {
        // The end of the chain. NSView answers from the table of encodings; the other system
        // classes have none to offer.
        if (c->system) return c->name == "NSView" ? nsViewTypes(s) : nullptr;
        if (auto it = c->methods.find(s); it != c->methods.end()) return it->second.second.c_str();
    }
    return nullptr;
}

// Refuses a class that is already registered and a selector the class already has, so the required
// order is allocate, add methods, register.
bool Desktop::AddMethod(m::ClassRef cls, m::Sel sel, m::Imp imp, const char* types) {
    std::lock_guard lock(mu);
    onMain("class_addMethod");
    auto* c = as<classObj>(cls, "class_addMethod");
    if (c == nullptr || c->registered || failing(Fail::AddMethod)) return false;
    const std::string s = static_cast<const char*>(sel);
    if (c->methods.count(s) != 0) return false;
    c->methods[s] = {imp, types != nullptr ? types : ""};
    return true;
}

void Desktop::RegisterClassPair(m::ClassRef cls) {
    std::lock_guard lock(mu);
    onMain("objc_registerClassPair");
    if (auto* c = as<classObj>(cls, "objc_registerClassPair")) c->registered = true;
}

// Pools are tracked per thread as a stack of numbers. They hold no objects; what is checked is
// that pushes and pops pair up.
m::PoolToken Desktop::PushPool() {
    std::lock_guard lock(mu);
    const uintptr_t token = ++lastPool;
    pools[std::this_thread::get_id()].push_back(token);
    return reinterpret_cast<m::PoolToken>(token);
}

void Desktop::PopPool(m::PoolToken token) {
    std::lock_guard lock(mu);
    auto& stack = pools[std::this_thread::get_id()];
    // Only the newest pool of the calling thread may be popped. Otherwise the stack stays as it
    // is, so the pool left behind also shows up in problems().
    if (stack.empty() || stack.back() != reinterpret_cast<uintptr_t>(token)) {
        problem("an autorelease pool was popped out of order");
        return;
    }
    stack.pop_back();
}

// Objects.

void Desktop::Retain(m::Id obj) {
    std::lock_guard lock(mu);
    onMain("retain");
    if (auto* o = as<object>(obj, "retain")) {
        ++o->refs;
        ++o->codeRetains;
    }
}

void Desktop::Release(m::Id obj) {
    std::lock_guard lock(mu);
    onMain("release");
    if (auto* o = as<object>(obj, "release")) releaseLocked(o, true);
}

// Works for views; an object of another kind gives false.
bool Desktop::IsKindOf(m::Id obj, m::ClassRef cls) {
    std::lock_guard lock(mu);
    onMain("isKindOfClass:");
    auto* o = as<object>(obj, "isKindOfClass:");
    auto* want = as<classObj>(cls, "isKindOfClass:");
    auto* v = dynamic_cast<viewObj*>(o);
    if (v == nullptr || want == nullptr) return false;
    for (classObj* c = v->cls; c != nullptr; c = c->super) {
        if (c == want) return true;
        // System classes have no super link, so the two ancestors that matter are matched by name.
        if (c->system) return want->name == "NSView" || want->name == "NSObject";
    }
    return false;
}

// Returns a view with one reference that the caller must release. An unregistered class is logged,
// yet the view is still made.
m::Id Desktop::NewView(m::ClassRef cls, m::Rect frame) {
    std::lock_guard lock(mu);
    onMain("initWithFrame:");
    auto* c = as<classObj>(cls, "alloc");
    if (c == nullptr) return nullptr;
    if (!c->registered) problem("alloc of a class that is not registered");
    if (failing(Fail::NewView)) return nullptr;
    auto* v = make<viewObj>(true);
    v->cls = c;
    v->frame = frame;
    return v;
}

// Drops the performs queued for target, whatever their selector, and gives back the references
// they held. A view that queues performs must call this before it goes away, as the queue keeps
// its target alive.
void Desktop::CancelPerformRequests(m::Id target) {
    std::lock_guard lock(mu);
    onMain("cancelPreviousPerformRequestsWithTarget:");
    for (auto it = performs.begin(); it != performs.end();) {
        if (it->target != target) {
            ++it;
            continue;
        }
        for (m::Id held : {it->target, it->arg}) {
            if (held != nullptr) releaseLocked(static_cast<object*>(held), false);
        }
        it = performs.erase(it);
    }
}

void Desktop::PerformLater(m::Id target, m::Sel sel, m::Id arg, double delay) {
    std::lock_guard lock(mu);
    onMain("performSelector:withObject:afterDelay:inModes:");
    auto* t = as<object>(target, "performSelector:withObject:afterDelay:inModes:");
    if (t == nullptr) return;
    // The queue holds the target and the argument until the perform has run or is cancelled.
    ++t->refs;
    if (auto* a = as<object>(arg, "performSelector:withObject:afterDelay:inModes:")) ++a->refs;
    performs.push_back({nowSeconds() + delay, target, static_cast<const char*>(sel), arg});
}

long Desktop::Tag(m::Id sender) {
    std::lock_guard lock(mu);
    onMain("tag");
    auto* i = as<namedObj>(sender, "tag");
    return i != nullptr ? i->tag : 0;
}

// NSView.

m::Rect Desktop::Bounds(m::Id view) {
    std::lock_guard lock(mu);
    onMain("bounds");
    auto* v = as<viewObj>(view, "bounds");
    return v != nullptr ? m::Rect{v->boundsOrigin, v->frame.size} : m::Rect{};
}

// The class's own isFlipped wins over the flag given to newView(). It runs without the lock, so
// callers must not hold mu either.
bool Desktop::IsFlipped(m::Id view) {
    m::Imp imp;
    {
        std::lock_guard lock(mu);
        onMain("isFlipped");
        auto* v = as<viewObj>(view, "isFlipped");
        if (v == nullptr) return false;
        imp = impOf(v, "isFlipped");
        if (imp == nullptr) return v->flipped;
    }
    return reinterpret_cast<BOOL (*)(m::Id, m::Sel)>(imp)(view, Selector("isFlipped")) != 0;
}

m::Id Desktop::Superview(m::Id view) {
    std::lock_guard lock(mu);
    onMain("superview");
    auto* v = as<viewObj>(view, "superview");
    return v != nullptr ? v->superview : nullptr;
}

m::Id Desktop::Window(m::Id view) {
    std::lock_guard lock(mu);
    onMain("window");
    auto* v = as<viewObj>(view, "window");
    return v != nullptr ? windowOfLocked(v) : nullptr;
}

void Desktop::AddSubview(m::Id parent, m::Id child) {
    {
        std::lock_guard lock(mu);
        onMain("addSubview:");
        // Both ids are checked before place() is called, because there a null parent means
        // removing the child.
        if (as<viewObj>(parent, "addSubview:") == nullptr || as<viewObj>(child, "addSubview:") == nullptr) return;
    }
    place(child, parent);
}

void Desktop::RemoveFromSuperview(m::Id view) {
    {
        std::lock_guard lock(mu);
        onMain("removeFromSuperview");
        auto* v = as<viewObj>(view, "removeFromSuperview");
        // A view without a superview is left alone, so its viewWillMoveToWindow: does not run a
        // second time.
        if (v == nullptr || v->superview == nullptr) return;
    }
    place(view, nullptr);
}

void Desktop::SetFrame(m::Id view, m::Rect frame) {
    std::lock_guard lock(mu);
    onMain("setFrame:");
    if (auto* v = as<viewObj>(view, "setFrame:")) v->frame = frame;
}

void Desktop::SetFrameSize(m::Id view, m::Size size) {
    std::lock_guard lock(mu);
    onMain("setFrameSize:");
    if (auto* v = as<viewObj>(view, "setFrameSize:")) v->frame.size = size;
}

void Desktop::SetAutoresizingMask(m::Id view, unsigned long mask) {
    std::lock_guard lock(mu);
    onMain("setAutoresizingMask:");
    if (auto* v = as<viewObj>(view, "setAutoresizingMask:")) v->autoresizing = mask;
}

// Maps a window point into the view's bounds. Take a content view 300 high and not flipped, with a
// flipped child at {10,20} sized 100 by 50. Window point (15,60) becomes x = 15 - 10 = 5 and y =
// 20 + 50 - 60 = 10, ten below the child's top edge. Without the flip y would be 60 - 20 = 40. An
// id that is not a view returns the point unchanged.
m::Point Desktop::ConvertFromWindow(m::Id view, m::Point p) {
    // The chain from the view up to the window's content view, with each
    // one's flipped answer (which may come from its own class).
    std::vector<viewObj*> chain;
    {
        std::lock_guard lock(mu);
        onMain("convertPoint:fromView:");
        for (auto* v = as<viewObj>(view, "convertPoint:fromView:"); v != nullptr; v = v->superview) chain.push_back(v);
    }
    std::vector<bool> flipped;
    // Asked with the lock released, since IsFlipped() takes it and may run the class's own method.
    for (viewObj* v : chain) flipped.push_back(IsFlipped(v));
    std::lock_guard lock(mu);
    // Window coordinates are those of the content view: unflipped. Walk
    // down from the outermost view, mapping into each child's bounds.
    m::Point q = p;
    bool outerFlipped = false;
    for (size_t i = chain.size(); i-- > 0;) {
        viewObj* v = chain[i];
        // The outermost view is taken to fill the window, so its frame origin does not enter, only
        // its flip and its bounds origin.
        if (v->superview == nullptr) {
            outerFlipped = flipped[i];
            if (outerFlipped) q.y = v->frame.size.height - q.y;
            q.x += v->boundsOrigin.x;
            q.y += v->boundsOrigin.y;
            continue;
        }
        const bool same = flipped[i] == outerFlipped;
        // With equal orientation y is measured from the frame's origin. Otherwise it is measured
        // back from the frame's opposite edge, which is where the child's own y starts.
        const double localY = same ? q.y - v->frame.origin.y : v->frame.origin.y + v->frame.size.height - q.y;
        q = m::Point{q.x - v->frame.origin.x + v->boundsOrigin.x, localY + v->boundsOrigin.y};
        outerFlipped = flipped[i];
    }
    return q;
}

// Multiplies by the window's scale: 100 by 50 gives 200 by 100 at scale 2. A view outside a window
// is converted at scale 1.
m::Size Desktop::ConvertSizeToBacking(m::Id view, m::Size size) {
    std::lock_guard lock(mu);
    onMain("convertSizeToBacking:");
    auto* v = as<viewObj>(view, "convertSizeToBacking:");
    windowObj* w = v != nullptr ? windowOfLocked(v) : nullptr;
    const double scale = w != nullptr ? w->scale : 1;
    return m::Size{size.width * scale, size.height * scale};
}

void Desktop::SetNeedsDisplay(m::Id view, bool needed) {
    std::lock_guard lock(mu);
    onMain("setNeedsDisplay:");
    if (auto* v = as<viewObj>(view, "setNeedsDisplay:")) v->needsDisplay = needed;
}

// Draws the view once if it is marked and in a window, with a fresh context as the current one.
// Afterwards the operations recorded in that context become the view's last drawing.
void Desktop::DisplayIfNeeded(m::Id view) {
    m::Imp imp = nullptr;
    m::Rect bounds;
    contextObj* ctx = nullptr;
    {
        std::lock_guard lock(mu);
        onMain("displayIfNeeded");
        auto* v = as<viewObj>(view, "displayIfNeeded");
        if (v == nullptr || !v->needsDisplay || windowOfLocked(v) == nullptr) return;
        // Cleared before drawing, so a SetNeedsDisplay() made inside drawRect: stays set for the
        // next call.
        v->needsDisplay = false;
        ++v->displays;
        imp = impOf(v, "drawRect:");
        bounds = m::Rect{v->boundsOrigin, v->frame.size};
        ctx = make<contextObj>(false);
        currentContext = ctx;
    }
    if (imp != nullptr) reinterpret_cast<void (*)(m::Id, m::Sel, m::Rect)>(imp)(view, Selector("drawRect:"), bounds);
    std::lock_guard lock(mu);
    currentContext = nullptr;
    // Saves and restores must cancel out. One restore too many leaves -1 and is reported here as
    // well as in RestoreGState().
    if (ctx->depth != 0) problem("drawRect: left the graphics state saved");
    static_cast<viewObj*>(view)->drawing = ctx->drawing;
}

// The area belongs to the caller. The owner must be a live view, but the area neither keeps it nor
// holds a reference to it.
m::Id Desktop::NewTrackingArea(m::Rect rect, unsigned long options, m::Id owner) {
    std::lock_guard lock(mu);
    onMain("initWithRect:options:owner:userInfo:");
    if (as<viewObj>(owner, "initWithRect:options:owner:userInfo:") == nullptr || failing(Fail::NewTrackingArea))
        return nullptr;
    auto* t = make<trackingObj>(true);
    t->rect = rect;
    t->options = options;
    return t;
}

void Desktop::AddTrackingArea(m::Id view, m::Id area) {
    std::lock_guard lock(mu);
    onMain("addTrackingArea:");
    auto* v = as<viewObj>(view, "addTrackingArea:");
    auto* t = as<trackingObj>(area, "addTrackingArea:");
    if (v == nullptr || t == nullptr) return;
    // The view holds a reference of its own, so the code may release the area right after adding
    // it and then must not count on it past RemoveTrackingArea().
    ++t->refs;
    v->tracking.push_back(t);
}

void Desktop::RemoveTrackingArea(m::Id view, m::Id area) {
    std::lock_guard lock(mu);
    onMain("removeTrackingArea:");
    auto* v = as<viewObj>(view, "removeTrackingArea:");
    auto* t = as<trackingObj>(area, "removeTrackingArea:");
    if (v == nullptr || t == nullptr) return;
    auto it = std::find(v->tracking.begin(), v->tracking.end(), t);
    if (it == v->tracking.end()) {
        problem("removeTrackingArea: of an area the view does not have");
        return;
    }
    v->tracking.erase(it);
    releaseLocked(t, false);
}

m::Id Desktop::Cursor(const char* name) {
    std::lock_guard lock(mu);
    onMain(name);
    if (std::find_if(std::begin(kCursors), std::end(kCursors), [&](const char* c) { return std::string(c) == name; }) ==
        std::end(kCursors)) {
        problem(fmt::format("NSCursor has no {}", name));
        return nullptr;
    }
    // Asking again returns the same object, as with the shared system cursors. It is not marked as
    // created, so the code owes no release for it.
    for (const auto& o : objects) {
        auto* n = dynamic_cast<namedObj*>(o.get());
        if (n != nullptr && n->kind == Kind::Cursor && n->name == name) return n;
    }
    auto* c = make<namedObj>(false);
    c->kind = Kind::Cursor;
    c->name = name;
    return c;
}

void Desktop::AddCursorRect(m::Id view, m::Rect rect, m::Id cursor) {
    std::lock_guard lock(mu);
    onMain("addCursorRect:cursor:");
    auto* v = as<viewObj>(view, "addCursorRect:cursor:");
    auto* c = as<namedObj>(cursor, "addCursorRect:cursor:");
    if (v == nullptr || c == nullptr) return;
    // Logged, but the rect is stored all the same.
    if (!v->inCursorReset) problem("addCursorRect:cursor: outside resetCursorRects");
    v->cursorRects.push_back(c->name + " " + rectText(rect));
}

void Desktop::InvalidateCursorRects(m::Id window, m::Id view) {
    std::lock_guard lock(mu);
    onMain("invalidateCursorRectsForView:");
    auto* v = as<viewObj>(view, "invalidateCursorRectsForView:");
    if (as<windowObj>(window, "invalidateCursorRectsForView:") == nullptr || v == nullptr) return;
    // Queues the view once, however often it is invalidated. The reset itself waits for the next
    // advance().
    if (std::find(cursorResets.begin(), cursorResets.end(), v) == cursorResets.end()) cursorResets.push_back(v);
}

// Asks the old responder to give way, then the new one to accept and to take over. If the new one
// refuses, the window is left without a first responder.
bool Desktop::MakeFirstResponder(m::Id window, m::Id responder) {
    viewObj* old = nullptr;
    {
        std::lock_guard lock(mu);
        onMain("makeFirstResponder:");
        auto* w = as<windowObj>(window, "makeFirstResponder:");
        if (w == nullptr) return false;
        old = w->firstResponder;
        if (old == responder) return true;
    }
    // The lookup comes first because ask() answers no for a missing method; a view that does not
    // override it must still be able to resign.
    if (old != nullptr && impOf(old, "resignFirstResponder") != nullptr && !ask(old, "resignFirstResponder")) return false;
    {
        std::lock_guard lock(mu);
        static_cast<windowObj*>(window)->firstResponder = nullptr;
    }
    if (responder == nullptr) return true;
    if (!ask(responder, "acceptsFirstResponder") || !ask(responder, "becomeFirstResponder")) return false;
    std::lock_guard lock(mu);
    // The cast holds because ask() said yes just above, which needs a live view.
    static_cast<windowObj*>(window)->firstResponder = static_cast<viewObj*>(responder);
    return true;
}

// Stands for a call to super without an argument. NSView's own part has no effect here, so the
// call is just recorded for the test.
void Desktop::SuperSend(m::Id self, m::Sel sel) {
    std::lock_guard lock(mu);
    onMain(static_cast<const char*>(sel));
    if (auto* v = as<viewObj>(self, "objc_msgSendSuper")) v->superCalls.push_back(static_cast<const char*>(sel));
}

// Records a call to super with an object argument and hands an event on to the superview. Moving
// to a window is not an event and goes no further.
void Desktop::SuperSendObject(m::Id self, m::Sel sel, m::Id arg) {
    viewObj* next = nullptr;
    const std::string name = static_cast<const char*>(sel);
    {
        std::lock_guard lock(mu);
        onMain(name.c_str());
        auto* v = as<viewObj>(self, "objc_msgSendSuper");
        if (v == nullptr) return;
        v->superCalls.push_back(name);
        // NSView passes events it does not handle to its next responder.
        if (name != "viewWillMoveToWindow:") next = v->superview;
    }
    // Goes up one step. The superview passes it on only if its own method calls super in turn; a
    // plain view notes it as received.
    if (next != nullptr) send(next, name.c_str(), arg);
}

bool Desktop::SuperAnswer(m::Id self, m::Sel sel) {
    std::lock_guard lock(mu);
    const std::string name = static_cast<const char*>(sel);
    onMain(name.c_str());
    if (auto* v = as<viewObj>(self, "objc_msgSendSuper")) v->superCalls.push_back(name);
    auto it = superAnswers.find(name);
    // Yes, unless the test chose otherwise with setSuperAnswer().
    return it == superAnswers.end() || it->second;
}

// NSEvent and NSString.

template <class R, class F>
R Desktop::eventField(m::Id event, const char* op, F field) {
    std::lock_guard lock(mu);
    onMain(op);
    auto* e = as<eventObj>(event, op);
    // As with viewField(), a bad event id yields a default value. Event reads are also checked for
    // the main thread.
    return e != nullptr ? R(field(*e)) : R();
}

m::Point Desktop::LocationInWindow(m::Id e) {
    return eventField<m::Point>(e, "locationInWindow", [](eventObj& x) { return x.location; });
}
unsigned long Desktop::ModifierFlags(m::Id e) {
    return eventField<unsigned long>(e, "modifierFlags", [](eventObj& x) { return x.flags; });
}
long Desktop::ButtonNumber(m::Id e) { return eventField<long>(e, "buttonNumber", [](eventObj& x) { return x.button; }); }
long Desktop::ClickCount(m::Id e) { return eventField<long>(e, "clickCount", [](eventObj& x) { return x.clicks; }); }
unsigned short Desktop::KeyCode(m::Id e) {
    return eventField<unsigned short>(e, "keyCode", [](eventObj& x) { return x.keyCode; });
}
m::Id Desktop::Characters(m::Id e) {
    return eventField<m::Id>(e, "characters", [](eventObj& x) { return static_cast<m::Id>(x.chars); });
}
bool Desktop::IsARepeat(m::Id e) { return eventField<bool>(e, "isARepeat", [](eventObj& x) { return x.repeat; }); }
double Desktop::DeltaX(m::Id e) { return eventField<double>(e, "deltaX", [](eventObj& x) { return x.dx; }); }
double Desktop::DeltaY(m::Id e) { return eventField<double>(e, "deltaY", [](eventObj& x) { return x.dy; }); }

const char* Desktop::UTF8(m::Id string) {
    std::lock_guard lock(mu);
    onMain("UTF8String");
    auto* s = as<stringObj>(string, "UTF8String");
    // Points into the string's record, whose memory lasts as long as the desktop, so the pointer
    // stays readable after the string is freed.
    return s != nullptr ? s->text.c_str() : nullptr;
}

// Notifications and the pasteboard.

void Desktop::ObserveResignKey(m::Id observerView, m::Sel sel, m::Id window) {
    std::lock_guard lock(mu);
    onMain("addObserver:selector:name:object:");
    if (as<object>(observerView, "addObserver:selector:name:object:") == nullptr) return;
    // Observing does not retain the view. It must stop before it is freed, or problems() names it
    // and a later resignKey() sends to a freed object.
    observers.push_back({observerView, static_cast<const char*>(sel), window});
}

void Desktop::StopObservingResignKey(m::Id who) {
    std::lock_guard lock(mu);
    onMain("removeObserver:name:object:");
    observers.erase(std::remove_if(observers.begin(), observers.end(), [&](const observer& o) { return o.who == who; }),
                    observers.end());
}

// Has the same effect as StopObservingResignKey(), because the resign-key notification is the only
// kind the desktop keeps observers for.
void Desktop::StopObserving(m::Id who) {
    std::lock_guard lock(mu);
    onMain("removeObserver:");
    observers.erase(std::remove_if(observers.begin(), observers.end(), [&](const observer& o) { return o.who == who; }),
                    observers.end());
}

m::Id Desktop::PasteboardString() {
    std::lock_guard lock(mu);
    onMain("stringForType:");
    if (!pasteboard) return nullptr;
    // Each call makes a new string that belongs to the desktop, so the caller does not release it.
    // No text on the pasteboard gives null.
    auto* s = make<stringObj>(false);
    s->text = *pasteboard;
    return s;
}

// CoreGraphics.

m::ColorSpaceRef Desktop::CreateSRGBColorSpace() {
    std::lock_guard lock(mu);
    onMain("CGColorSpaceCreateWithName");
    if (failing(Fail::ColorSpace)) return nullptr;
    auto* c = make<namedObj>(true);
    c->kind = Kind::ColorSpace;
    // May live as long as the process, so it is not reported when the code does not release it.
    c->permanent = true;
    // Remembered for CreateImage(), which expects this very object.
    colorSpace = c;
    return c;
}

m::ContextRef Desktop::CurrentContext() {
    std::lock_guard lock(mu);
    onMain("currentContext");
    // Null except while DisplayIfNeeded() is drawing.
    return currentContext;
}

// Opens each drawing call below: takes the lock for the rest of the function, checks the thread
// and leaves ctx pointing at the context. It relies on a parameter named c and returns from the
// function if c is null or not a context.
#define DESKTOP_CONTEXT(op)                         \
    std::lock_guard lock(mu);                       \
    onMain(op);                                     \
    auto* ctx = as<contextObj>(c, op);              \
    if (ctx == nullptr) return

void Desktop::SaveGState(m::ContextRef c) {
    DESKTOP_CONTEXT("CGContextSaveGState");
    // The depth is checked when drawRect: returns, and a restore that takes it below 0 is reported
    // at once.
    ++ctx->depth;
    ctx->drawing.ops.push_back("save");
}

void Desktop::RestoreGState(m::ContextRef c) {
    DESKTOP_CONTEXT("CGContextRestoreGState");
    if (--ctx->depth < 0) problem("CGContextRestoreGState without a save");
    ctx->drawing.ops.push_back("restore");
}

void Desktop::SetInterpolationQuality(m::ContextRef c, int quality) {
    DESKTOP_CONTEXT("CGContextSetInterpolationQuality");
    ctx->drawing.ops.push_back(fmt::format("interpolation {}", quality));
}

void Desktop::TranslateCTM(m::ContextRef c, double x, double y) {
    DESKTOP_CONTEXT("CGContextTranslateCTM");
    ctx->drawing.ops.push_back(fmt::format("translate {} {}", x, y));
}

void Desktop::ScaleCTM(m::ContextRef c, double sx, double sy) {
    DESKTOP_CONTEXT("CGContextScaleCTM");
    ctx->drawing.ops.push_back(fmt::format("scale {} {}", sx, sy));
}

void Desktop::DrawImage(m::ContextRef c, m::Rect rect, m::ImageRef image) {
    DESKTOP_CONTEXT("CGContextDrawImage");
    auto* img = as<imageObj>(image, "CGContextDrawImage");
    if (img == nullptr) return;
    ctx->drawing.ops.push_back("image " + rectText(rect));
    // These fields describe the image drawn last, while ops keeps an entry for each image in the
    // order drawn.
    ctx->drawing.image = img->provider->data->bytes;
    ctx->drawing.imageWidth = img->layout.width;
    ctx->drawing.imageHeight = img->layout.height;
    ctx->drawing.bitmapInfo = img->layout.bitmapInfo;
}

void Desktop::SetRGBFillColor(m::ContextRef c, double r, double g, double b, double a) {
    DESKTOP_CONTEXT("CGContextSetRGBFillColor");
    ctx->drawing.ops.push_back(fmt::format("fill colour {} {} {} {}", r, g, b, a));
}

void Desktop::FillRect(m::ContextRef c, m::Rect rect) {
    DESKTOP_CONTEXT("CGContextFillRect");
    ctx->drawing.ops.push_back("fill " + rectText(rect));
}

#undef DESKTOP_CONTEXT

// Takes a copy of the bytes, so the caller may reuse its buffer straight away.
m::CFRef Desktop::CreateData(const uint8_t* bytes, size_t length) {
    std::lock_guard lock(mu);
    onMain("CFDataCreate");
    if (failing(Fail::CreateData)) return nullptr;
    auto* d = make<dataObj>(true);
    d->bytes.assign(bytes, bytes + length);
    return d;
}

m::ProviderRef Desktop::CreateDataProvider(m::CFRef data) {
    std::lock_guard lock(mu);
    onMain("CGDataProviderCreateWithCFData");
    auto* d = as<dataObj>(data, "CGDataProviderCreateWithCFData");
    if (d == nullptr || failing(Fail::CreateDataProvider)) return nullptr;
    auto* p = make<providerObj>(true);
    p->data = d;
    // The provider shares ownership of the data, so the code can release its own reference at
    // once. The entry in holds is what gives this one back later.
    ++d->refs;
    p->holds.push_back(d);
    return p;
}

m::ImageRef Desktop::CreateImage(const m::ImageLayout& layout) {
    std::lock_guard lock(mu);
    onMain("CGImageCreate");
    auto* p = as<providerObj>(layout.provider, "CGImageCreate");
    if (p == nullptr || failing(Fail::CreateImage)) return nullptr;
    if (layout.space != colorSpace || colorSpace == nullptr) problem("CGImageCreate without the sRGB colour space");
    // The rows must fit: 10 rows of 40 bytes need at least 400. A short buffer is logged and the
    // image is still made.
    if (p->data->bytes.size() < layout.bytesPerRow * layout.height) problem("CGImageCreate: the data is too short");
    auto* i = make<imageObj>(true);
    i->layout = layout;
    i->provider = p;
    ++p->refs;
    // Keeps the provider, and through it the bytes, alive for DrawImage() after the code has
    // released both.
    i->holds.push_back(p);
    return i;
}

void Desktop::ReleaseImage(m::ImageRef image) {
    std::lock_guard lock(mu);
    onMain("CGImageRelease");
    if (auto* i = as<imageObj>(image, "CGImageRelease")) releaseLocked(i, true);
}

void Desktop::ReleaseDataProvider(m::ProviderRef provider) {
    std::lock_guard lock(mu);
    onMain("CGDataProviderRelease");
    if (auto* p = as<providerObj>(provider, "CGDataProviderRelease")) releaseLocked(p, true);
}

// CoreFoundation: safe from any thread.

void Desktop::CFRelease(m::CFRef obj) {
    std::lock_guard lock(mu);
    if (auto* o = as<object>(obj, "CFRelease")) releaseLocked(o, true);
}

double Desktop::AbsoluteTimeNow() {
    std::lock_guard lock(mu);
    return nowSeconds();
}

// Makes a timer with one reference for the caller. It does not fire until AddTimerToMainRunLoop()
// puts it in the loop, and firstFire is a time on the AbsoluteTimeNow() scale, not a delay.
m::TimerRef Desktop::CreateTimer(double firstFire, double interval, m::TimerCallout callout, void* info) {
    std::lock_guard lock(mu);
    if (failing(Fail::CreateTimer)) return nullptr;
    auto* t = make<timerObj>(true);
    t->fire = firstFire;
    t->interval = interval;
    t->callout = callout;
    t->info = info;
    ++timerCount;
    return t;
}

void Desktop::AddTimerToMainRunLoop(m::TimerRef timer) {
    std::lock_guard lock(mu);
    auto* t = as<timerObj>(timer, "CFRunLoopAddTimer");
    // Adding a timer twice takes one reference only, and an invalidated timer cannot come back.
    if (t == nullptr || t->inLoop || !t->valid) return;
    t->inLoop = true;
    ++t->refs;
}

// Stops the timer for good and gives back the run loop's reference. The creator's reference
// remains and still needs a CFRelease(). A second call does nothing as long as the timer is not
// freed.
void Desktop::InvalidateTimer(m::TimerRef timer) {
    std::lock_guard lock(mu);
    auto* t = as<timerObj>(timer, "CFRunLoopTimerInvalidate");
    if (t == nullptr || !t->valid) return;
    t->valid = false;
    if (t->inLoop) {
        t->inLoop = false;
        releaseLocked(t, false);
    }
}

}  // namespace testhost::mac
