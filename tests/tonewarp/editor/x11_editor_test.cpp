// The pitch editor on X11, on a private Xvfb: the screen shows exactly the
// golden image of the same state, and the user's drag is one gesture.

#include <gtest/gtest.h>

#include <optional>

#include "memory_editor.h"
#include "tessel/ui/native/window.h"
#include "tests/support/x11/fd_loop.h"
#include "tests/support/x11/x_host.h"
#include "tests/support/x11/xvfb.h"

namespace {

using namespace tonewarp;
using namespace tonewarp::testing;
using tessel::ui::native::kPlatformX11;

// Each test gets its own server, parent window and event loop. The editor is made in SetUp but
// left detached, so a test can set the pitch before attaching.
class X11PitchEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << server.error();
        ASSERT_TRUE(host.ok());
        parent = host.makeWindow(30, 30, 200, 180);
        auto seams = memorySeams(pitch, edits, TickSource::Host);
        // Replaces the memory platform from memorySeams; the seed and font stay, which is what
        // makes goldenImage comparable here.
        seams.platforms = {{kPlatformX11, TickSource::Host}};
        seams.loop = loop.loop();
        editor.emplace(seams);
    }
    // Destroys the editor while the loop and the server it uses still exist.
    void TearDown() override { editor.reset(); }

    xcb_window_t child() {
        auto kids = host.children(parent);
        // Returns 0 unless there is exactly one child, so a stray second window fails the test
        // too.
        return kids.size() == 1 ? kids[0] : 0;
    }
    bool shows(const std::vector<uint8_t>& want) {
        // Drawing reaches the server some time after the call, so the screenshot is retaken while
        // the loop is pumped until it matches or the pump gives up.
        return loop.pumpUntil([&] { return child() != 0 && host.screenshot(child(), 129, 128) == want; });
    }

    testhost::x11::Xvfb server;
    testhost::x11::XHost host;
    testhost::x11::FdLoop loop;
    xcb_window_t parent = 0;
    std::shared_ptr<FakePitch> pitch = std::make_shared<FakePitch>();
    std::shared_ptr<RecordingEdits> edits = std::make_shared<RecordingEdits>(*pitch);
    std::optional<pitchCocoa> editor;
};

TEST_F(X11PitchEditor, TheScreenShowsTheGoldenImageOfTheState) {
    pitch->value = 0.5;
    ASSERT_TRUE(editor->Attach(kPlatformX11, parent).ok());
    EXPECT_EQ(loop.timers(), 1u);
    // The editor's connection is served by the host's loop through one watched descriptor, next to
    // the one timer.
    EXPECT_EQ(loop.watching(), 1u);
    EXPECT_TRUE(shows(goldenImage({32, "Semitones"})));

    // The host moves the parameter; the next tick shows it.
    pitch->hostSets(1);
    loop.fire();
    EXPECT_TRUE(shows(goldenImage({64, "12 : 0"})));
}

TEST_F(X11PitchEditor, ADragOnTheDialIsOneGesture) {
    ASSERT_TRUE(editor->Attach(kPlatformX11, parent).ok());
    // Input sent before the window is mapped would not reach it.
    ASSERT_TRUE(loop.pumpUntil([&] { return host.mapped(child()); }));
    host.move(child(), 65, 65);
    host.button(1, true);
    // Twenty moves of 2 points, from the press at 65 up to 25.
    for (int y = 63; y >= 25; y -= 2) host.move(child(), 65, y);
    host.button(1, false);
    // Input arrives asynchronously, so the test waits for the gesture's end before looking at its
    // shape.
    ASSERT_TRUE(loop.pumpUntil([&] { return !edits->calls.empty() && edits->calls.back().kind == 'E'; }));
    const std::string kinds = edits->kinds();
    ASSERT_GE(kinds.size(), 3u);
    // The number of P's is not fixed; only the shape is: one B, at least one P, then one E.
    std::string want(kinds.size(), 'P');
    want.front() = 'B';
    want.back() = 'E';
    EXPECT_EQ(kinds, want);
    // 40 points up: a tenth of the range.
    EXPECT_NEAR(pitch->value, 0.6, 1e-9);
    editor->Remove();
    EXPECT_TRUE(host.children(parent).empty());
    // Remove must hand back both the descriptor and the timer, or the host would go on calling a
    // closed editor.
    EXPECT_EQ(loop.watching(), 0u);
    EXPECT_EQ(loop.timers(), 0u);
}

}  // namespace
