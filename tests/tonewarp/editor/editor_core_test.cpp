#include "plugins/tonewarp/editor/editor_core.h"

#include <gtest/gtest.h>

#include "fake_seams.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/processor_pitch_source.h"

namespace {

using tonewarp::pitchEditorCore;
using tonewarp::pitchVisual;
using tonewarp::testing::FakePitch;
using tonewarp::testing::RecordingEdits;

double ofSemitones(double s) { return (s + 12) / 24; }
double semitonesOf(double v) { return 24 * v - 12; }

struct EditorCore : ::testing::Test {
    FakePitch pitch;
    RecordingEdits edits{pitch};
    pitchEditorCore core{pitch, edits};

    void attachAt(double semitones) {
        pitch.value = ofSemitones(semitones);
        pitch.revision = 17;
        core.resetPresentation();
    }
};

TEST_F(EditorCore, AttachShowsTheParameterOnTheDialAndThePlaceholderInTheReadout) {
    attachAt(5);
    const pitchVisual first = core.visual();
    EXPECT_EQ(first, (pitchVisual{tonewarp::dialFrame(ofSemitones(5)), "Semitones"}));
    EXPECT_EQ(first.frame, 46);
    EXPECT_EQ(core.visual(), first);  // nothing changed: the same image
    EXPECT_TRUE(edits.calls.empty());

    pitch.hostSets(ofSemitones(-3.25));
    EXPECT_EQ(core.visual(), (pitchVisual{23, "-3 : -25"}));

    // A raised revision alone also makes the readout show the value.
    attachAt(1);
    ++pitch.revision;
    EXPECT_EQ(core.visual(), (pitchVisual{35, "1 : 0"}));
}

// Reset and nudge right after attaching work from the parameter's value.
TEST_F(EditorCore, FirstGestureAfterAttachStartsFromTheParameter) {
    attachAt(5);
    core.startDrag(true, 50);  // Control-click
    EXPECT_EQ(edits.kinds(), "BP");
    EXPECT_EQ(edits.lastPerformed(), 0.5);
    core.cancelEdit();  // release
    EXPECT_EQ(edits.kinds(), "BPE");

    attachAt(5);
    edits.calls.clear();
    core.startDrag(false, 60);
    core.drag(false, false, 65, 56);
    ASSERT_EQ(edits.kinds(), "BP");
    EXPECT_NEAR(semitonesOf(edits.lastPerformed()), 5.24, 1e-9);
    EXPECT_EQ(core.visual().readout, "5 : 24");

    // At 0 semitones a Control-click has nothing to send.
    attachAt(0);
    edits.calls.clear();
    core.startDrag(true, 50);
    EXPECT_TRUE(edits.calls.empty());
}

TEST_F(EditorCore, VerticalDragStepsAreRelativeToTheValueOnDisplay) {
    attachAt(0);
    core.startDrag(false, 80);
    core.drag(false, false, 65, 40);  // 40 points up
    EXPECT_NEAR(edits.lastPerformed(), 0.6, 1e-12);
    core.drag(false, true, 65, 0);  // 40 more with Shift
    EXPECT_NEAR(edits.lastPerformed(), 0.61, 1e-12);
    core.drag(false, false, 65, 40);  // 40 down
    EXPECT_NEAR(edits.lastPerformed(), 0.51, 1e-12);

    // Overshooting the top is lost: the way down starts at once.
    core.drag(false, false, 65, -400);
    EXPECT_EQ(edits.lastPerformed(), 1.0);
    const size_t sent = edits.calls.size();
    core.drag(false, false, 65, -440);
    EXPECT_EQ(edits.calls.size(), sent);  // already at the top
    core.drag(false, false, 65, -400);
    EXPECT_NEAR(edits.lastPerformed(), 0.9, 1e-12);
    EXPECT_EQ(edits.kinds().substr(0, 2), "BP");
    EXPECT_EQ(edits.kinds().find('B', 1), std::string::npos);  // one gesture throughout
    for (const auto& call : edits.calls) EXPECT_EQ(call.id, tonewarp::kPitchParameterID);
}

TEST_F(EditorCore, CircularDragAsksForTheAngleValue) {
    attachAt(0);
    core.startDrag(false, 65);
    core.drag(true, false, 85, 65);  // right of the centre
    EXPECT_NEAR(edits.lastPerformed(), 0.3264, 1e-4);
    core.drag(true, false, 45, 65);  // left of it
    EXPECT_NEAR(edits.lastPerformed(), 0.6736, 1e-4);
    const size_t sent = edits.calls.size();
    core.drag(true, false, 65, 45);  // above: the dead band keeps the value
    EXPECT_EQ(edits.calls.size(), sent);
    EXPECT_NEAR(core.Value(), 0.6736, 1e-4);
}

TEST_F(EditorCore, LosingFocusMidDragEndsTheGestureOnce) {
    attachAt(0);
    core.startDrag(false, 80);
    core.drag(false, false, 65, 70);
    core.drag(false, false, 65, 60);
    core.cancelEdit();  // focus lost
    EXPECT_EQ(edits.kinds(), "BPPE");
    core.cancelEdit();  // the button's later release
    EXPECT_EQ(edits.kinds(), "BPPE");
    EXPECT_FALSE(core.Editing());
}

TEST_F(EditorCore, HostCancellingInsideBeginEditStillGetsItsEndEdit) {
    attachAt(0);
    edits.onBegin = [&] { core.cancelEdit(); };
    core.edit(0.7);
    EXPECT_EQ(edits.kinds(), "BE");
    EXPECT_EQ(edits.deepest, 1);  // the EndEdit came after BeginEdit returned
    EXPECT_FALSE(core.Editing());
    EXPECT_FALSE(core.Notifying());

    edits.onBegin = nullptr;
    core.edit(0.7);
    EXPECT_EQ(edits.kinds(), "BEBP");
}

TEST_F(EditorCore, HostReenteringDuringPerformOrEndIsHeldOff) {
    attachAt(0);
    // Cancelling inside PerformEdit: the EndEdit waits for it to return.
    edits.onPerform = [&] { core.cancelEdit(); };
    core.edit(0.7);
    EXPECT_EQ(edits.kinds(), "BPE");

    // An edit asked for inside a notification sends nothing.
    edits.calls.clear();
    edits.onPerform = [&] { core.edit(0.9); };
    edits.onEnd = [&] {
        core.edit(0.2);
        core.cancelEdit();
    };
    core.edit(0.75);
    core.cancelEdit();
    EXPECT_EQ(edits.kinds(), "BPE");
    EXPECT_EQ(edits.lastPerformed(), 0.75);
    EXPECT_EQ(edits.deepest, 1);
}

TEST_F(EditorCore, RefusedNotificationsLeaveTheDisplayAlone) {
    attachAt(0);
    edits.refuseBegin = true;
    core.edit(0.7);
    EXPECT_EQ(edits.kinds(), "B");
    EXPECT_FALSE(core.Editing());
    EXPECT_EQ(core.Value(), 0.5);
    edits.refuseBegin = false;
    core.edit(0.7);  // the next step tries again
    EXPECT_EQ(edits.kinds(), "BBP");

    edits.refusePerform = true;
    core.edit(0.8);
    EXPECT_EQ(edits.kinds(), "BBPP");
    EXPECT_EQ(core.Value(), 0.7);
    core.cancelEdit();
    EXPECT_EQ(edits.kinds(), "BBPPE");
}

TEST(TonewarpPitchSource, ReadsTheProcessorsParameterAndRevision) {
    tonewarp::processor p{tonewarp::StreamOpener{}};
    tonewarp::processorPitchSource source(p);
    EXPECT_DOUBLE_EQ(source.Normalized(), 13.0 / 24.0);
    EXPECT_EQ(source.Revision(), 0u);
    p.Pitch()->SetNormalized(0.25);
    p.ControllerParameterChanged(tonewarp::kPitchParameterID, 0.25);
    EXPECT_EQ(source.Normalized(), 0.25);
    EXPECT_EQ(source.Revision(), 1u);
}

}  // namespace
