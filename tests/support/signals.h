#pragma once

// Test signals and pitch measurement for rendered audio. Header-only, so
// tests that do not link the test host can use it too.

#include <cmath>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace testhost {

inline constexpr double kPi = 3.141592653589793;

// Interleaved sine of `frames` frames, the same on every channel.
inline std::vector<float> sine(double frequency, double sampleRate, std::size_t frames, int channels = 1,
                               double amplitude = 0.5) {
    const auto width = static_cast<std::size_t>(channels);
    std::vector<float> out(frames * width);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / sampleRate));
        for (std::size_t c = 0; c < width; ++c) out[i * width + c] = v;
    }
    return out;
}

inline double cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

namespace detail {

inline double hann(std::size_t i, std::size_t n) {
    return n < 2 ? 1.0 : 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
}

// |DTFT| at `frequency` of the Hann-windowed frames.
inline double windowedMagnitude(std::span<const float> samples, std::size_t frames, std::size_t stride,
                                double sampleRate, double frequency) {
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
    std::complex<double> w = 1.0;
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += hann(i, frames) * static_cast<double>(samples[i * stride]) * w;
        w *= step;
    }
    return std::abs(sum);
}

// In-place radix-2 transform; x.size() is a power of two.
inline void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        for (std::size_t k = 0; k < len / 2; ++k) {
            const std::complex<double> w = std::polar(1.0, -2.0 * kPi * static_cast<double>(k) / static_cast<double>(len));
            for (std::size_t i = 0; i < n; i += len) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

}  // namespace detail

// The strongest frequency in one channel of `samples` (interleaved with
// `stride` channels; the first is measured), 0 for silence. The largest
// bin of a Hann-windowed, zero-padded transform places the peak within a
// bin; the windowed DTFT, searched over that bin on either side (inside the
// main lobe, so it has one maximum there), places it to well under a
// hundredth of a cent on a clean tone, and noise or harmonics that throw
// zero crossings off barely move it.
inline double dominantFrequency(std::span<const float> samples, double sampleRate, std::size_t stride = 1) {
    const std::size_t frames = stride == 0 ? 0 : samples.size() / stride;
    if (frames < 4) return 0.0;
    std::size_t size = 1;
    while (size < 2 * frames) size <<= 1;
    std::vector<std::complex<double>> spectrum(size);
    for (std::size_t i = 0; i < frames; ++i) {
        spectrum[i] = detail::hann(i, frames) * static_cast<double>(samples[i * stride]);
    }
    detail::fft(spectrum);
    std::size_t best = 0;
    double bestMagnitude = 0.0;
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double m = std::abs(spectrum[k]);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = k;
        }
    }
    if (best == 0) return 0.0;
    const double bin = sampleRate / static_cast<double>(size);
    auto at = [&](double f) { return detail::windowedMagnitude(samples, frames, stride, sampleRate, f); };
    double lo = (static_cast<double>(best) - 1.0) * bin;
    double hi = (static_cast<double>(best) + 1.0) * bin;
    for (int i = 0; i < 40; ++i) {
        const double m1 = lo + (hi - lo) / 3.0;
        const double m2 = hi - (hi - lo) / 3.0;
        if (at(m1) < at(m2)) {
            lo = m1;
        } else {
            hi = m2;
        }
    }
    return (lo + hi) / 2.0;
}

}  // namespace testhost
