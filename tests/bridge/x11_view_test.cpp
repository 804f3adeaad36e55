// The editor view on X11, through its raw tables, as a Linux host drives
// it: a parent window of the host's, a frame with a run loop that serves
// the editor's X connection and timers, and the user's hands through XTest.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tessel/ui/native/memory_screen.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/log_capture.h"
#include "tests/support/panel_editor.h"
#include "tests/support/plug_frame.h"
#include "tests/support/test_editor.h"
#include "tests/support/x11/x_host.h"
#include "tests/support/x11/xvfb.h"

namespace componenttest {
namespace {

using namespace std::chrono_literals;
using testhost::HandlerMethod;
using testhost::PanelEditor;
using View = testhost::Ref<IPlugView>;

using EditorProcessor = testhost::TestProcessor<caps::Observer, caps::Terminating, testhost::caps::Editor>;

// Screenshots are taken at this size, so their byte count can match the pixels from a memory
// render of the same editor.
constexpr int kW = PanelEditor::kWidth;
constexpr int kH = PanelEditor::kHeight;

// Members are destroyed in reverse order, so the ones that others lean on come first: the server
// precedes its client, and the editor list precedes the instance whose factory writes to it.
class X11View : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << server.error();
        ASSERT_TRUE(host.ok());
        ASSERT_TRUE(in);
        in.controller->vtbl->setComponentHandler(in.controller, handler.handler());
        parent = host.makeWindow(40, 40, 260, 200);
        view = View(in.controller->vtbl->createView(in.controller, "editor"));
        ASSERT_TRUE(view);
        view->vtbl->setFrame(view.get(), frame.iface());
    }
    void TearDown() override {
        // The view goes first, while its frame, the controller and the X server still exist.
        view.reset();
        // The handler is declared after the instance and so dies before it; clearing the pointer
        // here keeps the controller from holding a dead handler.
        in.controller->vtbl->setComponentHandler(in.controller, nullptr);
    }

    tresult attach() {
        // The window ID travels by value in the pointer argument, not as an address. It is widened
        // to pointer size first because X IDs are 32 bits.
        return view->vtbl->attached(view.get(), reinterpret_cast<void*>(uintptr_t(parent)), "X11EmbedWindowID");
    }
    testhost::RunLoop& loop() { return *frame.runLoop(); }

    // What a host's loop does between the user's actions: serves the X
    // connection and fires the timers, until done() or three seconds.
    bool serveUntil(const std::function<bool()>& done) {
        // The condition is tested before the deadline, so one that already holds returns at once
        // without touching the loop, and one that becomes true in the last pass still counts.
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            loop().dispatchReady(20ms);
            loop().fire();
        }
        return true;
    }
    xcb_window_t child() {
        auto kids = host.children(parent);
        // Zero stands for "not exactly one child", so a stray second window fails the callers just
        // as a missing one does.
        return kids.size() == 1 ? kids[0] : 0;
    }
    bool shows(const std::vector<uint8_t>& want) {
        // The child is looked up again on each poll, since it may not exist yet, and the zero test
        // keeps the screenshot from being asked of no window. The match is byte for byte.
        return serveUntil([&] { return child() != 0 && host.screenshot(child(), kW, kH) == want; });
    }
    // The same editor state rendered on the memory platform.
    std::vector<uint8_t> memoryRender(double value) {
        ui::native::MemoryScreen screen;
        // Needs a view to have been created already, which SetUp does; the newest context then
        // feeds a second, separate editor.
        auto ctx = editors.back();
        PanelEditor e(ctx, kPitchID, value);
        EXPECT_TRUE(e.Attach(ui::native::kPlatformMemory, screen.handle()).ok());
        // The pixels are copied out because the screen is local and ends with this call.
        auto px = screen.last()->pixels();
        return {px.begin(), px.end()};
    }
    std::vector<HandlerMethod> gestures() {
        std::vector<HandlerMethod> out;
        // Other handler calls are dropped and order is kept, so the result can be checked as
        // begin, performs, end.
        for (const auto& c : handler.calls())
            if (c.method == HandlerMethod::BeginEdit || c.method == HandlerMethod::PerformEdit ||
                c.method == HandlerMethod::EndEdit)
                out.push_back(c.method);
        return out;
    }

    testhost::x11::Xvfb server;
    testhost::x11::XHost host;
    std::shared_ptr<Recording> rec = std::make_shared<Recording>();
    std::vector<bridge::EditorContext> editors;
    // Not owned: the unique_ptr goes to the caller of the factory, so this is usable only while
    // the view keeps its editor.
    PanelEditor* editor = nullptr;
    // Two factories are nested: the outer one sets up the processor, the inner one runs when an
    // editor is wanted and records its context and address for the tests.
    Instance in{make<EditorProcessor>(rec, {}, [this](EditorProcessor& p) {
        p.make = [this](const bridge::EditorContext& c) -> std::unique_ptr<bridge::EditorView> {
            editors.push_back(c);
            auto e = std::make_unique<PanelEditor>(c, kPitchID, 0.5);
            editor = e.get();
            return e;
        };
    })};
    testhost::ComponentHandler handler;
    testhost::PlugFrame frame{true};
    xcb_window_t parent = 0;
    View view;
};

TEST_F(X11View, AttachedTheEditorShowsWhatItRendersInMemory) {
    EXPECT_EQ(view->vtbl->isPlatformTypeSupported(view.get(), "X11EmbedWindowID"), kResultTrue);
    ASSERT_EQ(attach(), kResultOk);
    EXPECT_EQ(loop().eventHandlerCount(), 1u);
    EXPECT_EQ(loop().timerCount(), 1u);
    EXPECT_EQ(loop().timers()[0].interval, 30u);
    ASSERT_NE(child(), 0u);
    EXPECT_EQ(host.geometry(child()).x, 0);
    EXPECT_EQ(host.geometry(child()).y, 0);
    EXPECT_TRUE(shows(memoryRender(0.5)));
}

TEST_F(X11View, ADragWithTheMouseIsOneGestureAndShowsTheNewValue) {
    ASSERT_EQ(attach(), kResultOk);
    // XTest input goes to whatever window lies under the pointer, so a press before the child is
    // mapped would miss it.
    ASSERT_TRUE(serveUntil([&] { return host.mapped(child()); }));
    host.move(child(), 64, 80);
    host.button(1, true);
    // Ten moves from 78 down to 60, with x fixed, end 20 above the press at 80: 0.5 + 20/100 =
    // 0.7.
    for (int y = 78; y >= 60; y -= 2) host.move(child(), 64, y);
    host.button(1, false);
    // The release is sent last, so once EndEdit is seen the moves before it have been handled too.
    ASSERT_TRUE(serveUntil([&] { return !gestures().empty() && gestures().back() == HandlerMethod::EndEdit; }));
    const std::vector<HandlerMethod> g = gestures();
    // Three is the least a drag can give: begin, one perform, end. The number of performs is left
    // open, as moves may be handled together.
    ASSERT_GE(g.size(), 3u);
    EXPECT_EQ(g.front(), HandlerMethod::BeginEdit);
    EXPECT_EQ(std::count(g.begin(), g.end(), HandlerMethod::BeginEdit), 1);
    EXPECT_EQ(std::count(g.begin(), g.end(), HandlerMethod::EndEdit), 1);
    EXPECT_EQ(std::count(g.begin(), g.end(), HandlerMethod::PerformEdit), long(g.size()) - 2);
    // 20 points up of 100 for the whole range.
    EXPECT_DOUBLE_EQ(editor->Value(), 0.7);
    EXPECT_DOUBLE_EQ(handler.callsOf(HandlerMethod::PerformEdit).back().value, 0.7);
    EXPECT_TRUE(shows(memoryRender(0.7)));
}

// Hosts drop the frame before they call removed.
TEST_F(X11View, RemovedLeavesNoWindowTimerOrHandlerBehind) {
    ASSERT_EQ(attach(), kResultOk);
    ASSERT_EQ(host.children(parent).size(), 1u);
    // With the frame gone, the view can no longer ask it for the run loop, yet it still has to
    // unregister its timer and handler in removed.
    ASSERT_EQ(view->vtbl->setFrame(view.get(), nullptr), kResultOk);
    ASSERT_EQ(view->vtbl->removed(view.get()), kResultOk);
    EXPECT_TRUE(host.children(parent).empty());
    EXPECT_EQ(loop().eventHandlerCount(), 0u);
    EXPECT_EQ(loop().timerCount(), 0u);
    // One reference is the fixture's own; a higher count would mean the view still holds on.
    EXPECT_EQ(loop().refCount(), 1u);
    EXPECT_EQ(frame.refCount(), 1u);

    // And it opens again.
    view->vtbl->setFrame(view.get(), frame.iface());
    ASSERT_EQ(attach(), kResultOk);
    EXPECT_EQ(host.children(parent).size(), 1u);
    // Released while attached, without a call to removed, so dropping the last reference has to
    // clean up by itself.
    view.reset();
    EXPECT_TRUE(host.children(parent).empty());
    EXPECT_EQ(loop().eventHandlerCount(), 0u);
}

// The host hears kResultFalse; the reason is in the log.
TEST_F(X11View, AttachFailsCleanlyWithoutADisplayOrARunLoop) {
    testhost::LogCapture log;
    // Affects the whole process, so it is put back right after the attempt; the fixture's own X
    // connection is already open.
    unsetenv("DISPLAY");
    EXPECT_EQ(attach(), kResultFalse);
    setenv("DISPLAY", server.display().c_str(), 1);
    // The display failure comes before any call to the run loop, so there is nothing to
    // unregister.
    EXPECT_EQ(loop().calls().size(), 0u);

    testhost::PlugFrame withoutLoop;
    view->vtbl->setFrame(view.get(), withoutLoop.iface());
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_TRUE(host.children(parent).empty());
    const std::vector<std::string> lines = log.messages();
    // One line per failed attach; the assert also guards the indexing below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "could not open Orrin X11 surface: native: no X display: DISPLAY is not set");
    EXPECT_NE(lines[1].find("the host cannot serve the X connection"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("offers no IRunLoop"), std::string::npos) << lines[1];

    // Replaces the local frame before it goes out of scope, and shows that two failed attempts do
    // not spoil the view for a third.
    view->vtbl->setFrame(view.get(), frame.iface());
    EXPECT_EQ(attach(), kResultOk);
    EXPECT_EQ(host.children(parent).size(), 1u);
}

}  // namespace
}  // namespace componenttest
