// The delay the processor primes with must cover the real engine's lag at
// every rate, block size and ratio: not one frame may be missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "plugins/tonewarp/engine_lag.h"
#include "plugins/tonewarp/engine_stream.h"
#include "plugins/tonewarp/processor.h"
#include "tessel/process/context.h"

namespace {

using namespace tonewarp;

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

// Automation the bound covers by derivation (fixed ratio, any change above
// unison, one change downwards), and single sweeps across the whole range,
// which stay within it as measured. Jumps from unison or below to above it
// and repeated changes at or below unison are not covered (see
// engine_lag.cpp).
enum class Automation { None, UpwardJumps, UpwardRamp, OneJumpDown, RampDown, RampUp };

struct Case {
    uint32_t rate;
    int32_t block;
    double semitones;
    Automation automation;
    // Pieces of random length up to the block, as a host's automation
    // splits blocks.
    bool randomPieces = false;
};

struct Outcome {
    uint64_t underruns = 0;
    int64_t maxLag = 0;
    int32_t delay = 0;
    bool primedSilently = true;
    bool audible = false;
};

Outcome render(const Case& c, double seconds) {
    Outcome out;
    processor p([&out](uint32_t rate, int32_t block) -> tessel::Result<std::unique_ptr<StereoStream>> {
        auto s = Open(ENGINE_PATH, rate, 2, uint32_t(block));
        if (!s.ok()) return s.error();
        return std::unique_ptr<StereoStream>(std::make_unique<LagProbe>(std::move(s).value(), out.maxLag));
    });
    if (!p.Initialize(c.rate, c.block).ok()) {
        ADD_FAILURE() << "set-up failed";
        return out;
    }
    out.delay = p.DelayFrames();
    p.Pitch()->SetPlain(c.semitones);

    std::vector<float> inL(size_t(c.block)), inR(size_t(c.block)), outL(size_t(c.block)), outR(size_t(c.block));
    tessel::process::Context ctx(c.block, 16);
    std::mt19937 rng(c.rate ^ uint32_t(c.block));
    std::uniform_real_distribution<double> upward(0.01, 12.0);
    std::uniform_int_distribution<int32_t> piece(1, c.block);

    // Long enough for the stretcher to run many steps, and for several blocks.
    const int64_t total = std::max<int64_t>(int64_t(seconds * c.rate), int64_t(out.delay) + 6 * int64_t(c.block));
    const double w = 2 * 3.141592653589793 * 330.0 / c.rate;
    int64_t t = 0;
    while (t < total) {
        const int32_t n = c.randomPieces ? piece(rng) : c.block;
        ctx.Input = {std::span<float>(inL.data(), size_t(n)), std::span<float>(inR.data(), size_t(n))};
        ctx.Output = {std::span<float>(outL.data(), size_t(n)), std::span<float>(outR.data(), size_t(n))};
        if (c.automation == Automation::UpwardJumps && rng() % 3 == 0) p.Pitch()->SetPlain(upward(rng));
        const double along = double(t) / double(total);
        if (c.automation == Automation::UpwardRamp) p.Pitch()->SetPlain(0.01 + 11.99 * along);
        if (c.automation == Automation::OneJumpDown) p.Pitch()->SetPlain(along < 0.5 ? 12 : -12);
        if (c.automation == Automation::RampDown) p.Pitch()->SetPlain(12 - 24 * along);
        if (c.automation == Automation::RampUp) p.Pitch()->SetPlain(-12 + 24 * along);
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
    return out;
}

const char* name(Automation a) {
    switch (a) {
        case Automation::None: return "fixed";
        case Automation::UpwardJumps: return "upward jumps";
        case Automation::UpwardRamp: return "upward ramp";
        case Automation::OneJumpDown: return "one jump down";
        case Automation::RampDown: return "ramp down";
        case Automation::RampUp: return "ramp up";
    }
    return "?";
}

TEST(TonewarpEngineLag, DelayCoversTheEngineEverywhere) {
    struct Combo {
        uint32_t rate;
        int32_t block;
    } combos[] = {
        {8000, 1},      {8000, 16384},  {11025, 7},      {16000, 100},   {22050, 64},    {32000, 2048},
        {44100, 1},     {44100, 512},   {48000, 4096},   {48000, 333},   {88200, 1024},  {96000, 16384},
        {176400, 128},  {192000, 1},    {192000, 2048},  {192000, 16384},
    };
    const double fixedShifts[] = {-12, -7, -1, 0, 1, 5, 12};
    std::mt19937 pick(11);
    std::uniform_real_distribution<double> anyShift(-12, 12);
    int64_t tightest = 1 << 30;
    for (const Combo& combo : combos) {
        std::vector<Case> cases;
        for (double s : fixedShifts) cases.push_back({combo.rate, combo.block, s, Automation::None});
        cases.push_back({combo.rate, combo.block, anyShift(pick), Automation::None});
        cases.push_back({combo.rate, combo.block, anyShift(pick), Automation::None, true});
        cases.push_back({combo.rate, combo.block, 12, Automation::None, true});
        cases.push_back({combo.rate, combo.block, 3, Automation::UpwardJumps});
        cases.push_back({combo.rate, combo.block, 3, Automation::UpwardJumps, true});
        cases.push_back({combo.rate, combo.block, 0.01, Automation::UpwardRamp});
        cases.push_back({combo.rate, combo.block, 12, Automation::OneJumpDown});
        cases.push_back({combo.rate, combo.block, 12, Automation::RampDown});
        cases.push_back({combo.rate, combo.block, -12, Automation::RampUp, true});
        for (const Case& c : cases) {
            // Block size 1 costs a call a frame: a shorter stretch suffices.
            const Outcome o = render(c, c.block == 1 ? 0.5 : 1.0);
            SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.block << " frames, " << c.semitones << " st, "
                                              << name(c.automation) << (c.randomPieces ? ", random pieces" : ""));
            EXPECT_EQ(o.underruns, 0u);
            EXPECT_LE(o.maxLag, o.delay);
            EXPECT_TRUE(o.primedSilently);
            EXPECT_TRUE(o.audible);
            if (c.semitones == 12 && c.automation == Automation::None && !c.randomPieces) tightest = std::min(tightest, o.delay - o.maxLag);
        }
    }
    // The bound is not loose: at an octave up the engine comes within a
    // few frames of it at every rate and block size.
    std::printf("smallest margin at +12 semitones: %lld frames\n", static_cast<long long>(tightest));
    EXPECT_LT(tightest, 100);
}

TEST(TonewarpEngineLag, BoundFollowsTheStretcherTiming) {
    struct Row {
        uint32_t rate;
        int32_t overlap, sequence, seek, bound;
    } rows[] = {
        // overlap 8 ms in multiples of 8; sequence 125 ms and seek 25 ms at tempo 1/2.
        {8000, 64, 1000, 200, 64 + 1000 + 200 + 58},
        {44100, 352, 5512, 1102, 352 + 5512 + 1102 + 58},
        {48000, 384, 6000, 1200, 384 + 6000 + 1200 + 58},
        {192000, 1536, 24000, 4800, 1536 + 24000 + 4800 + 58},
    };
    for (const Row& r : rows) {
        const StretchTiming t = stretchTiming(r.rate, 0.5);
        EXPECT_EQ(t.overlapFrames, r.overlap) << r.rate;
        EXPECT_EQ(t.sequenceFrames, r.sequence) << r.rate;
        EXPECT_EQ(t.seekFrames, r.seek) << r.rate;
        EXPECT_EQ(t.inputNeeded, r.sequence + r.seek) << r.rate;
        EXPECT_EQ(engineLagBound(r.rate), r.bound) << r.rate;
    }
    // Tempo 1 and 2 need less input, so p = 2 stays the worst case.
    for (uint32_t rate : {8000u, 44100u, 192000u}) {
        EXPECT_LT(stretchTiming(rate, 1.0).inputNeeded, stretchTiming(rate, 0.5).inputNeeded);
        EXPECT_LT(stretchTiming(rate, 2.0).inputNeeded / 2, stretchTiming(rate, 0.5).inputNeeded);
    }
}

}  // namespace
