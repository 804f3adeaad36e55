#include "plugins/tonewarp/editor/pitch_visual.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plugins/tonewarp/editor/editor_geometry.h"

namespace tonewarp {

namespace {

// NaN counts as 0, so the conversions below stay defined.
double clamped(double value) { return value >= 0 ? std::min(value, 1.0) : 0.0; }

}  // namespace

int dialFrame(double value) { return std::min(kDialFrames - 1, static_cast<int>(kDialFrames * clamped(value))); }

std::string readoutText(double value) {
    const double t = static_cast<float>(24 * clamped(value) - 12);
    const double semitones = std::nearbyint(t);  // ties to even in the default mode
    const double cents = std::nearbyint((t - semitones) * 100);
    return fmt::format("{} : {}", static_cast<int>(semitones), static_cast<int>(cents));
}

pitchVisual visualOf(double value, bool readoutReady) {
    return {dialFrame(value), readoutReady ? readoutText(value) : std::string(kReadoutPlaceholder)};
}

}  // namespace tonewarp
