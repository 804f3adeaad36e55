/*
 * Folds the pointer's angle into a cycle of 25 semitone steps, of which -12..12 are values and the
 * rest is a gap. A pointer level with the centre on its right is at 225°, so s = 20.83, t = -4.17
 * and the result is 0.326.
 */
#include "plugins/tonewarp/editor/circular_pitch.h"

#include <cmath>

#include "plugins/tonewarp/editor/editor_geometry.h"

namespace tonewarp {

double circularPitch(double x, double y, double current) {
    const double a = std::atan2(x - kDialCentreX, kDialCentreY - y) * 57.29577951308232;
    const double m = std::fmod(a - 225 + 720, 360);
    const double s = m * 25 / 270;
    const double k = std::ceil((s - 12) / 25);
    const double t = s - 25 * k;
    if (t < -12 || t > 12) return current;
    return (t + 12) / 24;
}

}  // namespace tonewarp
