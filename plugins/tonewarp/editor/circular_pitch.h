#pragma once

namespace tonewarp {

// [any] The value a right-button drag asks for with the pointer at (x, y):
// its angle around the dial centre, counted clockwise from the dial's start
// at lower left, mapped so that 0°..129.6° give 0.5..1 and 140.4°..360°
// give 0..~0.847. Between the two the value stays current.
double circularPitch(double x, double y, double current);

}  // namespace tonewarp
