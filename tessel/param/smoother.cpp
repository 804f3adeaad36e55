/*
 * Accepts finite targets at least a threshold away, storing the value before raising the flag that
 * announces it.
 */
#include "tessel/param/smoother.h"

#include <cmath>

namespace tessel::param {

void Smoother::SetTarget(double plain) {
    if (!std::isfinite(plain)) return;
    if (std::fabs(plain - Target()) < Threshold()) return;
    target_.store(bits(plain), std::memory_order_release);
    smoothing_.store(true, std::memory_order_release);
}

}  // namespace tessel::param
