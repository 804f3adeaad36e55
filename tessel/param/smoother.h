#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace tessel::param {

// Receives the plain target of a parameter's writes. Target, current, rate,
// threshold and the pending flag are atomic words so any thread may write
// the target. Nothing in this system advances a ramp yet.
class Smoother {
public:
    explicit Smoother(int smoothingType = 0, double threshold = 0) : smoothingType_(smoothingType), threshold_(bits(threshold)) {}

    // Ignores non-finite values and moves below the threshold.
    void SetTarget(double plain);

    double Target() const { return value(target_); }
    double Current() const { return value(current_); }
    double Rate() const { return value(rate_); }
    double Threshold() const { return value(threshold_); }
    bool Smoothing() const { return smoothing_.load(std::memory_order_acquire); }
    int SmoothingType() const { return smoothingType_; }

private:
    static uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }
    static double value(const std::atomic<uint64_t>& w) { return std::bit_cast<double>(w.load(std::memory_order_acquire)); }

    int smoothingType_;
    std::atomic<uint64_t> target_{0};
    std::atomic<uint64_t> current_{0};
    std::atomic<uint64_t> rate_{0};
    std::atomic<uint64_t> threshold_;
    std::atomic<bool> smoothing_{false};
};

}  // namespace tessel::param
