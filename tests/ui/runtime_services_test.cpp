// The run-time binding where there is no macOS: loading fails with the
// loader's own words, once, and the layers pass the failure on.

#include <gtest/gtest.h>

#include <chrono>

#include "tessel/ui/cocoa/view.h"
#include "tessel/ui/mac/runtime_services.h"
#include "tessel/ui/native/window.h"
#include "tessel/ui/orrinpanel/cocoa_window.h"
#include "tessel/ui/uitimer/uitimer.h"

namespace {

using namespace tessel;
using namespace tessel::ui;

// compare limits the length to what s has, so a string shorter than the prefix is simply unequal
// and nothing throws.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

#ifndef __APPLE__
TEST(RuntimeServices, MissingLibrariesFailWithThePath) {
    mac::RuntimeServices rt;
    // What follows the prefix is the loader's own text, which can differ between systems, so just
    // the start is compared.
    const std::string surface = rt.LoadSurface().message();
    EXPECT_TRUE(startsWith(surface, "native: /usr/lib/libobjc.A.dylib: /usr/lib/libobjc.A.dylib: ")) << surface;
    // Asking again gives the same text, since the first failure is kept.
    EXPECT_EQ(rt.LoadSurface().message(), surface);
    const std::string timer = rt.LoadTimer().message();
    EXPECT_TRUE(startsWith(timer, "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation: ")) << timer;
    EXPECT_TRUE(startsWith(rt.LoadContainer().message(), "/usr/lib/libobjc.A.dylib: "));
    // With no library loaded the question is answered with false, not with an error.
    EXPECT_FALSE(rt.IsMainThread());
}

TEST(RuntimeServices, MissingFunctionsAndGlobalsFailWithTheirNames) {
    mac::LibraryPaths libc;
    // libc.so.6 can be opened but has none of the Apple functions, so loading gets past the open
    // and fails on a lookup instead.
    for (std::string* p : {&libc.objc, &libc.system, &libc.coreFoundation, &libc.foundation, &libc.coreGraphics,
                           &libc.appKit})
        *p = "libc.so.6";
    mac::RuntimeServices rt(libc);
    const std::string surface = rt.LoadSurface().message();
    EXPECT_TRUE(startsWith(surface, "native: loading AppKit: ")) << surface;
    EXPECT_NE(surface.find("objc_autoreleasePoolPush"), std::string::npos) << surface;
    const std::string timer = rt.LoadTimer().message();
    EXPECT_TRUE(startsWith(timer, "uitimer: loading CoreFoundation: ")) << timer;
    EXPECT_NE(timer.find("CFRunLoopTimerCreate"), std::string::npos) << timer;
    const std::string container = rt.LoadContainer().message();
    EXPECT_TRUE(startsWith(container, "cocoa: loading AppKit: ")) << container;
}

// The layers on the process's own services: here, no macOS at all.
TEST(RuntimeServices, TheLayersReportTheLoadFailure) {
    using namespace std::chrono_literals;
    // 1 is not a view. Loading has to fail before the parent is looked at, or this call would use
    // a bad pointer.
    auto surface = native::Open(native::kPlatformNSView, 1, 10, 10, 0, nullptr);
    EXPECT_TRUE(startsWith(surface.error().message(), "native: /usr/lib/libobjc.A.dylib: "));
    EXPECT_TRUE(startsWith(uitimer::Start(30ms, [] {}).error().message(),
                           "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation: "));
    // The container is opened first, so its load failure is the one reported, without the
    // surface's "native: " prefix.
    EXPECT_TRUE(startsWith(orrinpanel::OpenCocoa(1, 10, 10, 30ms, [] {}, nullptr).error().message(),
                           "/usr/lib/libobjc.A.dylib: "));
}
#endif

}  // namespace
