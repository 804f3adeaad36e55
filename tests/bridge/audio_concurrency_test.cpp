#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/bridge/audio_rig.h"

namespace audiotest {
namespace {

using testhost::ProcessBlock;

// Only atomics besides the context: Initialize (setup thread) and
// ProcessAudio (audio thread) run at the same time here.
class SharedProcessor : public bridge::Processor {
public:
    std::shared_ptr<bus::Configuration> GetBuses() override { return buses; }
    int32_t GetLatencySamples() override { return 0; }
    std::shared_ptr<param::Registry> GetParameters() override { return registry; }
    int32_t GetTailSamples() override { return 0; }
    Status Initialize(double, int32_t) override {
        ++inits;
        return Status();
    }
    Status SetActive(bool) override { return Status(); }

    void ProcessAudio(process::Context& ctx) override {
        ++pieces;
        const auto n = size_t(ctx.NumSamples());
        // Touch the context's own storage: a freed context shows up here.
        auto& work = ctx.WorkBuffer();
        if (work.size() < n) wrong = true;
        std::fill(work.begin(), work.begin() + std::ptrdiff_t(std::min(n, work.size())), 1.0f);
        if (ctx.Output.size() != 2 || ctx.Output[0].size() != n) wrong = true;
        for (auto& ch : ctx.Output) std::fill(ch.begin(), ch.end(), 0.25f);
        ctx.Events().outputQueue.Add(Note(midi::EventType::NoteOn, 0, 0, 60, 100));
        if (ctx.ParameterChanges().size() != 2) wrong = true;
    }

    std::shared_ptr<bus::Configuration> buses = StereoWithNoteOutput();
    std::shared_ptr<param::Registry> registry = TwoParameters();
    std::atomic<int64_t> inits{0};
    std::atomic<int64_t> pieces{0};
    std::atomic<bool> wrong{false};
};

TEST(AudioConcurrency, ReplacedContextStaysValidForARunningProcess) {
    Rig<SharedProcessor> rig;
    rig.start(48000, 256);
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};

    std::thread audio([&] {
        ProcessBlock block;
        int64_t i = 0;
        while (!done.load() || i < 200) {
            block.nextBlock();
            block.setNumSamples(256);
            block.inputChanges().add(kGain, 64, (i % 10) / 10.0);
            block.inputChanges().add(kMix, 200, 0.5);
            block.inputEvents().noteOn(0, 60, 0.5f, 100);
            if (!rig.process(block).ok()) rig.proc->wrong = true;
            ++i;
        }
        blocks = i;
    });

    constexpr int kSetups = 5000;
    int failedSetups = 0;
    for (int i = 0; i < kSetups; ++i) {
        if (!rig.setup(i % 2 ? 44100 : 48000, i % 2 ? 256 : 512).ok()) ++failedSetups;
    }
    done = true;
    audio.join();

    EXPECT_EQ(failedSetups, 0);
    EXPECT_FALSE(rig.proc->wrong.load());
    EXPECT_EQ(rig.proc->inits.load(), kSetups + 1);
    EXPECT_EQ(rig.proc->pieces.load(), blocks.load() * 3);
}

}  // namespace
}  // namespace audiotest
