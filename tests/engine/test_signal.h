#pragma once

// Signal helpers shared by the engine tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace enginetest {

// A float buffer whose first element sits on a 16-byte boundary.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t floats) : raw_(new float[floats + 4]()) {
    auto address = reinterpret_cast<uintptr_t>(raw_.get());
    data_ = raw_.get() + ((16 - address % 16) % 16) / sizeof(float);
  }
  float* data() { return data_; }
  float& operator[](std::size_t i) { return data_[i]; }

 private:
  std::unique_ptr<float[]> raw_;
  float* data_;
};

// Interleaved sine of `frames` frames on every channel.
inline std::vector<float> sine(double frequency, double sampleRate, std::size_t frames, int channels,
                               double amplitude = 0.5) {
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  const double step = 2.0 * M_PI * frequency / sampleRate;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
    for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
  }
  return out;
}

// Dominant frequency of a clean periodic signal: upward zero crossings, each
// placed by linear interpolation, counted from the first to the last.
inline double zeroCrossingFrequency(const std::vector<float>& mono, double sampleRate) {
  double first = -1.0;
  double last = -1.0;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < mono.size(); ++i) {
    const double a = mono[i - 1];
    const double b = mono[i];
    if (a < 0.0 && b >= 0.0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

inline double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// Deterministic pseudo-random numbers independent of the standard library.
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Uniform in [lo, hi].
  uint32_t range(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1); }
  double unit() { return static_cast<double>(next()) / 2147483648.0; }
  float signal() { return static_cast<float>(unit() * 2.0 - 1.0); }

 private:
  uint64_t state_;
};

}  // namespace enginetest
