// After latency compensation the output lines up with the input at every
// shift, up to the jitter of the engine's overlap-add: measured for
// speech-like material (envelope correlation) and clicks (peak position).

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

// Milliseconds by which the output's speech is late, after `preroll`
// seconds of silence in front of the phrase.
double speechOffset(uint32_t rate, double semitones, uint32_t seed, double preroll = 0) {
    const size_t frames = 8 * size_t(rate);
    const auto lead = size_t(preroll * rate);
    std::vector<float> x(lead, 0.0f);
    const std::vector<float> phrase = speechLike(rate, frames, seed);
    x.insert(x.end(), phrase.begin(), phrase.end());
    auto inst = Instance::open(rate, 512);
    if (!inst) return 1e9;
    const Stereo out = inst->renderAt(mono(x), semitones);
    const std::vector<float> heard(out.left.begin() + std::ptrdiff_t(lead), out.left.end());
    const long lag = envelopeLag(phrase, heard, rate / 2, frames - rate / 2, long(rate) / 10, rate);
    return 1000.0 * double(lag) / rate;
}

TEST(TonewarpAlignment, SpeechLandsWithinThreeMillisecondsAtEveryShift) {
    constexpr uint32_t kPhrases[] = {9, 21, 33, 45, 57, 69, 81, 93};
    for (uint32_t rate : {44100u, 48000u}) {
        for (double s : kShifts) {
            double sum = 0, lowest = 1e9, highest = -1e9;
            for (uint32_t seed : kPhrases) {
                const double ms = speechOffset(rate, s, seed);
                sum += ms;
                lowest = std::min(lowest, ms);
                highest = std::max(highest, ms);
            }
            const double mean = sum / std::size(kPhrases);
            std::printf("%u Hz, %+3g semitones: speech offset %+.2f ms (phrases %+.2f .. %+.2f)\n", rate, s, mean,
                        lowest, highest);
            EXPECT_LE(std::fabs(mean), 3.0) << rate << " Hz, " << s << " semitones";
            // One phrase on its own strays further only near unison, where
            // the stretcher's best match drifts slowly through its window.
            EXPECT_LE(std::max(-lowest, highest), 7.0) << rate << " Hz, " << s << " semitones";
        }
    }
}

TEST(TonewarpAlignment, LeadingSilenceMovesNothing) {
    // A DAW feeds pre-roll silence before the material; the same phrase
    // lands in the same place however long that was, up to where the
    // stretcher's steps happen to fall in it.
    for (double s : kShifts) {
        double lowest = 1e9, highest = -1e9;
        for (double preroll : {0.0, 0.5, 1.0, 2.0}) {
            const double ms = speechOffset(48000, s, 9, preroll);
            std::printf("%+3g semitones after %.1f s of silence: %+.2f ms\n", s, preroll, ms);
            lowest = std::min(lowest, ms);
            highest = std::max(highest, ms);
        }
        EXPECT_LE(highest - lowest, 5.0) << s << " semitones";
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
    // What is left is the overlap-add's own jitter: where in its sequence
    // the stretcher happens to copy each click from.
    std::printf("clicks overall: %+.2f .. %+.2f ms\n", lowest, highest);
    EXPECT_LE(highest, 30.0);
    EXPECT_GE(lowest, -30.0);
}

}  // namespace
