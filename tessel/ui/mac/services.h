#pragma once

// The macOS services the editor layers use: the Objective-C runtime,
// CoreFoundation run-loop timers, CoreGraphics images and drawing, and the
// AppKit messages of the surface, the container view and the timer. Each
// operation is one platform call (or a fixed short sequence of them) named
// in our own terms. RuntimeServices binds them by name at run time; tests
// install an in-memory stand-in of the same interface.
//
// Threads: [main] operations run on the process's main thread only, as
// AppKit requires; [any] ones are safe from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tessel/base/error.h"

namespace tessel::ui::mac {

using Id = void*;          // an Objective-C object; nil is nullptr
using ClassRef = void*;    // an Objective-C class
using Sel = const void*;   // a registered selector
using Imp = void (*)();    // a method implementation, cast to its real type
using CFRef = const void*; // a CoreFoundation object
using TimerRef = void*;
using ColorSpaceRef = void*;
using ProviderRef = void*;
using ImageRef = void*;
using ContextRef = void*;  // a CoreGraphics drawing context
using PoolToken = void*;

// The CoreGraphics geometry records, laid out as the platform passes them.
struct Point {
    double x = 0;
    double y = 0;
};
struct Size {
    double width = 0;
    double height = 0;
};
struct Rect {
    Point origin;
    Size size;
};
static_assert(sizeof(Rect) == 32);

// What a run-loop timer calls on every fire, on the main thread.
using TimerCallout = void (*)(TimerRef timer, void* info);

// The arguments of one CGImageCreate call.
struct ImageLayout {
    size_t width = 0;
    size_t height = 0;
    size_t bitsPerComponent = 0;
    size_t bitsPerPixel = 0;
    size_t bytesPerRow = 0;
    ColorSpaceRef space = nullptr;
    uint32_t bitmapInfo = 0;
    ProviderRef provider = nullptr;
    bool interpolate = false;
};

class Services {
public:
    virtual ~Services() = default;

    // Loading. Each binds what one layer needs and gives that layer's
    // message on failure; the outcome of the first call is kept and
    // returned by every later one.
    // [any] CoreFoundation timers and autorelease pools.
    virtual Status LoadTimer() = 0;
    // [main] What the container view sends.
    virtual Status LoadContainer() = 0;
    // [main] The libraries, functions and globals of the surface.
    virtual Status LoadSurface() = 0;

    // [any] Whether the caller runs on the main thread.
    virtual bool IsMainThread() = 0;

    // Objective-C runtime.
    virtual ClassRef FindClass(const char* name) = 0;      // [any] nil if none
    virtual Sel Selector(const char* name) = 0;             // [any]
    // [main] A new class pair, nil when the name is taken.
    virtual ClassRef AllocateClassPair(ClassRef superclass, const char* name) = 0;
    // [main] The type encoding of cls's instance method sel, null if none.
    virtual const char* MethodTypes(ClassRef cls, Sel sel) = 0;
    virtual bool AddMethod(ClassRef cls, Sel sel, Imp imp, const char* types) = 0;  // [main]
    virtual void RegisterClassPair(ClassRef cls) = 0;                               // [main]
    virtual PoolToken PushPool() = 0;          // [any] this thread's pool
    virtual void PopPool(PoolToken token) = 0; // [any]

    // Objects. [main]
    virtual void Retain(Id obj) = 0;
    virtual void Release(Id obj) = 0;
    virtual bool IsKindOf(Id obj, ClassRef cls) = 0;
    // [[cls alloc] initWithFrame:frame]; nil on failure.
    virtual Id NewView(ClassRef cls, Rect frame) = 0;
    // [NSObject cancelPreviousPerformRequestsWithTarget:target].
    virtual void CancelPerformRequests(Id target) = 0;
    // [target performSelector:sel withObject:arg afterDelay:delay inModes:@[common modes]].
    virtual void PerformLater(Id target, Sel sel, Id arg, double delay) = 0;
    virtual long Tag(Id sender) = 0;

    // NSView. [main]
    virtual Rect Bounds(Id view) = 0;
    virtual bool IsFlipped(Id view) = 0;
    virtual Id Superview(Id view) = 0;
    virtual Id Window(Id view) = 0;
    virtual void AddSubview(Id parent, Id child) = 0;
    virtual void RemoveFromSuperview(Id view) = 0;
    virtual void SetFrame(Id view, Rect frame) = 0;
    virtual void SetFrameSize(Id view, Size size) = 0;
    virtual void SetAutoresizingMask(Id view, unsigned long mask) = 0;
    // [view convertPoint:p fromView:nil]: window to view coordinates.
    virtual Point ConvertFromWindow(Id view, Point p) = 0;
    virtual Size ConvertSizeToBacking(Id view, Size size) = 0;
    virtual void SetNeedsDisplay(Id view, bool needed) = 0;
    // Runs drawRect: before it returns when the view needs it.
    virtual void DisplayIfNeeded(Id view) = 0;
    // [[NSTrackingArea alloc] initWithRect:options:owner:userInfo:nil].
    virtual Id NewTrackingArea(Rect rect, unsigned long options, Id owner) = 0;
    virtual void AddTrackingArea(Id view, Id area) = 0;
    virtual void RemoveTrackingArea(Id view, Id area) = 0;
    // One of NSCursor's class methods ("arrowCursor", ...).
    virtual Id Cursor(const char* name) = 0;
    virtual void AddCursorRect(Id view, Rect rect, Id cursor) = 0;
    // [window invalidateCursorRectsForView:view].
    virtual void InvalidateCursorRects(Id window, Id view) = 0;
    virtual bool MakeFirstResponder(Id window, Id responder) = 0;

    // The superclass (NSView) implementation, for the view class's methods.
    virtual void SuperSend(Id self, Sel sel) = 0;                   // [main] void method
    virtual void SuperSendObject(Id self, Sel sel, Id arg) = 0;     // [main] void method of one object
    virtual bool SuperAnswer(Id self, Sel sel) = 0;                 // [main] BOOL method

    // NSEvent and NSString. [main]
    virtual Point LocationInWindow(Id event) = 0;
    virtual unsigned long ModifierFlags(Id event) = 0;
    virtual long ButtonNumber(Id event) = 0;
    virtual long ClickCount(Id event) = 0;
    virtual unsigned short KeyCode(Id event) = 0;
    virtual Id Characters(Id event) = 0;
    virtual bool IsARepeat(Id event) = 0;
    virtual double DeltaX(Id event) = 0;
    virtual double DeltaY(Id event) = 0;
    // The UTF-8 text of an NSString; null for nil.
    virtual const char* UTF8(Id string) = 0;

    // The default notification centre and NSWindowDidResignKeyNotification. [main]
    virtual void ObserveResignKey(Id observer, Sel sel, Id window) = 0;
    virtual void StopObservingResignKey(Id observer) = 0;  // any window
    virtual void StopObserving(Id observer) = 0;           // every notification
    // [[NSPasteboard generalPasteboard] stringForType:NSPasteboardTypeString]. [main]
    virtual Id PasteboardString() = 0;

    // CoreGraphics. [main]
    virtual ColorSpaceRef CreateSRGBColorSpace() = 0;
    virtual ContextRef CurrentContext() = 0;  // [[NSGraphicsContext currentContext] CGContext]
    virtual void SaveGState(ContextRef c) = 0;
    virtual void RestoreGState(ContextRef c) = 0;
    virtual void SetInterpolationQuality(ContextRef c, int quality) = 0;
    virtual void TranslateCTM(ContextRef c, double x, double y) = 0;
    virtual void ScaleCTM(ContextRef c, double sx, double sy) = 0;
    virtual void DrawImage(ContextRef c, Rect rect, ImageRef image) = 0;
    virtual void SetRGBFillColor(ContextRef c, double r, double g, double b, double a) = 0;
    virtual void FillRect(ContextRef c, Rect rect) = 0;
    virtual CFRef CreateData(const uint8_t* bytes, size_t length) = 0;  // copies
    virtual ProviderRef CreateDataProvider(CFRef data) = 0;
    virtual ImageRef CreateImage(const ImageLayout& layout) = 0;
    virtual void ReleaseImage(ImageRef image) = 0;
    virtual void ReleaseDataProvider(ProviderRef provider) = 0;

    // CoreFoundation. [any]
    virtual void CFRelease(CFRef obj) = 0;
    virtual double AbsoluteTimeNow() = 0;
    // CFRunLoopTimerCreate with a context whose info is `info`; null on
    // failure.
    virtual TimerRef CreateTimer(double firstFire, double interval, TimerCallout callout, void* info) = 0;
    // CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes).
    virtual void AddTimerToMainRunLoop(TimerRef timer) = 0;
    virtual void InvalidateTimer(TimerRef timer) = 0;

    // [any] The process-wide state one layer keeps over these services:
    // made on first use and kept as long as they live (the process, for
    // the runtime services).
    template <class T>
    T& layerState() {
        static const char key = 0;
        return *static_cast<T*>(stateOf(&key, [] { return std::shared_ptr<void>(std::make_shared<T>()); }));
    }

private:
    void* stateOf(const void* key, std::shared_ptr<void> (*make)());

    std::mutex stateMu;
    std::vector<std::pair<const void*, std::shared_ptr<void>>> states;
};

// [any] The services the layers use: those installed by ScopedServices, or
// else the process's RuntimeServices (made on first use, never destroyed).
Services& Current();

// Installs other services for its lifetime (tests), and puts the previous
// ones back at its end. [main]
class ScopedServices {
public:
    explicit ScopedServices(Services& services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services* previous;
};

// An autorelease pool for one scope: popped on every way out.
class Pool {
public:
    explicit Pool(Services& s) : services(s), token(s.PushPool()) {}
    ~Pool() { services.PopPool(token); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

private:
    Services& services;
    PoolToken token;
};

}  // namespace tessel::ui::mac
