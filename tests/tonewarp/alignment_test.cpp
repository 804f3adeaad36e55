// After latency compensation the output lines up with the input, up to the
// jitter of the engine's overlap-add: measured for speech-like material
// (envelope correlation) and clicks (peak position), at several shifts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bundle_host.h"
#include "signals.h"

namespace {

using namespace tonewarptest;

const double kShifts[] = {-12, -7, -1, 1, 5, 12};

Stereo mono(std::vector<float> x) { return Stereo{x, x}; }

TEST(TonewarpAlignment, SpeechLinesUpWithinTheOverlapAddOffset) {
    for (uint32_t rate : {44100u, 48000u}) {
        const size_t frames = 8 * size_t(rate);
        const Stereo in = mono(speechLike(rate, frames, 9));
        double lowest = 1e9, highest = -1e9;
        for (double s : kShifts) {
            auto inst = Instance::open(rate, 512);
            ASSERT_TRUE(inst);
            const Stereo out = inst->renderAt(in, s);
            ASSERT_EQ(out.size(), in.size());
            const long lag = envelopeLag(in.left, out.left, rate / 2, frames - rate / 2, long(rate) / 10, rate);
            const double ms = 1000.0 * double(lag) / rate;
            std::printf("%u Hz, %+g semitones: speech offset %+.2f ms\n", rate, s, ms);
            lowest = std::min(lowest, ms);
            highest = std::max(highest, ms);
            // The engine's own offset at this shift stays within a window of
            // +-34 ms around the compensated position.
            EXPECT_LE(std::fabs(ms), 34.0) << rate << " Hz, " << s << " semitones";
        }
        // The constant sits between the extremes: neither side is favoured
        // by more than a few ms.
        EXPECT_LE(std::fabs(highest + lowest), 8.0) << "offsets " << lowest << " .. " << highest << " ms";
    }
}

TEST(TonewarpAlignment, ClicksLandNearTheirInputPosition) {
    const uint32_t rate = 48000;
    const size_t frames = 6 * size_t(rate);
    std::vector<size_t> at;
    const Stereo in = mono(clicks(rate, frames, 5, at));
    double lowest = 1e9, highest = -1e9;
    for (double s : kShifts) {
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        const Stereo out = inst->renderAt(in, s);
        ASSERT_EQ(out.size(), in.size());
        double mn = 1e9, mx = -1e9, sum = 0;
        int found = 0;
        for (size_t k : at) {
            // The loudest sample within 80 ms; a stretch that drops the
            // click's piece leaves nothing to find.
            const size_t lo = k - rate / 12, hi = k + rate / 12;
            size_t best = lo;
            for (size_t i = lo; i < hi; ++i)
                if (std::fabs(out.left[i]) > std::fabs(out.left[best])) best = i;
            if (std::fabs(out.left[best]) < 0.05f) continue;
            const double ms = 1000.0 * (double(best) - double(k)) / rate;
            mn = std::min(mn, ms);
            mx = std::max(mx, ms);
            sum += ms;
            ++found;
        }
        std::printf("%+g semitones: %d of %zu clicks, offsets %+.2f .. %+.2f ms, mean %+.2f ms\n", s, found, at.size(), mn,
                    mx, sum / found);
        // Shifting down drops pieces of the input; at least half remain.
        EXPECT_GE(found * 2, int(at.size())) << s;
        lowest = std::min(lowest, mn);
        highest = std::max(highest, mx);
    }
    std::printf("clicks overall: %+.2f .. %+.2f ms\n", lowest, highest);
    EXPECT_LE(highest, 45.0);
    EXPECT_GE(lowest, -45.0);
}

}  // namespace
