// The pitch editor attached on the memory platform: what its surface
// shows, how it takes input, and the gestures that reach the host.

#include "plugins/tonewarp/editor/pitch_cocoa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "memory_editor.h"
#include "plugins/tonewarp/editor/editor_geometry.h"

namespace {

using namespace std::chrono_literals;
using namespace tessel::ui::native;
using tessel::bridge::EditorSize;
using tessel::bridge::StopTimer;
using tonewarp::pitchCocoa;
using tonewarp::TickSource;
using namespace tonewarp::testing;

// Maps -12 to 12 semitones onto the normalised 0 to 1: 5 gives 17/24, about 0.708, and -3.25 gives
// 8.75/24, about 0.365.
double ofSemitones(double s) { return (s + 12) / 24; }

TEST(PitchCocoa, AttachShowsTheParameterOnTheDialAndThePlaceholderUntilItChanges) {
    // The dial has 65 frames, 0 to 64, each covering 1/65 of the range: 5 semitones is 0.708 * 65
    // = 46.04, so frame 46.
    const struct {
        double semitones;
        int frame;
    } cases[] = {{0, 32}, {5, 46}, {-12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semitones);
        MemoryEditor m(ofSemitones(c.semitones));
        ASSERT_TRUE(m.attach().ok());
        EXPECT_EQ(m.shown(), goldenImage({c.frame, "Semitones"}));
        EXPECT_EQ(m.presents(), 1);
        EXPECT_EQ(m.surface()->input(), InputHover | InputKeyboard);
        EXPECT_EQ(m.screen.timerIntervals(), std::vector<std::chrono::nanoseconds>{30ms});

        // Ticks with nothing new present nothing.
        EXPECT_EQ(m.screen.fire(), 1);
        // The surface counts its presents, so an unchanged count after two ticks shows that idle
        // ticks do not redraw.
        m.screen.fire();
        EXPECT_EQ(m.presents(), 1);

        // A raised revision alone makes the readout show the value.
        ++m.pitch->revision;
        // The value is as before, so the dial frame stays and only the readout text differs from
        // the attach image.
        m.screen.fire();
        EXPECT_EQ(m.shown(), goldenImage({c.frame, tonewarp::readoutText(ofSemitones(c.semitones))}));
        m.pitch->hostSets(ofSemitones(-3.25));
        m.screen.fire();
        // The second tick finds the revision already shown. The three presents are the attach, the
        // placeholder giving way to the value, and the host's change.
        m.screen.fire();
        EXPECT_EQ(m.shown(), goldenImage({23, "-3 : -25"}));
        EXPECT_EQ(m.presents(), 3);
        EXPECT_TRUE(m.edits->calls.empty());
    }
}

TEST(PitchCocoa, ASecondAttachFailsAndLeavesTheFirstWorking) {
    MemoryEditor m;
    EXPECT_TRUE(m.editor.SupportsPlatform(kPlatformMemory));
    EXPECT_FALSE(m.editor.SupportsPlatform(kPlatformNSView));
    EXPECT_EQ(m.editor.InitialSize(), (EditorSize{129, 128}));
    // Both refusals come before anything is opened: a platform missing from the seams, then a null
    // parent handle on a supported one.
    EXPECT_TRUE(is(m.editor.Attach(kPlatformNSView, m.screen.handle()), tonewarp::ErrInvalidAttachment));
    EXPECT_EQ(m.editor.Attach(kPlatformMemory, 0).message(), "invalid Transpona Cocoa attachment");
    EXPECT_FALSE(m.editor.Attached());
    EXPECT_TRUE(m.screen.surfaces().empty());

    ASSERT_TRUE(m.attach().ok());
    // Held so that the later checks can tell that the first surface is still the one being drawn
    // to.
    const auto first = m.surface();
    EXPECT_EQ(m.attach().message(), "invalid Transpona Cocoa attachment");
    // The refused attach must add neither a surface nor a timer, or the editor would tick twice
    // per interval.
    EXPECT_EQ(m.screen.surfaces().size(), 1u);
    EXPECT_EQ(m.screen.timerIntervals().size(), 1u);

    m.pitch->hostSets(1);
    m.screen.fire();
    EXPECT_EQ(first->presents(), 2);
    EXPECT_EQ(m.shown(), goldenImage({64, "12 : 0"}));
    EXPECT_TRUE(m.press(65, 80));
    // 40 points down takes a tenth off the full value: 1 becomes 0.9, which is frame 58 (58.5 cut
    // down) and 9.6 semitones, shown as 10 less 40 cents.
    m.drag(65, 120);
    EXPECT_EQ(m.edits->kinds(), "BP");
    EXPECT_EQ(m.shown(), goldenImage({58, "10 : -40"}));
}

TEST(PitchCocoa, APanelThatCannotOpenLeavesTheEditorDetached) {
    auto pitch = std::make_shared<FakePitch>();
    auto seams = memorySeams(pitch, std::make_shared<RecordingEdits>(*pitch));
    // Listing the platform gets the attach past the editor's own platform check, so the error here
    // is the one from opening the native panel.
    seams.platforms = {{"HWND", TickSource::Panel}};
    pitchCocoa editor(seams);
    EXPECT_EQ(editor.Attach("HWND", 1).message(), "native: unsupported");
    EXPECT_FALSE(editor.Attached());
    // Remove must also be harmless on an editor that never attached.
    editor.Remove();
}

TEST(PitchCocoa, TheProductsEditorOpensOnNSViewAndX11) {
    auto pitch = std::make_shared<FakePitch>();
    // The platforms are left at their defaults here, unlike in memorySeams, because the default
    // list is what this test checks.
    tonewarp::pitchCocoaSeams seams;
    seams.source = pitch;
    seams.edits = std::make_shared<RecordingEdits>(*pitch);
    pitchCocoa editor(seams);
    EXPECT_TRUE(editor.SupportsPlatform("NSView"));
    EXPECT_TRUE(editor.SupportsPlatform("X11EmbedWindowID"));
    // Names match by exact case, and an empty name matches nothing.
    for (const char* other : {"HWND", "Memory", "nsview", "x11embedwindowid", ""})
        EXPECT_FALSE(editor.SupportsPlatform(other)) << other;
#ifndef __APPLE__
    // Without AppKit the real binding cannot load: the loader's words, the
    // same on every try, and the editor stays detached.
    const std::string message = editor.Attach("NSView", 1).message();
    // rfind with position 0 is a prefix test: the library path is fixed, while the loader's
    // wording after it may vary.
    EXPECT_EQ(message.rfind("/usr/lib/libobjc.A.dylib: ", 0), 0u) << message;
    EXPECT_FALSE(editor.Attached());
    EXPECT_EQ(editor.Attach("NSView", 1).message(), message);
#endif
}

TEST(PitchCocoa, TheSizeIsFixedAndAnAttachedResizeGoesToTheContainer) {
    MemoryEditor m;
    const EditorSize refused[] = {{130, 128}, {129, 127}, {0, 0}, {128, 129}};
    // Run detached, attached and removed. The one legal size succeeds each time, and each other
    // size fails with the same message.
    auto expectFixed = [&] {
        EXPECT_TRUE(m.editor.Resize({129, 128}).ok());
        for (EditorSize s : refused) {
            EXPECT_EQ(m.editor.Resize(s).message(), "Transpona editor has a fixed size in points")
                << s.Width << " x " << s.Height;
        }
    };
    expectFixed();
    EXPECT_TRUE(m.screen.resizes().empty());
    ASSERT_TRUE(m.attach().ok());
    expectFixed();
    // Only the legal size reaches the container, and only while attached. The four refused sizes
    // leave no trace.
    EXPECT_EQ(m.screen.resizes(), (std::vector<PixelSize>{{129, 128}}));
    m.editor.Remove();
    expectFixed();
    // Still the single request from the attached run: after Remove the legal size is accepted but
    // passed to nobody.
    EXPECT_EQ(m.screen.resizes().size(), 1u);
}

TEST(PitchCocoa, APressStartsADragOnlyInsideTheDialBox) {
    // The box is half open on both axes: 37 is inside, 93 is outside. Each edge is tried just
    // outside it, and both corners just within.
    const struct {
        double x, y;
        bool starts;
    } cases[] = {{36.9, 50, false}, {93, 50, false}, {50, 36.9, false}, {50, 93, false},
                 {37, 37, true},    {92.9, 92.9, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        MemoryEditor m;
        ASSERT_TRUE(m.attach().ok());
        // A press outside the dial is still consumed; it only starts no gesture and takes no
        // focus.
        EXPECT_TRUE(m.press(c.x, c.y));
        EXPECT_EQ(m.surface()->focused(), c.starts);  // focus comes with a press on the dial
        m.drag(c.x, c.y - 40);
        m.release(c.x, c.y - 40);
        EXPECT_EQ(m.edits->kinds(), c.starts ? "BPE" : "");
        // The attach presents once and the drag's single edit once more; the press and release
        // themselves redraw nothing.
        EXPECT_EQ(m.presents(), c.starts ? 2 : 1);
    }
}

TEST(PitchCocoa, TheOtherButtonIsIgnoredDuringADrag) {
    MemoryEditor m;
    ASSERT_TRUE(m.attach().ok());
    m.press(65, 80);
    m.drag(65, 40);
    // 40 points up add 0.1 to the starting 0.5.
    EXPECT_NEAR(m.edits->lastPerformed(), 0.6, 1e-12);
    // While the left button owns the drag, a right press, motion and release must neither edit the
    // value nor end the gesture.
    m.press(65, 40, ButtonRight);
    m.drag(85, 65, ButtonRight);
    m.release(85, 65, ButtonRight);
    EXPECT_EQ(m.edits->kinds(), "BP");
    m.drag(65, 0, ButtonLeft, ModShift);  // 40 points with Shift: a tenth
    // Shift scales only the motion made under it, so 0.01 is added to the 0.6 already reached and
    // the earlier 40 points keep their full weight.
    EXPECT_NEAR(m.edits->lastPerformed(), 0.61, 1e-12);
    m.release(65, 0);
    EXPECT_EQ(m.edits->kinds(), "BPPE");

    // A right-button drag turns the dial around its centre.
    m.press(65, 65, ButtonRight);
    m.drag(85, 65, ButtonRight);
    // The pointer is 20 points right of the centre. The result comes from the angle alone, not
    // from the 0.61 the value had before.
    EXPECT_NEAR(m.edits->lastPerformed(), 0.3264, 1e-4);
    m.drag(65, 45, ButtonRight);  // straight above: the value stays
    m.release(65, 45);            // the left button's release
    // One P for two motions: a motion that leaves the value alone sends no edit. The release of
    // the wrong button adds no E either.
    EXPECT_EQ(m.edits->kinds(), "BPPEBP");
    m.release(65, 45, ButtonRight);
    EXPECT_EQ(m.edits->kinds(), "BPPEBPE");
}

TEST(PitchCocoa, LosingFocusMidDragEndsTheGestureOnce) {
    // Focus can be lost by two routes, the host's call and the surface's own event, and each must
    // close the gesture in the same way.
    for (bool fromHost : {true, false}) {
        SCOPED_TRACE(fromHost ? "the host's onFocus" : "the surface's blur");
        MemoryEditor m;
        ASSERT_TRUE(m.attach().ok());
        m.editor.OnFocus(true);
        m.press(65, 80);
        m.drag(65, 60);
        m.drag(65, 40);
        if (fromHost) {
            m.editor.OnFocus(false);
        } else {
            EXPECT_TRUE(m.inject(EventBlur));
        }
        EXPECT_EQ(m.edits->kinds(), "BPPE");
        // Once cancelled, the drag is over although the button is still down: later motion sends
        // nothing, and the release must not send a second E.
        m.drag(65, 20);
        m.release(65, 20);
        EXPECT_EQ(m.edits->kinds(), "BPPE");
    }
}

TEST(PitchCocoa, EventsDuringAnEditNotificationAreIgnoredButACancel) {
    MemoryEditor m;
    ASSERT_TRUE(m.attach().ok());
    m.press(65, 80);
    int presentsInside = -1;
    // The hook runs inside PerformEdit, which is inside the handling of the drag, so these events
    // re-enter the editor as a host's nested event loop could make them do.
    m.edits->onPerform = [&] {
        m.release(65, 60);
        m.press(50, 50);
        m.drag(65, 0);
        presentsInside = m.presents();
    };
    m.drag(65, 60);
    EXPECT_EQ(presentsInside, 1);  // and without a redraw
    // The redraw comes after the notification returns: one present from the attach and one from
    // this drag, with nothing from the nested events.
    EXPECT_EQ(m.presents(), 2);
    EXPECT_EQ(m.edits->kinds(), "BP");

    // A cancel still ends the drag; its EndEdit waits for the PerformEdit.
    m.edits->onPerform = [&] { m.inject(EventBlur); };
    m.drag(65, 40);
    EXPECT_EQ(m.edits->kinds(), "BPPE");
    // A depth of 1 means no edit call was made inside another, so the E was held back until the P
    // had returned.
    EXPECT_EQ(m.edits->deepest, 1);
    m.edits->onPerform = nullptr;
    m.drag(65, 20);
    EXPECT_EQ(m.edits->kinds(), "BPPE");
}

TEST(PitchCocoa, KeysAndTheWheelAreDeclined) {
    MemoryEditor m;
    ASSERT_TRUE(m.attach().ok());
    Event key;
    key.Kind = EventKeyDown;
    key.RawKey = 53;
    // Declining lets the host use the key for its own shortcuts.
    EXPECT_FALSE(m.surface()->inject(key));
    EXPECT_FALSE(m.editor.OnKey({u'a', 0, 0}, true));
    EXPECT_FALSE(m.editor.OnWheel(2));
    Event wheel;
    wheel.Kind = EventWheel;
    wheel.X = wheel.Y = 65;
    wheel.WheelY = 3;
    // Whether the surface reports the wheel as consumed is left open; only the absence of edits
    // and redraws is checked.
    m.surface()->inject(wheel);
    EXPECT_TRUE(m.edits->calls.empty());
    EXPECT_EQ(m.presents(), 1);
}

TEST(PitchCocoa, RemoveClosesThePanelThenEndsTheGesture) {
    MemoryEditor m;
    ASSERT_TRUE(m.attach().ok());
    m.press(65, 80);
    m.drag(65, 60);
    // This reference keeps the surface alive after Remove, so its closed state can still be read.
    const auto first = m.surface();
    m.editor.Remove();
    EXPECT_FALSE(m.editor.Attached());
    EXPECT_TRUE(first->closed());
    EXPECT_TRUE(m.screen.timerIntervals().empty());
    EXPECT_EQ(m.edits->kinds(), "BPE");
    // A second Remove must not send another E.
    m.editor.Remove();
    EXPECT_EQ(m.edits->kinds(), "BPE");

    // Attached again: a new panel, the placeholder back in the readout.
    ASSERT_TRUE(m.attach().ok());
    EXPECT_NE(m.surface(), first);
    EXPECT_EQ(m.presents(), 1);
    // The dial keeps the value the drag left, 0.55, while the readout starts afresh: what has been
    // shown belongs to the attachment, not to the editor.
    EXPECT_EQ(m.shown(), goldenImage({tonewarp::dialFrame(m.pitch->value), "Semitones"}));
}

// The view's timers as a host run loop gives them. A stopped timer keeps
// its tick, so a test can deliver one late, as a host may.
struct HostTimers {
    struct timer {
        std::chrono::nanoseconds interval;
        std::function<void()> tick;
        bool stopped = false;
    };
    // Kept in start order and never erased, so index 0 stays the first attachment's timer after it
    // has been stopped.
    std::vector<std::shared_ptr<timer>> started;
    // When set, each request for a timer fails with this error.
    std::optional<tessel::Error> refusal;

    // The returned function holds a pointer to this object, so the object must outlive any editor
    // given the service.
    decltype(tessel::ui::native::HostLoop::startTimer) service() {
        return [this](std::chrono::nanoseconds interval, std::function<void()> tick) -> tessel::Result<StopTimer> {
            if (refusal) return *refusal;
            auto t = std::make_shared<timer>(timer{interval, std::move(tick)});
            started.push_back(t);
            // Stopping only sets the flag. The closure shares ownership of the timer, so it stays
            // valid however long the editor holds it.
            return StopTimer([t] { t->stopped = true; });
        };
    }
};

TEST(PitchCocoa, OnAHostTickPlatformTheViewsTimerTicks) {
    HostTimers host;
    MemoryScreen screen;
    auto pitch = std::make_shared<FakePitch>();
    auto seams = memorySeams(pitch, std::make_shared<RecordingEdits>(*pitch), TickSource::Host);
    // With TickSource::Host the editor asks this service for its tick instead of the panel.
    seams.loop.startTimer = host.service();
    pitchCocoa editor(seams);

    ASSERT_TRUE(editor.Attach(kPlatformMemory, screen.handle()).ok());
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0]->interval, 30ms);
    EXPECT_TRUE(screen.timerIntervals().empty());  // the panel runs no timer of its own
    const auto first = screen.last();
    pitch->hostSets(1);
    host.started[0]->tick();
    EXPECT_EQ(first->presents(), 2);
    editor.Remove();
    EXPECT_TRUE(host.started[0]->stopped);

    // A tick of the old attachment finds it gone, even with a new one open.
    ASSERT_TRUE(editor.Attach(kPlatformMemory, screen.handle()).ok());
    const auto second = screen.last();
    pitch->hostSets(0);
    // The value has changed, so a tick that reached the new attachment would draw; a count still
    // at 1 shows that the old tick does not.
    host.started[0]->tick();
    EXPECT_EQ(second->presents(), 1);
    ASSERT_EQ(host.started.size(), 2u);
    host.started[1]->tick();
    EXPECT_EQ(second->presents(), 2);
    editor.Remove();

    // A timer the view will not start fails the attach, leaving nothing open.
    host.refusal = tessel::Error("start timer: the view is not attached");
    EXPECT_EQ(editor.Attach(kPlatformMemory, screen.handle()).message(), "start timer: the view is not attached");
    EXPECT_FALSE(editor.Attached());
    // A failed timer start must also close any panel opened for the attach; otherwise a surface
    // would remain on an editor that calls itself detached.
    EXPECT_TRUE(screen.surfaces().empty());
    seams.loop.startTimer = nullptr;
    pitchCocoa untimed(seams);
    // With no timer service at all, the attach fails with an error rather than calling an empty
    // function, and again leaves no surface.
    EXPECT_EQ(untimed.Attach(kPlatformMemory, screen.handle()).message(), "start timer: not implemented");
    EXPECT_TRUE(screen.surfaces().empty());
}

}  // namespace
