/*
 * Declares the Services implementation whose operations reach the real platform. A layer first
 * calls its own Load method and checks the Status, then uses the operations it needs; the surface,
 * for one, calls LoadSurface before it makes a colour space or looks up a class. What has been
 * bound sits behind one private pointer, which keeps platform headers out of this one. Current()
 * hands out a single instance, made on first use, whenever no other services are installed.
 */
#pragma once

// The macOS services bound at run time: each library opened by path
// (immediate binding, global visibility), each function and global looked up
// by name, each message sent through objc_msgSend cast to its own type. It
// compiles everywhere; where the libraries are missing, loading fails with
// the loader's own text.

#include <memory>
#include <string>

#include "tessel/ui/mac/services.h"

namespace tessel::ui::mac {

// Where the libraries are; tests point them elsewhere to reach the later
// failures of loading.
struct LibraryPaths {
    // Each path has its own default, so a test can replace one, say appKit, and leave the other
    // five as they are.
    std::string objc = "/usr/lib/libobjc.A.dylib";
    std::string system = "/usr/lib/libSystem.B.dylib";
    std::string coreFoundation = "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
    std::string foundation = "/System/Library/Frameworks/Foundation.framework/Foundation";
    std::string coreGraphics = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
    std::string appKit = "/System/Library/Frameworks/AppKit.framework/AppKit";
};

// The layers see this class as a Services reference. The operations there are pure virtual, so one
// added to Services must be overridden here too, or new RuntimeServices() no longer compiles.
class RuntimeServices final : public Services {
public:
    RuntimeServices();
    explicit RuntimeServices(LibraryPaths paths);
    // Must be defined where bound is complete, since unique_ptr cannot delete an incomplete type.
    ~RuntimeServices() override;

    // A constructor has no result to return, so a missing library shows up in the Status of these
    // calls.
    Status LoadTimer() override;
    Status LoadContainer() override;
    Status LoadSurface() override;
    bool IsMainThread() override;

    ClassRef FindClass(const char* name) override;
    Sel Selector(const char* name) override;
    // Methods are added to the new pair before RegisterClassPair, and views of it are created
    // after.
    ClassRef AllocateClassPair(ClassRef superclass, const char* name) override;
    const char* MethodTypes(ClassRef cls, Sel sel) override;
    bool AddMethod(ClassRef cls, Sel sel, Imp imp, const char* types) override;
    void RegisterClassPair(ClassRef cls) override;
    PoolToken PushPool() override;
    void PopPool(PoolToken token) override;

    void Retain(Id obj) override;
    void Release(Id obj) override;
    bool IsKindOf(Id obj, ClassRef cls) override;
    // The caller owns one reference, as after alloc and init, and gives it up with Release.
    Id NewView(ClassRef cls, Rect frame) override;
    void CancelPerformRequests(Id target) override;
    // The run loop keeps the target until the message is sent or cancelled, so a closing view has
    // to call CancelPerformRequests.
    void PerformLater(Id target, Sel sel, Id arg, double delay) override;
    long Tag(Id sender) override;

    Rect Bounds(Id view) override;
    bool IsFlipped(Id view) override;
    Id Superview(Id view) override;
    Id Window(Id view) override;
    void AddSubview(Id parent, Id child) override;
    void RemoveFromSuperview(Id view) override;
    void SetFrame(Id view, Rect frame) override;
    void SetFrameSize(Id view, Size size) override;
    void SetAutoresizingMask(Id view, unsigned long mask) override;
    Point ConvertFromWindow(Id view, Point p) override;
    Size ConvertSizeToBacking(Id view, Size size) override;
    void SetNeedsDisplay(Id view, bool needed) override;
    void DisplayIfNeeded(Id view) override;
    Id NewTrackingArea(Rect rect, unsigned long options, Id owner) override;
    void AddTrackingArea(Id view, Id area) override;
    void RemoveTrackingArea(Id view, Id area) override;
    Id Cursor(const char* name) override;
    void AddCursorRect(Id view, Rect rect, Id cursor) override;
    void InvalidateCursorRects(Id window, Id view) override;
    bool MakeFirstResponder(Id window, Id responder) override;

    // The super calls exist because a plain message to self would reach the override again and
    // recurse without end.
    void SuperSend(Id self, Sel sel) override;
    void SuperSendObject(Id self, Sel sel, Id arg) override;
    bool SuperAnswer(Id self, Sel sel) override;

    Point LocationInWindow(Id event) override;
    unsigned long ModifierFlags(Id event) override;
    long ButtonNumber(Id event) override;
    long ClickCount(Id event) override;
    unsigned short KeyCode(Id event) override;
    Id Characters(Id event) override;
    bool IsARepeat(Id event) override;
    double DeltaX(Id event) override;
    double DeltaY(Id event) override;
    // The text lives no longer than the string or the current pool, so copy what must outlast
    // them.
    const char* UTF8(Id string) override;

    void ObserveResignKey(Id observer, Sel sel, Id window) override;
    void StopObservingResignKey(Id observer) override;
    void StopObserving(Id observer) override;
    Id PasteboardString() override;

    ColorSpaceRef CreateSRGBColorSpace() override;
    ContextRef CurrentContext() override;
    void SaveGState(ContextRef c) override;
    void RestoreGState(ContextRef c) override;
    void SetInterpolationQuality(ContextRef c, int quality) override;
    void TranslateCTM(ContextRef c, double x, double y) override;
    void ScaleCTM(ContextRef c, double sx, double sy) override;
    void DrawImage(ContextRef c, Rect rect, ImageRef image) override;
    void SetRGBFillColor(ContextRef c, double r, double g, double b, double a) override;
    void FillRect(ContextRef c, Rect rect) override;
    CFRef CreateData(const uint8_t* bytes, size_t length) override;
    ProviderRef CreateDataProvider(CFRef data) override;
    ImageRef CreateImage(const ImageLayout& layout) override;
    void ReleaseImage(ImageRef image) override;
    void ReleaseDataProvider(ProviderRef provider) override;

    void CFRelease(CFRef obj) override;
    // Uses the same time scale as firstFire: a timer due in half a second starts at
    // AbsoluteTimeNow() + 0.5.
    double AbsoluteTimeNow() override;
    TimerRef CreateTimer(double firstFire, double interval, TimerCallout callout, void* info) override;
    void AddTimerToMainRunLoop(TimerRef timer) override;
    void InvalidateTimer(TimerRef timer) override;

private:
    struct bound;
    std::unique_ptr<bound> b;
};

}  // namespace tessel::ui::mac
