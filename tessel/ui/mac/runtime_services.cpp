/*
 * Reaches the Objective-C runtime, AppKit, CoreFoundation and CoreGraphics through symbols looked
 * up with dlopen and dlsym. Three loaders, for the timer, the container view and the full surface,
 * open libraries and fill function slots in one shared bound record. The other methods are thin
 * wrappers that cast a slot to its C signature and call it, or send a message through
 * objc_msgSend. A slot that is still null makes the call return a default value instead of
 * reporting an error, so the matching loader must have succeeded first.
 */
#include "tessel/ui/mac/runtime_services.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace tessel::ui::mac {

namespace {

using BOOL = signed char;  // the platform's BOOL on x86-64

// CFRunLoopTimerContext.
struct timerContext {
    long version;
    void* info;
    const void* (*retain)(const void*);
    void (*release)(const void*);
    const void* (*copyDescription)(const void*);
};

// objc_super: the receiver and the class whose implementation runs.
struct superRecord {
    Id receiver;
    ClassRef superClass;
};

std::string loaderError() {
    // dlerror hands over the last message and clears it, so a second call would return null. The
    // text is copied at once because later loader calls may reuse the buffer.
    const char* e = dlerror();
    return e != nullptr ? std::string(e) : std::string("unknown loader error");
}

// Empty until the first attempt, then the outcome for good, success or failure.
struct stage {
    std::optional<Status> result;
};

}  // namespace

struct RuntimeServices::bound {
    LibraryPaths paths;
    std::mutex mu;  // all loading
    // The stages overlap in the slots they fill; whichever runs first binds a shared slot and the
    // others skip it.
    stage timer, container, surface;

    // Libraries, opened once and never closed.
    void* objcLib = nullptr;
    void* systemLib = nullptr;
    void* cfLib = nullptr;
    void* foundationLib = nullptr;
    void* cgLib = nullptr;
    void* appKitLib = nullptr;

    // Objective-C runtime.
    void* getClass = nullptr;
    void* registerName = nullptr;
    void* allocateClassPair = nullptr;
    void* registerClassPair = nullptr;
    void* getInstanceMethod = nullptr;
    void* getTypeEncoding = nullptr;
    void* addMethod = nullptr;
    void* msgSend = nullptr;
    // For results too large for registers: on x86-64 a Rect of four doubles (32 bytes) comes back
    // through a pointer, while a Point or Size (16 bytes) uses plain objc_msgSend.
    void* msgSendStret = nullptr;
    void* msgSendSuper = nullptr;
    void* poolPush = nullptr;
    void* poolPop = nullptr;
    // Filled only by LoadSurface; IsMainThread picks its method by whether this is set.
    void* mainNp = nullptr;
    // CoreFoundation.
    void* dataCreate = nullptr;
    void* release = nullptr;
    void* timerCreate = nullptr;
    void* absoluteTime = nullptr;
    void* getMain = nullptr;
    void* addTimer = nullptr;
    void* invalidate = nullptr;
    // CoreGraphics.
    void* colorSpaceCreateWithName = nullptr;
    void* providerCreate = nullptr;
    void* imageCreate = nullptr;
    void* imageRelease = nullptr;
    void* providerRelease = nullptr;
    void* saveGState = nullptr;
    void* restoreGState = nullptr;
    void* interpolation = nullptr;
    void* translate = nullptr;
    void* scale = nullptr;
    void* drawImage = nullptr;
    void* fillColor = nullptr;
    void* fillRect = nullptr;
    // Globals: the values stored at the symbols.
    const void* commonModes = nullptr;
    const void* pasteboardTypeString = nullptr;
    const void* resignKeyName = nullptr;
    const void* srgbName = nullptr;

    // Opens path unless already open; the loader's text on failure.
    static Status open(void*& handle, const std::string& path) {
        if (handle != nullptr) return OK();
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) return Error(loaderError());
        return OK();
    }

    // Binds slot to name in lib unless bound; the loader's text on failure.
    static Status bind(void* lib, void*& slot, const char* name) {
        if (slot != nullptr) return OK();
        // Clears any older message, so that the text reported below belongs to this dlsym.
        dlerror();
        slot = dlsym(lib, name);
        if (slot == nullptr) return Error(loaderError());
        return OK();
    }

    // Reads the value stored at a data symbol.
    static Status global(void* lib, const void*& slot, const char* name) {
        if (slot != nullptr) return OK();
        void* sym = nullptr;
        if (Status st = bind(lib, sym, name); !st.ok()) return st;
        // dlsym gives the address of the variable; the constant itself, such as a string
        // reference, is what the variable holds.
        slot = *static_cast<const void* const*>(sym);
        return OK();
    }

    // Runs load on the first call for a stage and returns the stored outcome afterwards, so a
    // failure is not retried. The lock is held throughout, which makes concurrent first callers
    // wait, and one mutex serves all stages because they write the same slots. load must not start
    // another stage of the same object: the mutex is not recursive.
    template <class F>
    static Status once(std::mutex& mu, stage& s, F&& load) {
        std::lock_guard<std::mutex> lock(mu);
        if (!s.result) s.result = load();
        return *s.result;
    }

    // Typed calls of bound functions and messages.
    template <class R, class... A>
    static R call(void* fn, A... args) {
        if (fn == nullptr) return R();
        // The argument types deduced from the call form the C signature, so callers must pass
        // exact types: size_t{0} or 0l, not a bare 0, where the function takes a wide integer.
        return reinterpret_cast<R (*)(A...)>(fn)(args...);
    }
    template <class R, class... A>
    R send(Id obj, const char* selector, A... args) {
        // Mirrors nil messaging: a null receiver gives zero, null or false, so chains such as
        // alloc then init need no checks between.
        if (msgSend == nullptr || obj == nullptr) return R();
        return reinterpret_cast<R (*)(Id, Sel, A...)>(msgSend)(obj, sel(selector), args...);
    }
    template <class R, class... A>
    R sendClass(const char* cls, const char* selector, A... args) {
        return send<R, A...>(classNamed(cls), selector, args...);
    }
    Rect sendRect(Id obj, const char* selector) {
        Rect r;
        if (msgSendStret == nullptr || obj == nullptr) return r;
        // The result's address goes first, ahead of receiver and selector, as the x86-64
        // convention does for a struct returned in memory.
        reinterpret_cast<void (*)(Rect*, Id, Sel)>(msgSendStret)(&r, obj, sel(selector));
        return r;
    }
    Sel sel(const char* name) { return call<Sel>(registerName, name); }
    Id classNamed(const char* name) { return call<Id>(getClass, name); }
    // The objc_super record that sends to NSView's implementation.
    superRecord superOf(Id self) { return superRecord{self, classNamed("NSView")}; }
};

RuntimeServices::RuntimeServices() : RuntimeServices(LibraryPaths{}) {}

RuntimeServices::RuntimeServices(LibraryPaths paths) : b(std::make_unique<bound>()) { b->paths = std::move(paths); }

RuntimeServices::~RuntimeServices() = default;

// Binds what a run loop timer needs, plus the autorelease pool pair from the Objective-C runtime.
// It leaves msgSend alone, so messages need one of the other loaders.
Status RuntimeServices::LoadTimer() {
    return bound::once(b->mu, b->timer, [this]() -> Status {
        bound& x = *b;
        if (Status st = bound::open(x.cfLib, x.paths.coreFoundation); !st.ok()) return st;
        if (Status st = bound::open(x.objcLib, x.paths.objc); !st.ok()) return st;
        const std::pair<void**, const char*> cf[] = {
            {&x.timerCreate, "CFRunLoopTimerCreate"}, {&x.absoluteTime, "CFAbsoluteTimeGetCurrent"},
            {&x.getMain, "CFRunLoopGetMain"},         {&x.addTimer, "CFRunLoopAddTimer"},
            {&x.invalidate, "CFRunLoopTimerInvalidate"}, {&x.release, "CFRelease"},
        };
        for (const auto& [slot, name] : cf) {
            if (Status st = bound::bind(x.cfLib, *slot, name); !st.ok())
                return Errorf("uitimer: loading CoreFoundation: {}", st.error());
        }
        for (const auto& [slot, name] : {std::pair<void**, const char*>{&x.poolPush, "objc_autoreleasePoolPush"},
                                         {&x.poolPop, "objc_autoreleasePoolPop"}}) {
            if (Status st = bound::bind(x.objcLib, *slot, name); !st.ok())
                return Errorf("uitimer: loading CoreFoundation: {}", st.error());
        }
        if (Status st = bound::global(x.cfLib, x.commonModes, "kCFRunLoopCommonModes"); !st.ok())
            return Errorf("uitimer: loading CoreFoundation: {}", st.error());
        return OK();
    });
}

Status RuntimeServices::LoadContainer() {
    return bound::once(b->mu, b->container, [this]() -> Status {
        bound& x = *b;
        if (Status st = bound::open(x.objcLib, x.paths.objc); !st.ok()) return st;
        // Nothing is bound from this handle: opening AppKit registers its classes with the
        // runtime, which is what lets objc_getClass find NSView.
        if (Status st = bound::open(x.appKitLib, x.paths.appKit); !st.ok()) return st;
        const std::pair<void**, const char*> objc[] = {
            {&x.poolPush, "objc_autoreleasePoolPush"}, {&x.poolPop, "objc_autoreleasePoolPop"},
            {&x.msgSend, "objc_msgSend"},             {&x.msgSendStret, "objc_msgSend_stret"},
            {&x.getClass, "objc_getClass"},           {&x.registerName, "sel_registerName"},
        };
        for (const auto& [slot, name] : objc) {
            if (Status st = bound::bind(x.objcLib, *slot, name); !st.ok())
                return Errorf("cocoa: loading AppKit: {}", st.error());
        }
        return OK();
    });
}

// Covers all that LoadContainer binds and more, but not the run loop timer functions, which stay
// with LoadTimer.
Status RuntimeServices::LoadSurface() {
    return bound::once(b->mu, b->surface, [this]() -> Status {
        bound& x = *b;
        const std::pair<void**, const std::string*> libs[] = {
            {&x.objcLib, &x.paths.objc},         {&x.systemLib, &x.paths.system},
            {&x.cfLib, &x.paths.coreFoundation}, {&x.foundationLib, &x.paths.foundation},
            {&x.cgLib, &x.paths.coreGraphics},   {&x.appKitLib, &x.paths.appKit},
        };
        for (const auto& [handle, path] : libs) {
            if (Status st = bound::open(*handle, *path); !st.ok()) return Errorf("native: {}: {}", *path, st.error());
        }
        struct binding {
            void* lib;
            void** slot;
            const char* name;
        };
        // Built after the loop above because each row copies a library handle by value; earlier,
        // the handles could still be null.
        const binding functions[] = {
            {x.objcLib, &x.poolPush, "objc_autoreleasePoolPush"},
            {x.objcLib, &x.poolPop, "objc_autoreleasePoolPop"},
            {x.objcLib, &x.allocateClassPair, "objc_allocateClassPair"},
            {x.objcLib, &x.registerClassPair, "objc_registerClassPair"},
            {x.objcLib, &x.getInstanceMethod, "class_getInstanceMethod"},
            {x.objcLib, &x.getTypeEncoding, "method_getTypeEncoding"},
            {x.objcLib, &x.addMethod, "class_addMethod"},
            {x.objcLib, &x.msgSendSuper, "objc_msgSendSuper"},
            {x.objcLib, &x.msgSend, "objc_msgSend"},
            {x.objcLib, &x.msgSendStret, "objc_msgSend_stret"},
            {x.objcLib, &x.getClass, "objc_getClass"},
            {x.objcLib, &x.registerName, "sel_registerName"},
            {x.systemLib, &x.mainNp, "pthread_main_np"},
            {x.cfLib, &x.dataCreate, "CFDataCreate"},
            {x.cfLib, &x.release, "CFRelease"},
            {x.cgLib, &x.colorSpaceCreateWithName, "CGColorSpaceCreateWithName"},
            {x.cgLib, &x.providerCreate, "CGDataProviderCreateWithCFData"},
            {x.cgLib, &x.imageCreate, "CGImageCreate"},
            {x.cgLib, &x.imageRelease, "CGImageRelease"},
            {x.cgLib, &x.providerRelease, "CGDataProviderRelease"},
            {x.cgLib, &x.saveGState, "CGContextSaveGState"},
            {x.cgLib, &x.restoreGState, "CGContextRestoreGState"},
            {x.cgLib, &x.interpolation, "CGContextSetInterpolationQuality"},
            {x.cgLib, &x.translate, "CGContextTranslateCTM"},
            {x.cgLib, &x.scale, "CGContextScaleCTM"},
            {x.cgLib, &x.drawImage, "CGContextDrawImage"},
            {x.cgLib, &x.fillColor, "CGContextSetRGBFillColor"},
            {x.cgLib, &x.fillRect, "CGContextFillRect"},
        };
        for (const binding& f : functions) {
            if (Status st = bound::bind(f.lib, *f.slot, f.name); !st.ok())
                return Errorf("native: loading AppKit: {}", st.error());
        }
        struct data {
            void* lib;
            const void** slot;
            const char* name;
        };
        const data globals[] = {
            {x.cfLib, &x.commonModes, "kCFRunLoopCommonModes"},
            {x.appKitLib, &x.pasteboardTypeString, "NSPasteboardTypeString"},
            {x.appKitLib, &x.resignKeyName, "NSWindowDidResignKeyNotification"},
            {x.cgLib, &x.srgbName, "kCGColorSpaceSRGB"},
        };
        for (const data& g : globals) {
            if (Status st = bound::global(g.lib, *g.slot, g.name); !st.ok())
                return Errorf("native: symbol {}: {}", g.name, st.error());
        }
        return OK();
    });
}

// LoadContainer leaves mainNp unset, and the question then goes to NSThread. With neither that
// loader nor LoadSurface run, the answer is false on every thread.
bool RuntimeServices::IsMainThread() {
    if (b->mainNp != nullptr) return bound::call<int>(b->mainNp) != 0;
    return b->sendClass<BOOL>("NSThread", "isMainThread") != 0;
}

ClassRef RuntimeServices::FindClass(const char* name) { return b->classNamed(name); }
Sel RuntimeServices::Selector(const char* name) { return b->sel(name); }

// Starts a new class: add methods with AddMethod, then call RegisterClassPair before making
// instances. Null comes back when the name is already taken. The zero is the count of extra bytes.
ClassRef RuntimeServices::AllocateClassPair(ClassRef superclass, const char* name) {
    return bound::call<ClassRef>(b->allocateClassPair, superclass, name, size_t{0});
}

// The search includes superclasses, so the encoding of an NSView method can be reused when a
// subclass overrides it.
const char* RuntimeServices::MethodTypes(ClassRef cls, Sel sel) {
    void* m = bound::call<void*>(b->getInstanceMethod, cls, sel);
    return m != nullptr ? bound::call<const char*>(b->getTypeEncoding, m) : nullptr;
}

// False when the class itself already defines sel; an inherited method is no obstacle and gets
// overridden.
bool RuntimeServices::AddMethod(ClassRef cls, Sel sel, Imp imp, const char* types) {
    return bound::call<BOOL>(b->addMethod, cls, sel, imp, types) != 0;
}

void RuntimeServices::RegisterClassPair(ClassRef cls) { bound::call<void>(b->registerClassPair, cls); }
PoolToken RuntimeServices::PushPool() { return bound::call<PoolToken>(b->poolPush); }
void RuntimeServices::PopPool(PoolToken token) {
    // A null token means that PushPool had no function to call, so there is nothing to pop.
    if (token != nullptr) bound::call<void>(b->poolPop, token);
}

void RuntimeServices::Retain(Id obj) { b->send<Id>(obj, "retain"); }
void RuntimeServices::Release(Id obj) { b->send<void>(obj, "release"); }
bool RuntimeServices::IsKindOf(Id obj, ClassRef cls) { return b->send<BOOL>(obj, "isKindOfClass:", cls) != 0; }

// The caller owns the returned reference and must Release it. The object from initWithFrame: is
// the one to keep, as an initialiser may return a different one from alloc.
Id RuntimeServices::NewView(ClassRef cls, Rect frame) {
    Id obj = b->send<Id>(cls, "alloc");
    return b->send<Id>(obj, "initWithFrame:", frame);
}

void RuntimeServices::CancelPerformRequests(Id target) {
    b->sendClass<void>("NSObject", "cancelPreviousPerformRequestsWithTarget:", target);
}

// Runs sel on a later pass of the run loop, even with a delay of 0. The common modes let it run
// while a menu or drag has the loop in a tracking mode. The array cannot hold nil, so commonModes
// must be bound first.
void RuntimeServices::PerformLater(Id target, Sel sel, Id arg, double delay) {
    Id modes = b->sendClass<Id>("NSArray", "arrayWithObject:", b->commonModes);
    b->send<void>(target, "performSelector:withObject:afterDelay:inModes:", sel, arg, delay, modes);
}

long RuntimeServices::Tag(Id sender) { return b->send<long>(sender, "tag"); }

Rect RuntimeServices::Bounds(Id view) { return b->sendRect(view, "bounds"); }
bool RuntimeServices::IsFlipped(Id view) { return b->send<BOOL>(view, "isFlipped") != 0; }
Id RuntimeServices::Superview(Id view) { return b->send<Id>(view, "superview"); }
Id RuntimeServices::Window(Id view) { return b->send<Id>(view, "window"); }
void RuntimeServices::AddSubview(Id parent, Id child) { b->send<void>(parent, "addSubview:", child); }
void RuntimeServices::RemoveFromSuperview(Id view) { b->send<void>(view, "removeFromSuperview"); }
void RuntimeServices::SetFrame(Id view, Rect frame) { b->send<void>(view, "setFrame:", frame); }
void RuntimeServices::SetFrameSize(Id view, Size size) { b->send<void>(view, "setFrameSize:", size); }
void RuntimeServices::SetAutoresizingMask(Id view, unsigned long mask) {
    b->send<void>(view, "setAutoresizingMask:", mask);
}
// A nil source view means window coordinates. Id{nullptr} gives the argument the type Id; a bare
// nullptr would deduce nullptr_t.
Point RuntimeServices::ConvertFromWindow(Id view, Point p) {
    return b->send<Point>(view, "convertPoint:fromView:", p, Id{nullptr});
}
// Points to pixels: at a backing scale of 2, 100 × 50 becomes 200 × 100.
Size RuntimeServices::ConvertSizeToBacking(Id view, Size size) {
    return b->send<Size>(view, "convertSizeToBacking:", size);
}
void RuntimeServices::SetNeedsDisplay(Id view, bool needed) {
    b->send<void>(view, "setNeedsDisplay:", BOOL(needed ? 1 : 0));
}
void RuntimeServices::DisplayIfNeeded(Id view) { b->send<void>(view, "displayIfNeeded"); }

Id RuntimeServices::NewTrackingArea(Rect rect, unsigned long options, Id owner) {
    Id obj = b->sendClass<Id>("NSTrackingArea", "alloc");
    return b->send<Id>(obj, "initWithRect:options:owner:userInfo:", rect, options, owner, Id{nullptr});
}
void RuntimeServices::AddTrackingArea(Id view, Id area) { b->send<void>(view, "addTrackingArea:", area); }
void RuntimeServices::RemoveTrackingArea(Id view, Id area) { b->send<void>(view, "removeTrackingArea:", area); }
// name is the class method to call, for example arrowCursor; NSCursor raises an exception for one
// it does not have. The cursor is not the caller's to release.
Id RuntimeServices::Cursor(const char* name) { return b->sendClass<Id>("NSCursor", name); }
void RuntimeServices::AddCursorRect(Id view, Rect rect, Id cursor) {
    b->send<void>(view, "addCursorRect:cursor:", rect, cursor);
}
void RuntimeServices::InvalidateCursorRects(Id window, Id view) {
    b->send<void>(window, "invalidateCursorRectsForView:", view);
}
bool RuntimeServices::MakeFirstResponder(Id window, Id responder) {
    return b->send<BOOL>(window, "makeFirstResponder:", responder) != 0;
}

// For overrides that must run NSView's own version. The search starts at NSView itself, so an
// override in a class between it and self's class would be skipped. sup may live on the stack
// because it is needed only during the call.
void RuntimeServices::SuperSend(Id self, Sel sel) {
    superRecord sup = b->superOf(self);
    bound::call<void>(b->msgSendSuper, &sup, sel);
}
void RuntimeServices::SuperSendObject(Id self, Sel sel, Id arg) {
    superRecord sup = b->superOf(self);
    bound::call<void>(b->msgSendSuper, &sup, sel, arg);
}
bool RuntimeServices::SuperAnswer(Id self, Sel sel) {
    superRecord sup = b->superOf(self);
    return bound::call<BOOL>(b->msgSendSuper, &sup, sel) != 0;
}

Point RuntimeServices::LocationInWindow(Id event) { return b->send<Point>(event, "locationInWindow"); }
unsigned long RuntimeServices::ModifierFlags(Id event) { return b->send<unsigned long>(event, "modifierFlags"); }
long RuntimeServices::ButtonNumber(Id event) { return b->send<long>(event, "buttonNumber"); }
long RuntimeServices::ClickCount(Id event) { return b->send<long>(event, "clickCount"); }
// keyCode, characters and isARepeat belong to key events; AppKit raises an exception when another
// kind of event is asked.
unsigned short RuntimeServices::KeyCode(Id event) { return b->send<unsigned short>(event, "keyCode"); }
Id RuntimeServices::Characters(Id event) { return b->send<Id>(event, "characters"); }
bool RuntimeServices::IsARepeat(Id event) { return b->send<BOOL>(event, "isARepeat") != 0; }
double RuntimeServices::DeltaX(Id event) { return b->send<double>(event, "deltaX"); }
double RuntimeServices::DeltaY(Id event) { return b->send<double>(event, "deltaY"); }
// The bytes belong to the string object or its autorelease pool; copy them to keep them longer.
const char* RuntimeServices::UTF8(Id string) { return b->send<const char*>(string, "UTF8String"); }

// Only notifications from this window arrive. The name must have been bound by LoadSurface, since
// a nil name matches every notification. The centre does not retain observer.
void RuntimeServices::ObserveResignKey(Id observer, Sel sel, Id window) {
    Id center = b->sendClass<Id>("NSNotificationCenter", "defaultCenter");
    b->send<void>(center, "addObserver:selector:name:object:", observer, sel, b->resignKeyName, window);
}
// The nil object matches all windows, so one call undoes every ObserveResignKey of this observer.
void RuntimeServices::StopObservingResignKey(Id observer) {
    Id center = b->sendClass<Id>("NSNotificationCenter", "defaultCenter");
    b->send<void>(center, "removeObserver:name:object:", observer, b->resignKeyName, Id{nullptr});
}
void RuntimeServices::StopObserving(Id observer) {
    Id center = b->sendClass<Id>("NSNotificationCenter", "defaultCenter");
    b->send<void>(center, "removeObserver:", observer);
}
// Null when the pasteboard holds no string. The result is autoreleased, so retain or copy it
// before the pool is popped.
Id RuntimeServices::PasteboardString() {
    Id board = b->sendClass<Id>("NSPasteboard", "generalPasteboard");
    return b->send<Id>(board, "stringForType:", b->pasteboardTypeString);
}

ColorSpaceRef RuntimeServices::CreateSRGBColorSpace() {
    return bound::call<ColorSpaceRef>(b->colorSpaceCreateWithName, b->srgbName);
}
// Null when there is no current NSGraphicsContext, as outside drawing; the context is borrowed,
// not owned.
ContextRef RuntimeServices::CurrentContext() {
    Id current = b->sendClass<Id>("NSGraphicsContext", "currentContext");
    return b->send<ContextRef>(current, "CGContext");
}
// Each save needs a matching restore on the same context, which undoes the transform, fill colour
// and interpolation set in between.
void RuntimeServices::SaveGState(ContextRef c) { bound::call<void>(b->saveGState, c); }
void RuntimeServices::RestoreGState(ContextRef c) { bound::call<void>(b->restoreGState, c); }
void RuntimeServices::SetInterpolationQuality(ContextRef c, int quality) {
    bound::call<void>(b->interpolation, c, quality);
}
// Calls build on each other and the last one acts on coordinates first: translate by (0, 100) then
// scale by (1, -1) maps y 30 to -30, then to 70.
void RuntimeServices::TranslateCTM(ContextRef c, double x, double y) { bound::call<void>(b->translate, c, x, y); }
void RuntimeServices::ScaleCTM(ContextRef c, double sx, double sy) { bound::call<void>(b->scale, c, sx, sy); }
void RuntimeServices::DrawImage(ContextRef c, Rect rect, ImageRef image) {
    bound::call<void>(b->drawImage, c, rect, image);
}
void RuntimeServices::SetRGBFillColor(ContextRef c, double r, double g, double bl, double a) {
    bound::call<void>(b->fillColor, c, r, g, bl, a);
}
void RuntimeServices::FillRect(ContextRef c, Rect rect) { bound::call<void>(b->fillRect, c, rect); }
// CFDataCreate copies the bytes, so the caller may reuse its buffer afterwards. A null allocator
// selects the default one.
CFRef RuntimeServices::CreateData(const uint8_t* bytes, size_t length) {
    return bound::call<CFRef>(b->dataCreate, static_cast<const void*>(nullptr), bytes, long(length));
}
ProviderRef RuntimeServices::CreateDataProvider(CFRef data) { return bound::call<ProviderRef>(b->providerCreate, data); }
// The null is the decode array (no remapping of colour values) and the last 0 the default
// rendering intent. The caller owns the image and returns it with ReleaseImage.
ImageRef RuntimeServices::CreateImage(const ImageLayout& s) {
    return bound::call<ImageRef>(b->imageCreate, s.width, s.height, s.bitsPerComponent, s.bitsPerPixel, s.bytesPerRow,
                                 s.space, s.bitmapInfo, s.provider, static_cast<const double*>(nullptr),
                                 BOOL(s.interpolate ? 1 : 0), 0);
}
void RuntimeServices::ReleaseImage(ImageRef image) { bound::call<void>(b->imageRelease, image); }
void RuntimeServices::ReleaseDataProvider(ProviderRef provider) { bound::call<void>(b->providerRelease, provider); }

void RuntimeServices::CFRelease(CFRef obj) {
    // CFRelease crashes on null, unlike CGImageRelease and CGDataProviderRelease, so the check is
    // needed here.
    if (obj != nullptr) bound::call<void>(b->release, obj);
}
// Seconds on the clock that CreateTimer's firstFire uses: now plus 0.5 fires half a second from
// now.
double RuntimeServices::AbsoluteTimeNow() { return bound::call<double>(b->absoluteTime); }

TimerRef RuntimeServices::CreateTimer(double firstFire, double interval, TimerCallout callout, void* info) {
    // With no retain or release callback, info reaches callout as a bare pointer and must stay
    // valid until the timer is invalidated. The context is copied, so a local will do. An interval
    // of 0 makes a timer that fires once.
    timerContext context{0, info, nullptr, nullptr, nullptr};
    return bound::call<TimerRef>(b->timerCreate, static_cast<const void*>(nullptr), firstFire, interval,
                                 0ul, 0l, callout, &context);
}
// The callout runs on the main thread whichever thread adds the timer. The run loop keeps its own
// reference, and the common modes keep ticks coming while the loop tracks a drag or menu.
void RuntimeServices::AddTimerToMainRunLoop(TimerRef timer) {
    void* loop = bound::call<void*>(b->getMain);
    bound::call<void>(b->addTimer, loop, timer, b->commonModes);
}
// Takes the timer off its run loop for good; the caller's own reference still has to go through
// CFRelease.
void RuntimeServices::InvalidateTimer(TimerRef timer) { bound::call<void>(b->invalidate, timer); }

}  // namespace tessel::ui::mac
