/*
 * Checks the pure calculations behind the editor: the readout text and dial frame for a value, the
 * value for a pointer angle, and the dial's hit box. No panel is attached, so a failure here
 * points at the arithmetic rather than at events or drawing. The cases sit on the edges where
 * rounding, clamping or the dial's dead band decides the result.
 */
#include "plugins/tonewarp/editor/pitch_visual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "plugins/tonewarp/editor/circular_pitch.h"
#include "plugins/tonewarp/editor/editor_geometry.h"

namespace tonewarp {

// GoogleTest finds this by argument-dependent lookup, so it must be in the same namespace as
// pitchVisual.
void PrintTo(const pitchVisual& v, std::ostream* os) { *os << "frame " << v.frame << ", \"" << v.readout << '"'; }

}  // namespace tonewarp

namespace {

double ofSemitones(double s) { return (s + 12) / 24; }

TEST(TonewarpPitchVisual, ReadoutRoundsSemitonesAndCentsHalfToEven) {
    struct Case {
        double semitones;
        const char* text;
    };
    // Halves go to the even semitone and the cents make up the rest: 2.5 is 2 plus 50, 3.5 is 4
    // less 50. A value of -0.4 rounds to 0 and must not print as "-0".
    for (Case c : {Case{3.25, "3 : 25"}, Case{-2.4, "-2 : -40"}, Case{2.5, "2 : 50"}, Case{3.5, "4 : -50"},
                   Case{-0.4, "0 : -40"}, Case{-3.25, "-3 : -25"}, Case{12, "12 : 0"}, Case{-12, "-12 : 0"},
                   Case{0, "0 : 0"}})
        EXPECT_EQ(tonewarp::readoutText(ofSemitones(c.semitones)), c.text) << c.semitones;
}

TEST(TonewarpPitchVisual, FramesCoverTheRangeAndThePlaceholderWaits) {
    struct Case {
        double value;
        int frame;
        const char* readout;
    };
    // The frame is value * 65 cut down, at most 64. The middle of frame 63 is 63.5/65, or 11.45
    // semitones.
    for (Case c : {Case{0, 0, "-12 : 0"}, Case{0.5, 32, "0 : 0"}, Case{1, 64, "12 : 0"},
                   Case{63.5 / 65, 63, "11 : 45"}, Case{1.5 / 65, 1, "-11 : -45"}}) {
        EXPECT_EQ(tonewarp::visualOf(c.value, true), (tonewarp::pitchVisual{c.frame, c.readout})) << c.value;
        EXPECT_EQ(tonewarp::visualOf(c.value, false), (tonewarp::pitchVisual{c.frame, "Semitones"})) << c.value;
    }
    // Values the parameter never holds still map to a frame.
    EXPECT_EQ(tonewarp::visualOf(std::numeric_limits<double>::quiet_NaN(), true).frame, 0);
    EXPECT_EQ(tonewarp::visualOf(1.5, true), (tonewarp::pitchVisual{64, "12 : 0"}));
}

TEST(TonewarpPitchVisual, CircularDragFollowsTheAngleAroundTheCentre) {
    const double cx = tonewarp::kDialCentreX, cy = tonewarp::kDialCentreY;
    EXPECT_NEAR(tonewarp::circularPitch(cx + 20, cy, 0.1), 0.3264, 1e-4);  // right
    EXPECT_NEAR(tonewarp::circularPitch(cx - 20, cy, 0.1), 0.6736, 1e-4);  // left
    EXPECT_EQ(tonewarp::circularPitch(cx, cy - 20, 0.1), 0.1);              // above: in the dead band
    // The dial's start at lower left is 0 semitones; just past the dead band
    // the value starts again from 0.
    EXPECT_NEAR(tonewarp::circularPitch(cx - 20, cy + 20, 0.1), 0.5, 1e-9);
    // Degrees run clockwise from straight up, so 225 + 141 = 366 is 6 degrees right of the top.
    const double past = (225 + 141) * std::numbers::pi / 180;
    EXPECT_NEAR(tonewarp::circularPitch(cx + 20 * std::sin(past), cy - 20 * std::cos(past), 0.1), 0.0023, 1e-4);
}

TEST(TonewarpPitchVisual, HitBoxIsTheDialSquare) {
    EXPECT_FALSE(tonewarp::insideDial(36.9, 50));
    EXPECT_FALSE(tonewarp::insideDial(93, 50));
    EXPECT_FALSE(tonewarp::insideDial(50, 93));
    EXPECT_TRUE(tonewarp::insideDial(37, 37));
    EXPECT_TRUE(tonewarp::insideDial(92.99, 92.99));
}

}  // namespace
