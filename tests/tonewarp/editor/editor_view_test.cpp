// The product's editor as a host meets it: the processor in a component
// built in-process (with a stand-in engine), its controller's views driven
// through their raw tables, on the in-memory macOS.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plugins/tonewarp/editor/background.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/dial_atlas.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/editor_image.h"
#include "plugins/tonewarp/processor.h"
#include "tessel/bridge/build_component.h"
#include "tessel/vst3/constants.h"
#include "tests/support/mac/desktop_test.h"
#include "tests/support/test_host.h"
#include "tests/tonewarp/fake_stream.h"

namespace tonewarp {
namespace {

using namespace std::chrono_literals;
using namespace tessel::vst3;
using namespace testhost::mac;
using testhost::HandlerCall;
using testhost::HandlerMethod;

// Maps -12 to +12 semitones linearly onto 0 to 1: -3.25 gives 8.75 / 24, about 0.365, and 0 gives
// 0.5.
double ofSemitones(double s) { return (s + 12) / 24; }

// What an image of the product's editor shows, whatever background its
// random seed gave it: the dial frame whose opaque atlas pixels it carries,
// and in each caption box the pixels wholly in the caption colour (no
// background pixel comes near that colour).
struct Shown {
    // Stays -1 when no frame matches or the image has the wrong size, so such a result equals
    // nothing that expected() returns for a real frame.
    int frame = -1;
    std::vector<bool> label, readout;
    bool operator==(const Shown&) const = default;
};

// Gives one flag per caption box pixel, row by row from top. The colour match is exact, so
// antialiased edge pixels, which mix in some background, count as no ink and two images with
// different backgrounds can still compare equal.
std::vector<bool> inkOf(const std::vector<uint8_t>& image, int top) {
    std::vector<bool> ink;
    for (int y = top; y < top + kCaptionHeight; ++y) {
        for (int x = kCaptionLeft; x < kCaptionLeft + kCaptionWidth; ++x) {
            // Four bytes per pixel, rows packed without padding: at a width of 129, pixel (2, 1)
            // starts at byte (129 + 2) * 4 = 524.
            const uint8_t* p = &image[(size_t(y) * size_t(pitchCocoaSize.Width) + size_t(x)) * 4];
            ink.push_back(p[0] == kCaptionColour[0] && p[1] == kCaptionColour[1] && p[2] == kCaptionColour[2]);
        }
    }
    return ink;
}

// The atlas holds its frames side by side, so frame f starts at column f * kDialSize. One
// differing opaque pixel rules the frame out.
bool carriesFrame(const std::vector<uint8_t>& image, int frame) {
    const RgbaImage& atlas = dialAtlas();
    for (int y = 0; y < kDialSize; ++y) {
        for (int x = 0; x < kDialSize; ++x) {
            const uint8_t* s = &atlas.pixels[(size_t(y) * size_t(atlas.width) + size_t(frame * kDialSize + x)) * 4];
            // Pixels that are not fully opaque blend with the background, which differs from
            // editor to editor, so they can't be compared.
            if (s[3] != 255) continue;
            const uint8_t* d =
                &image[(size_t(kDialTop + y) * size_t(pitchCocoaSize.Width) + size_t(kDialLeft + x)) * 4];
            if (d[0] != s[0] || d[1] != s[1] || d[2] != s[2]) return false;
        }
    }
    return true;
}

// Tries the frames from 0 upwards and keeps the first match. The size check comes first because
// inkOf() and carriesFrame() index the image without checking its bounds.
Shown shownBy(const std::vector<uint8_t>& image) {
    Shown s;
    if (image.size() != kEditorImageBytes) return s;
    for (int f = 0; f < kDialFrames && s.frame < 0; ++f)
        if (carriesFrame(image, f)) s.frame = f;
    s.label = inkOf(image, kLabelTop);
    s.readout = inkOf(image, kReadoutTop);
    return s;
}

// What the editor should show: the same rendering on any background.
Shown expected(int frame, std::string_view readout) {
    // Seed 1 is an arbitrary choice: the ink flags do not depend on the background. The frame
    // number is passed through as given, not searched for in the rendering.
    std::vector<uint8_t> pixels(kEditorImageBytes);
    pitchCocoaCaptions captions;
    renderEditorImage(pixels, makeBackground(1), {frame, std::string(readout)}, captions, pitchCaptionFont());
    return {frame, inkOf(pixels, kLabelTop), inkOf(pixels, kReadoutTop)};
}

// Owns one component with its controller and audio interfaces, all queried from the same object,
// and at most one open view. Tests call open() first, then send mouse events to the surface or
// advance the desktop's clock, and compare shown() and gestures() with what they expect.
class TonewarpEditorView : public DesktopTest {
protected:
    TonewarpEditorView() {
        testhost::Ref<FUnknown> object(
            tessel::bridge::buildComponentObject(std::make_unique<processor>(testing::FakeOpener(streams))));
        component = testhost::queryRef<IComponent>(object.get(), kIComponentIID);
        controller = testhost::queryRef<IEditController>(object.get(), kIEditControllerIID);
        audio = testhost::queryRef<IAudioProcessor>(object.get(), kIAudioProcessorIID);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_EQ(TESTHOST_CALL(component.get(), initialize, host.unknown()), kResultOk);
        EXPECT_EQ(TESTHOST_CALL(controller.get(), setComponentHandler, handler.handler()), kResultOk);
    }
    // The view goes before the component is terminated, and the desktop is taken down last. A test
    // that has already dropped its view leaves nothing for the reset to do.
    void TearDown() override {
        view.reset();
        TESTHOST_CALL(component.get(), terminate);
        DesktopTest::TearDown();
    }

    // A view attached in the desktop's window, as a host opens the editor.
    void open() {
        // A failed ASSERT in here leaves open() but does not stop the test that called it.
        view = testhost::Ref<IPlugView>(TESTHOST_CALL(controller.get(), createView, "editor"));
        ASSERT_TRUE(view);
        ASSERT_EQ(TESTHOST_CALL(view.get(), attached, parent, "NSView"), kResultOk);
        ASSERT_EQ(desktop.subviews(parent).size(), 1u);
        // The parent holds one container and the container one surface. The container carries the
        // editor's frame; the surface receives the mouse events and is what gets drawn.
        container = desktop.subviews(parent)[0];
        ASSERT_EQ(desktop.subviews(container).size(), 1u);
        surface = desktop.subviews(container)[0];
    }
    // The editor's point (x, y) in window coordinates (the window is 300
    // points high; the panel sits at its top-left corner).
    static m::Point at(double x, double y) { return {x, 300 - y}; }
    // Takes editor coordinates, with y growing downwards. at() flips them, so y = 65 is sent as
    // 235 in the window.
    void mouse(const char* selector, EventType type, double x, double y, unsigned long flags = 0) {
        desktop.send(surface, selector, desktop.mouse(type, at(x, y), 0, 1, flags));
    }
    // Reads the last image drawn, without causing a draw. With no drawing yet, the empty result
    // differs from every expected() value.
    Shown shown() {
        std::optional<Drawing> d = desktop.lastDrawing(surface);
        return d ? shownBy(d->image) : Shown{};
    }
    double parameter() { return TESTHOST_CALL(controller.get(), getParamNormalized, kPitchParameterID); }
    // Lists the handler calls since the fixture was built, in order. Nothing clears them between
    // steps, so expected lists grow through a test.
    std::vector<HandlerMethod> gestures() {
        std::vector<HandlerMethod> out;
        for (const HandlerCall& c : handler.calls()) out.push_back(c.method);
        return out;
    }

    // Members are destroyed in reverse order, so the stream log, host and handler declared here
    // outlive the interface references below them.
    testing::StreamLog streams;
    testhost::HostApplication host;
    testhost::ComponentHandler handler;
    testhost::Ref<IComponent> component;
    testhost::Ref<IEditController> controller;
    testhost::Ref<IAudioProcessor> audio;
    testhost::Ref<IPlugView> view;
    m::Id container = nullptr;
    m::Id surface = nullptr;
};

constexpr HandlerMethod kBegin = HandlerMethod::BeginEdit;
constexpr HandlerMethod kPerform = HandlerMethod::PerformEdit;
constexpr HandlerMethod kEnd = HandlerMethod::EndEdit;

TEST_F(TonewarpEditorView, TheControllerGivesAFixedSizeEditorForNSView) {
    view = testhost::Ref<IPlugView>(TESTHOST_CALL(controller.get(), createView, "editor"));
    ASSERT_TRUE(view);
    EXPECT_EQ(TESTHOST_CALL(view.get(), isPlatformTypeSupported, "NSView"), kResultTrue);
    EXPECT_EQ(TESTHOST_CALL(view.get(), isPlatformTypeSupported, "HWND"), kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(view.get(), attached, parent, "HWND"), kResultFalse);
    ViewRect r{};
    ASSERT_EQ(TESTHOST_CALL(view.get(), getSize, &r), kResultOk);
    EXPECT_EQ(std::vector<int32>({r.left, r.top, r.right, r.bottom}), std::vector<int32>({0, 0, 129, 128}));
    EXPECT_EQ(TESTHOST_CALL(view.get(), canResize), kResultFalse);
    void* scale = nullptr;
    EXPECT_EQ(TESTHOST_CALL(view.get(), queryInterface, testhost::IidArg(kIPlugViewContentScaleSupportIID), &scale),
              kNoInterface);
    // This first view was never attached successfully; open() creates a fresh one.
    view.reset();

    open();
    // The window is 300 points high and the editor 128, and y counts from the bottom: 300 - 128 =
    // 172.
    EXPECT_EQ(desktop.frameOf(container).origin.y, 172);  // top-left in an unflipped parent
    // One timer, every 0.03 seconds. This is the tick that other tests trigger by advancing the
    // clock 30 ms.
    EXPECT_EQ(desktop.timerIntervals(), std::vector<double>{0.03});
    ViewRect bigger{0, 0, 130, 128}, same{0, 0, 129, 128};
    // Even one extra point of width is refused, and the container keeps its 129 points; a size
    // equal to the current one is accepted.
    EXPECT_EQ(TESTHOST_CALL(view.get(), onSize, &bigger), kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(view.get(), onSize, &same), kResultOk);
    EXPECT_EQ(desktop.frameOf(container).size.width, 129);
    // A key reaches the host, not the editor.
    EXPECT_EQ(TESTHOST_CALL(view.get(), onKeyDown, u'a', 0, 0), kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(view.get(), onWheel, 1.0f), kResultFalse);
    // Detaching must empty the window and stop the timer at once, while the test still holds its
    // reference to the view.
    EXPECT_EQ(TESTHOST_CALL(view.get(), removed), kResultOk);
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_EQ(desktop.runningTimers(), 0u);
}

TEST_F(TonewarpEditorView, ControlClickRightAfterAttachGoesToZeroSemitones) {
    // Set before the view exists, so the first image has to take its value from the parameter and
    // not from a later change.
    ASSERT_EQ(TESTHOST_CALL(controller.get(), setParamNormalized, kPitchParameterID, ofSemitones(5)), kResultOk);
    open();
    EXPECT_EQ(shown(), expected(46, "Semitones"));  // the parameter's value, the readout not yet

    mouse("mouseDown:", LeftMouseDown, 65, 65, kControlFlag);
    EXPECT_EQ(desktop.firstResponder(window), surface);
    EXPECT_EQ(gestures(), (std::vector<HandlerMethod>{kBegin, kPerform}));
    // Call 0 is the BeginEdit, so call 1 is the PerformEdit; 0.5 is 0 semitones.
    EXPECT_EQ(handler.calls()[1].value, 0.5);
    EXPECT_EQ(parameter(), 0.5);
    mouse("mouseUp:", LeftMouseUp, 65, 65, kControlFlag);
    EXPECT_EQ(gestures(), (std::vector<HandlerMethod>{kBegin, kPerform, kEnd}));
    // The clock has not been advanced since the click, so the new image came from the mouse
    // handling and not from a tick.
    EXPECT_EQ(shown(), expected(32, "0 : 0"));

    // At 0 semitones there is nothing to reset.
    mouse("mouseDown:", LeftMouseDown, 65, 65, kControlFlag);
    mouse("mouseUp:", LeftMouseUp, 65, 65, kControlFlag);
    // Still the three calls of the first click: the second one opens no gesture, not even an empty
    // BeginEdit and EndEdit pair.
    EXPECT_EQ(handler.size(), 3u);
}

TEST_F(TonewarpEditorView, AutomationShowsOnTheNextTick) {
    open();
    // Setup, activation and the processing switch come in the order VST 3 prescribes before
    // process() may be called.
    ProcessSetup setup{kRealtime, kSample32, 512, 48000};
    ASSERT_EQ(TESTHOST_CALL(audio.get(), setupProcessing, &setup), kResultOk);
    ASSERT_EQ(TESTHOST_CALL(component.get(), setActive, 1), kResultOk);
    ASSERT_EQ(TESTHOST_CALL(audio.get(), setProcessing, 1), kResultOk);
    testhost::ProcessBlock block({2}, {2}, 512);
    block.setNumSamples(512);
    // The change lies at sample 100 of the 512-sample block and carries 8.75 / 24.
    block.inputChanges().add(kPitchParameterID, 100, ofSemitones(-3.25));
    ASSERT_EQ(TESTHOST_CALL(audio.get(), process, &block.data()), kResultOk);
    // Frame 35 is the initial +1 semitone, 13 / 24. Processing audio does not draw.
    EXPECT_EQ(shown(), expected(35, "Semitones"));  // until the tick

    // Counted from here, a tick that finds a change adds one display and idle ticks add none.
    const int displays = desktop.displays(surface);
    desktop.advance(30ms);
    EXPECT_EQ(shown(), expected(23, "-3 : -25"));
    EXPECT_EQ(desktop.displays(surface), displays + 1);
    desktop.advance(60ms);  // two ticks with nothing new
    EXPECT_EQ(desktop.displays(surface), displays + 1);

    // The host's own change, through the controller, shows the same way.
    ASSERT_EQ(TESTHOST_CALL(controller.get(), setParamNormalized, kPitchParameterID, 1.0), kResultOk);
    // No edit may be reported back for either change: both came from the host, and the handler's
    // list must still be empty afterwards.
    desktop.advance(30ms);
    EXPECT_EQ(shown(), expected(64, "12 : 0"));
    EXPECT_TRUE(handler.calls().empty());
    TESTHOST_CALL(audio.get(), setProcessing, 0);
    TESTHOST_CALL(component.get(), setActive, 0);
}

TEST_F(TonewarpEditorView, ARefusedFrameIsDrawnAgainOnTheNextTick) {
    open();
    ASSERT_EQ(TESTHOST_CALL(controller.get(), setParamNormalized, kPitchParameterID, 0.0), kResultOk);
    // Makes one image creation fail. The first tick leaves the old picture up, and the second must
    // draw the new value although the parameter has not changed again, so a failed frame must not
    // be remembered as shown.
    desktop.failNext(Fail::CreateImage);
    desktop.advance(30ms);
    EXPECT_EQ(shown(), expected(35, "Semitones"));
    desktop.advance(30ms);
    EXPECT_EQ(shown(), expected(0, "-12 : 0"));
}

TEST_F(TonewarpEditorView, AHostThatCancelsInsideBeginEditStillGetsItsEndEdit) {
    open();
    // Runs inside the handler call, so the focus is lost before BeginEdit has returned to the
    // editor.
    handler.setHook([&](const HandlerCall& c) {
        if (c.method == kBegin) TESTHOST_CALL(view.get(), onFocus, 0);  // the host takes the focus away
    });
    mouse("mouseDown:", LeftMouseDown, 65, 80);
    mouse("mouseDragged:", LeftMouseDragged, 65, 60);
    // No PerformEdit in between: the gesture was cancelled before its value could be sent.
    EXPECT_EQ(gestures(), (std::vector<HandlerMethod>{kBegin, kEnd}));
    // The button is still down, but further movement must not open a second gesture, nor the
    // release send a second EndEdit. The parameter therefore keeps its starting 13 / 24.
    mouse("mouseDragged:", LeftMouseDragged, 65, 40);
    mouse("mouseUp:", LeftMouseUp, 65, 40);
    EXPECT_EQ(gestures(), (std::vector<HandlerMethod>{kBegin, kEnd}));
    EXPECT_EQ(parameter(), 13.0 / 24);
}

TEST_F(TonewarpEditorView, AHostThatReleasesTheViewInsidePerformEditGetsItsEndEdit) {
    open();
    // The reference is dropped while the editor is still inside its own mouse handling, so the
    // editor has to survive until that call unwinds and still close the gesture.
    handler.setHook([&](const HandlerCall& c) {
        if (c.method == kPerform) view.reset();  // the host's last reference
    });
    mouse("mouseDown:", LeftMouseDown, 65, 80);
    mouse("mouseDragged:", LeftMouseDragged, 65, 40);
    // No mouse-up is sent here; the EndEdit comes from the release of the view.
    EXPECT_EQ(gestures(), (std::vector<HandlerMethod>{kBegin, kPerform, kEnd}));
    EXPECT_FALSE(view);
    EXPECT_TRUE(desktop.subviews(parent).empty());
    EXPECT_EQ(desktop.runningTimers(), 0u);
    // The value sent before the release stays. Forty points up add 0.1, as 400 points cover the
    // whole range: 0.5417 becomes 0.6417.
    EXPECT_NEAR(parameter(), 13.0 / 24 + 0.1, 1e-12);
}

}  // namespace
}  // namespace tonewarp
