// The built bundle's editor in a Linux host's window: loaded by path, given
// an X11 parent and a frame with a run loop, driven with XTest on a private
// Xvfb.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/component_handler.h"
#include "tests/support/plug_frame.h"
#include "tests/support/x11/x_host.h"
#include "tests/support/x11/xvfb.h"
#include "tests/tonewarp/bundle_host.h"

namespace tonewarptest {
namespace {

using namespace std::chrono_literals;
using testhost::HandlerMethod;

// Sets up a plug-in instance, its editor view and a parent window for each test. The view has its
// frame but is not attached yet, so a test can change the surroundings before calling attach().
class X11Bundle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << server.error();
        ASSERT_TRUE(host.ok());
        inst = Instance::open();
        ASSERT_TRUE(inst);
        TESTHOST_CALL(inst->controller.get(), setComponentHandler, handler.handler());
        view = testhost::Ref<vst3::IPlugView>(TESTHOST_CALL(inst->controller.get(), createView, "editor"));
        ASSERT_TRUE(view);
        TESTHOST_CALL(view.get(), setFrame, frame.iface());
        parent = host.makeWindow(20, 20, 200, 180);
    }
    // Runs even when an assertion in SetUp failed, so inst may still be null. The controller has
    // to forget the handler here because handler is declared after inst and is therefore destroyed
    // before it.
    void TearDown() override {
        view.reset();
        if (inst) TESTHOST_CALL(inst->controller.get(), setComponentHandler, nullptr);
    }
    // The window is passed by its X11 ID, carried in the pointer argument itself, not by the
    // address of a variable.
    vst3::tresult attach() {
        return TESTHOST_CALL(view.get(), attached, reinterpret_cast<void*>(uintptr_t(parent)), "X11EmbedWindowID");
    }
    // What the host's loop does between the user's actions.
    bool serveUntil(const std::function<bool()>& done) {
        // The condition is tested before the deadline, so one that already holds returns true
        // without a turn of the loop. One that never holds gives false after about 3 seconds
        // instead of hanging the test.
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            frame.runLoop()->dispatchReady(20ms);
            frame.runLoop()->fire();
        }
        return true;
    }
    // Gives 0 both for no child and for more than one, so waiting for a nonzero value also demands
    // that the editor made exactly one window.
    xcb_window_t child() {
        auto kids = host.children(parent);
        return kids.size() == 1 ? kids[0] : 0;
    }

    // Members are destroyed in reverse order, so the display server outlives the host connection
    // and the plug-in that use it.
    testhost::x11::Xvfb server;
    testhost::x11::XHost host;
    std::unique_ptr<Instance> inst;
    testhost::ComponentHandler handler;
    testhost::PlugFrame frame{true};
    testhost::Ref<vst3::IPlugView> view;
    xcb_window_t parent = 0;
};

TEST_F(X11Bundle, TheEditorOpensInTheHostsWindowAndADragIsOneGesture) {
    EXPECT_EQ(TESTHOST_CALL(view.get(), isPlatformTypeSupported, "X11EmbedWindowID"), vst3::kResultTrue);
    ASSERT_EQ(attach(), vst3::kResultOk);
    EXPECT_EQ(frame.runLoop()->eventHandlerCount(), 1u);
    EXPECT_EQ(frame.runLoop()->timerCount(), 1u);
    // The child is tested for 0 first, so mapped() is not asked about a window that doesn't exist.
    ASSERT_TRUE(serveUntil([&] { return child() != 0 && host.mapped(child()); }));
    EXPECT_EQ(host.geometry(child()).width, 129);
    EXPECT_EQ(host.geometry(child()).height, 128);

    host.move(child(), 65, 65);
    host.button(1, true);
    // Twenty moves, from y = 63 up to y = 25, must still end up inside one BeginEdit and EndEdit
    // pair.
    for (int y = 63; y >= 25; y -= 2) host.move(child(), 65, y);
    host.button(1, false);
    ASSERT_TRUE(serveUntil([&] { return handler.count(HandlerMethod::EndEdit) == 1; }));
    EXPECT_EQ(handler.count(HandlerMethod::BeginEdit), 1u);
    EXPECT_GE(handler.count(HandlerMethod::PerformEdit), 1u);
    // The wait above was asserted, so there is at least one call and front() and back() are valid.
    const auto calls = handler.calls();
    EXPECT_EQ(calls.front().method, HandlerMethod::BeginEdit);
    EXPECT_EQ(calls.back().method, HandlerMethod::EndEdit);
    for (const auto& c : calls) EXPECT_EQ(c.id, 0u);

    // Hosts drop the frame, then call removed.
    TESTHOST_CALL(view.get(), setFrame, nullptr);
    // The frame is already gone, so the view must still be able to reach the run loop to take its
    // handler and timer off. A count of 1 below shows it then let go of its reference.
    ASSERT_EQ(TESTHOST_CALL(view.get(), removed), vst3::kResultOk);
    EXPECT_TRUE(host.children(parent).empty());
    EXPECT_EQ(frame.runLoop()->eventHandlerCount(), 0u);
    EXPECT_EQ(frame.runLoop()->timerCount(), 0u);
    EXPECT_EQ(frame.runLoop()->refCount(), 1u);
}

TEST_F(X11Bundle, WithoutADisplayOrARunLoopTheAttachIsRefused) {
    unsetenv("DISPLAY");
    EXPECT_EQ(attach(), vst3::kResultFalse);
    // Put back before the second attempt, so that the missing run loop is the reason for that
    // refusal and not the display.
    setenv("DISPLAY", server.display().c_str(), 1);
    testhost::PlugFrame withoutLoop;
    TESTHOST_CALL(view.get(), setFrame, withoutLoop.iface());
    EXPECT_EQ(attach(), vst3::kResultFalse);
    EXPECT_TRUE(host.children(parent).empty());
    // The first attempt had a frame with a run loop, and a refused attach must not have touched
    // it.
    EXPECT_EQ(frame.runLoop()->calls().size(), 0u);
    TESTHOST_CALL(view.get(), setFrame, frame.iface());  // withoutLoop goes first
}

}  // namespace
}  // namespace tonewarptest
