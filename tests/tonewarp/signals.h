#pragma once

// Test material and measurements for rendered audio.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/signals.h"

namespace tonewarptest {

using testhost::kPi;

// Syllable-like bursts: harmonic tones under smooth envelopes of random
// length, with gaps.
inline std::vector<float> speechLike(uint32_t rate, size_t frames, uint32_t seed) {
    std::vector<float> out(frames, 0.0f);
    std::mt19937 rng(seed);
    size_t t = rate / 2;
    double phase = 0;
    while (t + rate / 2 < frames) {
        const size_t len = rate / 12 + rng() % (rate / 5);
        const double f0 = 110 + rng() % 120;
        for (size_t i = 0; i < len && t + i < frames; ++i) {
            double env = std::sin(kPi * double(i) / double(len));
            env *= env;
            phase += 2 * kPi * f0 / rate;
            double v = 0;
            for (int h = 1; h < 12; ++h) v += std::sin(h * phase) / h;
            out[t + i] = float(0.3 * env * v);
        }
        t += len + rate / 40 + rng() % (rate / 6);
    }
    return out;
}

// Short decaying bursts at irregular places; `at` receives their starts.
inline std::vector<float> clicks(uint32_t rate, size_t frames, uint32_t seed, std::vector<size_t>& at) {
    std::vector<float> out(frames, 0.0f);
    std::mt19937 rng(seed);
    const size_t len = rate / 1000;
    for (size_t k = rate / 2; k + rate / 2 < frames; k += rate / 5 + rng() % (rate / 10)) {
        at.push_back(k);
        for (size_t j = 0; j < len; ++j) out[k + j] = float((j % 2 ? 0.8 : -0.8) * (1 - double(j) / double(len)));
    }
    return out;
}

// Peak envelope with a 5 ms release.
inline std::vector<float> envelope(const std::vector<float>& x, uint32_t rate) {
    std::vector<float> e(x.size());
    const double k = std::exp(-1.0 / (0.005 * rate));
    double a = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        a = std::max<double>(std::fabs(x[i]), a * k);
        e[i] = float(a);
    }
    return e;
}

// The shift of `out` against `in` (positive: out is late), by envelope
// correlation over [from, to) within +-range frames: a coarse search on
// every 16th frame, refined frame by frame around its best.
inline long envelopeLag(const std::vector<float>& in, const std::vector<float>& out, size_t from, size_t to, long range,
                        uint32_t rate) {
    const auto ei = envelope(in, rate);
    const auto eo = envelope(out, rate);
    auto score = [&](long d, size_t stride) {
        double sum = 0;
        for (size_t i = from; i < to; i += stride) {
            const long j = long(i) + d;
            if (j >= 0 && size_t(j) < eo.size()) sum += double(ei[i]) * eo[size_t(j)];
        }
        return sum;
    };
    auto search = [&](long lo, long hi, long step, size_t stride) {
        long best = lo;
        double bestScore = -1;
        for (long d = lo; d <= hi; d += step) {
            const double sc = score(d, stride);
            if (sc > bestScore) {
                bestScore = sc;
                best = d;
            }
        }
        return best;
    };
    const long coarse = search(-range, range, 16, 16);
    return search(coarse - 16, coarse + 16, 1, 4);
}

}  // namespace tonewarptest
