// The delay the processor primes with must cover the real engine's lag
// under any automation, at every rate and block size: not one frame may be
// missing and none dropped. Built twice: the CI form runs a few seconds of
// each case; with TONEWARP_LONG_RUNS, ten minutes of each pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "plugins/tonewarp/engine_lag.h"
#include "plugins/tonewarp/engine_stream.h"
#include "plugins/tonewarp/processor.h"
#include "tessel/process/context.h"
#include "tests/support/automation.h"

namespace {

using namespace tonewarp;
using testhost::Automation;
using testhost::Pattern;

#ifdef TONEWARP_LONG_RUNS
constexpr double kPatternSeconds = 600;
constexpr double kBlockSizeSeconds = 60;
#else
constexpr double kPatternSeconds = 3;
constexpr double kBlockSizeSeconds = 0.6;
#endif

// Passes calls to the real engine and keeps the largest lag seen.
class LagProbe final : public StereoStream {
public:
    explicit LagProbe(std::unique_ptr<StereoStream> inner, int64_t& maxLag) : inner(std::move(inner)), maxLag(maxLag) {}
    void Close() override { inner->Close(); }
    bool SetPitch(float ratio) override { return inner->SetPitch(ratio); }
    ProcessResult ProcessPrefix(std::span<float> block) override {
        ProcessResult r = inner->ProcessPrefix(block);
        if (r.ok) {
            fed += int64_t(block.size() / 2);
            returned += r.frames;
            maxLag = std::max(maxLag, fed - returned);
        }
        return r;
    }

private:
    std::unique_ptr<StereoStream> inner;
    int64_t& maxLag;
    int64_t fed = 0;
    int64_t returned = 0;
};

struct Case {
    uint32_t rate;
    int32_t block;
    Pattern pattern;
    double seconds;
    // Pieces of random length up to the block, as a host's automation
    // splits blocks.
    bool randomPieces = false;
};

struct Outcome {
    uint64_t underruns = 0;
    uint64_t overflows = 0;
    uint64_t recoveries = 0;
    int64_t maxLag = 0;
    int32_t delay = 0;
    bool primedSilently = true;
    bool audible = false;
};

Outcome render(const Case& c) {
    Outcome out;
    processor p([&out](uint32_t rate, int32_t block) -> tessel::Result<std::unique_ptr<StereoStream>> {
        auto s = Open(ENGINE_PATH, rate, 2, uint32_t(block));
        if (!s.ok()) return s.error();
        return std::unique_ptr<StereoStream>(std::make_unique<LagProbe>(std::move(s).value(), out.maxLag));
    });
    if (!p.Initialize(c.rate, c.block).ok() || !p.SetActive(true).ok()) {
        ADD_FAILURE() << "set-up failed";
        return out;
    }
    out.delay = p.DelayFrames();

    std::vector<float> inL(size_t(c.block)), inR(size_t(c.block)), outL(size_t(c.block)), outR(size_t(c.block));
    tessel::process::Context ctx(c.block, 16);
    std::mt19937 rng(c.rate ^ uint32_t(c.block));
    std::uniform_int_distribution<int32_t> piece(1, c.block);
    Automation automation(c.pattern, c.seconds, c.rate + uint32_t(c.block));

    const auto total = std::max<int64_t>(int64_t(c.seconds * c.rate), int64_t(out.delay) + 6 * int64_t(c.block));
    const double w = 2 * 3.141592653589793 * 330.0 / c.rate;
    uint64_t pieces = 0;
    for (int64_t t = 0; t < total; ++pieces) {
        const int32_t n = c.randomPieces ? piece(rng) : c.block;
        ctx.Input = {std::span<float>(inL.data(), size_t(n)), std::span<float>(inR.data(), size_t(n))};
        ctx.Output = {std::span<float>(outL.data(), size_t(n)), std::span<float>(outR.data(), size_t(n))};
        p.Pitch()->SetPlain(automation.at(double(t) / c.rate, pieces));
        for (int32_t i = 0; i < n; ++i) {
            const double x = 0.5 * std::sin(w * double(t + i)) + 0.1 * std::sin(0.37 * w * double(t + i));
            inL[size_t(i)] = float(x);
            inR[size_t(i)] = float(-x);
        }
        p.ProcessAudio(ctx);
        for (int32_t i = 0; i < n; ++i) {
            const bool silent = outL[size_t(i)] == 0.0f && outR[size_t(i)] == 0.0f;
            if (t + i < out.delay && !silent) out.primedSilently = false;
            if (t + i >= out.delay && !silent) out.audible = true;
        }
        t += n;
    }
    out.underruns = p.Underruns();
    out.overflows = p.Overflows();
    out.recoveries = p.Recoveries();
    return out;
}

void expectCovered(const Case& c, const Outcome& o) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.block << " frames, " << patternName(c.pattern)
                                      << (c.randomPieces ? ", random pieces" : ""));
    EXPECT_EQ(o.underruns, 0u);
    EXPECT_EQ(o.overflows, 0u);
    EXPECT_EQ(o.recoveries, 0u);
    EXPECT_LE(o.maxLag, o.delay);
    EXPECT_TRUE(o.primedSilently);
    EXPECT_TRUE(o.audible);
}

constexpr uint32_t kRates[] = {8000, 44100, 48000, 96000, 192000};

class TonewarpEngineLag : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TonewarpEngineLag, DelayCoversEveryPattern) {
    const uint32_t rate = GetParam();
    int64_t tightest = 1 << 30;
    for (Pattern pattern : testhost::kPatterns) {
        for (bool pieces : {false, true}) {
            const Case c{rate, 512, pattern, kPatternSeconds, pieces};
            const Outcome o = render(c);
            expectCovered(c, o);
            tightest = std::min<int64_t>(tightest, o.delay - o.maxLag);
            std::printf("%6u Hz %-10s %s: largest lag %lld of %d frames\n", rate, patternName(pattern),
                        pieces ? "pieces" : "blocks", static_cast<long long>(o.maxLag), o.delay);
        }
    }
    // The bound is not loose: some pattern comes within 3 ms of it, beyond
    // the allowances for the transposer and rounding.
    EXPECT_LT(tightest, int64_t(rate) * 3 / 1000 + 100);
}

TEST_P(TonewarpEngineLag, DelayCoversJumpsAtEveryBlockSize) {
    const uint32_t rate = GetParam();
    for (int32_t block : {1, 2, 3, 7, 16, 64, 100, 333, 512, 1000, 2048, 4096, 8192, 16384}) {
        // Tiny blocks cost a call a frame: a shorter stretch suffices.
        const double seconds = block < 16 ? kBlockSizeSeconds / 2 : kBlockSizeSeconds * 4;
        for (Pattern pattern : {Pattern::SidesEveryBlock, Pattern::RandomEveryBlock}) {
            const Case c{rate, block, pattern, seconds};
            expectCovered(c, render(c));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, TonewarpEngineLag, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return std::to_string(info.param); });

#ifndef TONEWARP_LONG_RUNS
TEST(TonewarpEngineLagBound, FollowsTheStretcherTiming) {
    struct Row {
        uint32_t rate;
        int32_t bound;
        int32_t latency;
    } rows[] = {
        {8000, 1130, 1224}, {44100, 5805, 6395}, {48000, 6312, 6954}, {192000, 24971, 27585},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(engineLagBound(r.rate), r.bound) << r.rate;
        EXPECT_EQ(reportedLatency(r.rate), r.latency) << r.rate;
    }
    // The content lands as late at every shift as an octave down, where it
    // lands latest: behind a plain count of the output by about 13 ms.
    for (uint32_t rate : {8000u, 44100u, 48000u, 192000u}) {
        EXPECT_LT(engineContentLead(rate), -0.011 * rate) << rate;
        EXPECT_GT(engineContentLead(rate), -0.014 * rate) << rate;
    }
}
#endif

}  // namespace
