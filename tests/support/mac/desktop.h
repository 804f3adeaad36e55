#pragma once

// An in-memory macOS for the editor layers: the services interface over
// views with frames, flipped flags and superviews, windows with a backing
// scale, a first responder and key status, classes registered at run time
// with their methods (which tests call as AppKit would), tracking areas,
// cursor rects, notifications, a pasteboard, CoreGraphics images and
// drawing, and a main run loop whose timers and delayed performs run only
// when a test advances its clock.
//
// It checks how it is used and keeps a list of problems: AppKit calls off
// the main thread (the thread that made it), unknown or freed objects,
// autorelease pools popped out of order or left pushed, objects created
// and never released, retains of its own objects left unbalanced.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessel/ui/mac/services.h"

namespace testhost::mac {

namespace m = tessel::ui::mac;

enum class Stage { Timer, Container, Surface };

// Operations a test can make fail once.
enum class Fail { NewView, NewTrackingArea, CreateData, CreateDataProvider, CreateImage, CreateTimer, ColorSpace, AddMethod };

// AppKit's event types.
enum EventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

// Modifier flag bits.
inline constexpr unsigned long kShiftFlag = 1ul << 17;
inline constexpr unsigned long kControlFlag = 1ul << 18;
inline constexpr unsigned long kOptionFlag = 1ul << 19;
inline constexpr unsigned long kCommandFlag = 1ul << 20;

// What a drawRect: drew into its context, in order.
struct Drawing {
    std::vector<std::string> ops;
    std::vector<uint8_t> image;  // the bytes of the last image drawn
    size_t imageWidth = 0;
    size_t imageHeight = 0;
    uint32_t bitmapInfo = 0;
};

// A message that reached a view without being handled by its own class.
struct Received {
    std::string selector;
    m::Id arg = nullptr;
};

class Desktop final : public m::Services {
public:
    Desktop();
    ~Desktop() override;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The scene, made by the test (these objects belong to the desktop).
    m::Id newView(m::Rect frame, bool flipped = false);
    m::Id newWindow(m::Size content, double scale = 1);
    m::Id contentView(m::Id window);
    void setBoundsOrigin(m::Id view, m::Point origin);
    // Moves view into parent (or out of its superview for nil), as AppKit
    // would, telling it about a change of window.
    void place(m::Id view, m::Id parent);
    // A class of that name already taken, as a copy of the plug-in loaded
    // earlier would leave it.
    void takeClassName(const std::string& name);
    void removeClass(const std::string& name);

    // Events and input.
    m::Id mouse(EventType type, m::Point inWindow, long button = 0, long clicks = 1, unsigned long flags = 0);
    m::Id key(EventType type, unsigned short code, std::optional<std::string> chars, unsigned long flags = 0,
              bool repeat = false);
    m::Id scroll(m::Point inWindow, double dx, double dy, unsigned long flags = 0);
    m::Id menuItem(long tag);
    // Calls view's implementation of selector, as AppKit does.
    void send(m::Id view, const char* selector, m::Id arg);
    void send(m::Id view, const char* selector);
    bool ask(m::Id view, const char* selector);
    bool ask(m::Id view, const char* selector, m::Id arg);
    void drawRect(m::Id view);  // outside any display: no current context
    // The window loses key status: its resign-key observers hear of it.
    void resignKey(m::Id window);
    void setBackingScale(m::Id window, double scale);
    void setPasteboard(std::optional<std::string> text);
    void setSuperAnswer(const char* selector, bool answer);

    // The clock: runs the main run loop for d, firing timers and delayed
    // performs in time order; returns how many timer fires ran.
    int advance(std::chrono::nanoseconds d);

    // Faults.
    void failLoad(Stage stage, std::optional<tessel::Error> err);
    void failNext(Fail op);

    // What happened.
    std::vector<m::Id> subviews(m::Id view);
    m::Id superviewOf(m::Id view);
    m::Rect frameOf(m::Id view);
    unsigned long autoresizingOf(m::Id view);
    std::string classOf(m::Id view);
    std::vector<unsigned long> trackingOptions(m::Id view);
    std::vector<std::string> cursorRects(m::Id view);
    std::vector<std::string> superCalls(m::Id view);
    std::vector<Received> received(m::Id view);
    std::optional<Drawing> lastDrawing(m::Id view);
    int displays(m::Id view);
    m::Id firstResponder(m::Id window);
    // (observer, window) pairs registered for resign-key notifications.
    std::vector<std::pair<m::Id, m::Id>> resignKeyObservers();
    size_t runningTimers();
    std::vector<double> timerIntervals();  // of running timers, seconds
    int timersCreated();
    size_t pendingPerforms();
    std::vector<std::string> registeredClasses();
    // The type encoding given for a method of a registered class.
    std::string methodTypesOf(const std::string& className, const char* selector);
    int loads(Stage stage);
    bool isLive(m::Id obj);
    // Objects created through the services and not yet freed.
    int liveCreated();
    // Everything wrong so far, and what is left unbalanced now.
    std::vector<std::string> problems();

    // Services.
    tessel::Status LoadTimer() override;
    tessel::Status LoadContainer() override;
    tessel::Status LoadSurface() override;
    bool IsMainThread() override;
    m::ClassRef FindClass(const char* name) override;
    m::Sel Selector(const char* name) override;
    m::ClassRef AllocateClassPair(m::ClassRef superclass, const char* name) override;
    const char* MethodTypes(m::ClassRef cls, m::Sel sel) override;
    bool AddMethod(m::ClassRef cls, m::Sel sel, m::Imp imp, const char* types) override;
    void RegisterClassPair(m::ClassRef cls) override;
    m::PoolToken PushPool() override;
    void PopPool(m::PoolToken token) override;
    void Retain(m::Id obj) override;
    void Release(m::Id obj) override;
    bool IsKindOf(m::Id obj, m::ClassRef cls) override;
    m::Id NewView(m::ClassRef cls, m::Rect frame) override;
    void CancelPerformRequests(m::Id target) override;
    void PerformLater(m::Id target, m::Sel sel, m::Id arg, double delay) override;
    long Tag(m::Id sender) override;
    m::Rect Bounds(m::Id view) override;
    bool IsFlipped(m::Id view) override;
    m::Id Superview(m::Id view) override;
    m::Id Window(m::Id view) override;
    void AddSubview(m::Id parent, m::Id child) override;
    void RemoveFromSuperview(m::Id view) override;
    void SetFrame(m::Id view, m::Rect frame) override;
    void SetFrameSize(m::Id view, m::Size size) override;
    void SetAutoresizingMask(m::Id view, unsigned long mask) override;
    m::Point ConvertFromWindow(m::Id view, m::Point p) override;
    m::Size ConvertSizeToBacking(m::Id view, m::Size size) override;
    void SetNeedsDisplay(m::Id view, bool needed) override;
    void DisplayIfNeeded(m::Id view) override;
    m::Id NewTrackingArea(m::Rect rect, unsigned long options, m::Id owner) override;
    void AddTrackingArea(m::Id view, m::Id area) override;
    void RemoveTrackingArea(m::Id view, m::Id area) override;
    m::Id Cursor(const char* name) override;
    void AddCursorRect(m::Id view, m::Rect rect, m::Id cursor) override;
    void InvalidateCursorRects(m::Id window, m::Id view) override;
    bool MakeFirstResponder(m::Id window, m::Id responder) override;
    void SuperSend(m::Id self, m::Sel sel) override;
    void SuperSendObject(m::Id self, m::Sel sel, m::Id arg) override;
    bool SuperAnswer(m::Id self, m::Sel sel) override;
    m::Point LocationInWindow(m::Id event) override;
    unsigned long ModifierFlags(m::Id event) override;
    long ButtonNumber(m::Id event) override;
    long ClickCount(m::Id event) override;
    unsigned short KeyCode(m::Id event) override;
    m::Id Characters(m::Id event) override;
    bool IsARepeat(m::Id event) override;
    double DeltaX(m::Id event) override;
    double DeltaY(m::Id event) override;
    const char* UTF8(m::Id string) override;
    void ObserveResignKey(m::Id observer, m::Sel sel, m::Id window) override;
    void StopObservingResignKey(m::Id observer) override;
    void StopObserving(m::Id observer) override;
    m::Id PasteboardString() override;
    m::ColorSpaceRef CreateSRGBColorSpace() override;
    m::ContextRef CurrentContext() override;
    void SaveGState(m::ContextRef c) override;
    void RestoreGState(m::ContextRef c) override;
    void SetInterpolationQuality(m::ContextRef c, int quality) override;
    void TranslateCTM(m::ContextRef c, double x, double y) override;
    void ScaleCTM(m::ContextRef c, double sx, double sy) override;
    void DrawImage(m::ContextRef c, m::Rect rect, m::ImageRef image) override;
    void SetRGBFillColor(m::ContextRef c, double r, double g, double b, double a) override;
    void FillRect(m::ContextRef c, m::Rect rect) override;
    m::CFRef CreateData(const uint8_t* bytes, size_t length) override;
    m::ProviderRef CreateDataProvider(m::CFRef data) override;
    m::ImageRef CreateImage(const m::ImageLayout& layout) override;
    void ReleaseImage(m::ImageRef image) override;
    void ReleaseDataProvider(m::ProviderRef provider) override;
    void CFRelease(m::CFRef obj) override;
    double AbsoluteTimeNow() override;
    m::TimerRef CreateTimer(double firstFire, double interval, m::TimerCallout callout, void* info) override;
    void AddTimerToMainRunLoop(m::TimerRef timer) override;
    void InvalidateTimer(m::TimerRef timer) override;

    struct object;

private:
    struct classObj;
    struct viewObj;
    struct windowObj;

    template <class T>
    T* make(bool created);
    template <class T>
    T* as(const void* id, const char* op);
    void problem(std::string text);
    void onMain(const char* op);
    void releaseLocked(object* o, bool byCode);
    bool failing(Fail op);
    m::Imp impOf(viewObj* v, const char* selector);
    m::Imp implementation(m::Id view, const char* selector, bool noteUnhandled, m::Id arg);
    windowObj* windowOfLocked(viewObj* v);
    void moveLocked(viewObj* v, viewObj* parent);
    void tellMoves(const std::vector<std::pair<viewObj*, windowObj*>>& told);
    double nowSeconds() const;
    tessel::Status load(Stage stage, const char* mainOnly);
    template <class R, class F>
    R viewField(m::Id view, const char* op, F field);
    template <class R, class F>
    R eventField(m::Id event, const char* op, F field);

    mutable std::mutex mu;
    const std::thread::id mainThread;
    std::vector<std::unique_ptr<object>> objects;
    std::unordered_set<const object*> known;
    std::vector<std::string> problemLog;
    std::map<std::string, classObj*> classes;
    std::set<std::string> selectors;
    std::unordered_map<std::thread::id, std::vector<uintptr_t>> pools;
    uintptr_t lastPool = 0;
    std::map<Stage, std::optional<tessel::Error>> loadFaults;
    std::map<Stage, int> loadCounts;
    std::multiset<Fail> faults;
    std::map<std::string, bool> superAnswers;
    std::optional<std::string> pasteboard;
    object* colorSpace = nullptr;
    object* currentContext = nullptr;
    int64_t nowNs = 0;
    int timerCount = 0;
    struct perform {
        double due;
        m::Id target;
        std::string selector;
        m::Id arg;
    };
    std::vector<perform> performs;
    std::vector<viewObj*> cursorResets;
    struct observer {
        m::Id who;
        std::string selector;
        m::Id window;
    };
    std::vector<observer> observers;
};

}  // namespace testhost::mac
