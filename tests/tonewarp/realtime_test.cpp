// The plug-in's process allocates nothing, with automation in every block.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <dlfcn.h>

#include "bundle_host.h"
#include "engine_variable.h"
#include "tests/support/alloc_counter.h"

namespace {

using namespace tonewarptest;
using testhost::AllocationCounter;

TEST(TonewarpRealtime, ProcessAllocatesNothingDuringAnAutomatedRender) {
    constexpr int32_t kBlock = 512;
    auto inst = Instance::open(48000, kBlock);
    ASSERT_TRUE(inst);
    auto& block = *inst->block;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    double phase = 0;
    auto fill = [&](int i) {
        block.nextBlock();
        block.setNumSamples(kBlock - (i % 7) * 3);
        for (int ch = 0; ch < 2; ++ch) {
            auto s = block.samples(testhost::Direction::Input, 0, ch);
            for (int32_t k = 0; k < kBlock; ++k) s[size_t(k)] = float(0.4 * std::sin(phase + 0.05 * k + ch));
        }
        phase += 0.05 * kBlock;
        // Pitch points at three offsets, and now and then a program change.
        block.inputChanges().add(0, 0, value(rng)).add(100, value(rng)).add(400, value(rng));
        if (i % 50 == 0) block.inputChanges().add(1, 200, 0.0);
    };
    // Warm-up: the first blocks run before counting starts.
    for (int i = 0; i < 4; ++i) {
        fill(i);
        ASSERT_EQ(TESTHOST_CALL(inst->processor.get(), process, &block.data()), vst3::kResultOk);
    }

    AllocationCounter counter;
    uint64_t allocations = 0;
    int failures = 0;
    double energy = 0;
    for (int i = 4; i < 2000; ++i) {
        fill(i);
        counter.start();
        const auto r = TESTHOST_CALL(inst->processor.get(), process, &block.data());
        counter.stop();
        allocations += counter.allocations();
        if (r != vst3::kResultOk) ++failures;
        for (float v : block.samples(testhost::Direction::Output, 0, 0)) energy += double(v) * v;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(energy, 0.0);  // the engine ran: the counted calls did real work
}

TEST(TonewarpRealtime, ReplacingAFailedStreamAllocatesNothing) {
    // Every stream of this stand-in refuses its 201st block and everything
    // after: the stream, then the spare that replaced it.
    ScopedEngineVariable failing(FAKE_FAILS);
    constexpr int32_t kBlock = 256;
    auto inst = Instance::open(48000, kBlock);
    ASSERT_TRUE(inst);
    void* fake = dlopen(FAKE_FAILS, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(fake, nullptr);
    auto counter = [fake](const char* name) { return reinterpret_cast<int32_t (*)()>(dlsym(fake, name))(); };
    const int32_t creates = counter("fake_creates");
    auto& block = *inst->block;
    AllocationCounter allocations;
    uint64_t total = 0;
    double heard = 0;
    for (int i = 0; i < 600; ++i) {
        block.nextBlock();
        block.setNumSamples(kBlock);
        for (int ch = 0; ch < 2; ++ch) {
            auto s = block.samples(testhost::Direction::Input, 0, ch);
            for (int32_t k = 0; k < kBlock; ++k) s[size_t(k)] = float(0.3 * std::sin(0.01 * (i * kBlock + k)));
        }
        allocations.start();
        ASSERT_EQ(TESTHOST_CALL(inst->processor.get(), process, &block.data()), vst3::kResultOk);
        allocations.stop();
        total += allocations.allocations();
        if (i >= 300 && i < 400)
            for (float v : block.samples(testhost::Direction::Output, 0, 0)) heard += double(v) * v;
    }
    EXPECT_EQ(total, 0u);
    EXPECT_GE(counter("fake_failures"), 2);  // the stream, then the spare
    EXPECT_EQ(counter("fake_creates"), creates);  // no stream was made in process
    EXPECT_GT(heard, 0.0);  // the spare took over
    // Deactivation makes the next spare, outside process.
    ASSERT_EQ(TESTHOST_CALL(inst->component.get(), setActive, 0), vst3::kResultOk);
    EXPECT_EQ(counter("fake_creates"), creates + 1);
    inst->active = false;
    dlclose(fake);
}

}  // namespace
