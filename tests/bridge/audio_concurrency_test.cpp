/*
 * Runs audio blocks on one thread while the test's own thread replaces the set-up 5000 times. The
 * process hook uses the context's storage on the audio thread and reports trouble through an
 * atomic flag. The rig must be started before the audio thread, and that thread joined before the
 * final counts are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/bridge/audio_rig.h"

namespace audiotest {
namespace {

using testhost::ProcessBlock;

TEST(AudioConcurrency, ReplacedContextStaysValidForARunningProcess) {
    Rig<> rig(StereoWithNoteOutput());
    std::atomic<bool> wrong{false};
    // Initialize (setup thread) and ProcessAudio (audio thread) run at the
    // same time here; the pieces themselves are not kept.
    rig.proc->setRecordPieces(false);
    rig.proc->setProcessHook([&wrong](process::Context& ctx, size_t) {
        const auto n = size_t(ctx.NumSamples());
        // Touch the context's own storage: a freed context shows up here.
        auto& work = ctx.WorkBuffer();
        // Set-ups alternate between 512 and 256 samples, so either context has room for a
        // 256-sample block.
        if (work.size() < n) wrong = true;
        std::fill(work.begin(), work.begin() + std::ptrdiff_t(std::min(n, work.size())), 1.0f);
        if (ctx.Output.size() != 2 || ctx.Output[0].size() != n) wrong = true;
        for (auto& ch : ctx.Output) std::fill(ch.begin(), ch.end(), 0.25f);
        ctx.Events().outputQueue.Add(Note(midi::EventType::NoteOn, 0, 0, 60, 100));
        if (ctx.ParameterChanges().size() != 2) wrong = true;
    });
    rig.start(48000, 256);
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};

    std::thread audio([&] {
        ProcessBlock block;
        int64_t i = 0;
        // Runs at least 200 blocks, even if the set-ups finish first.
        while (!done.load() || i < 200) {
            block.nextBlock();
            block.setNumSamples(256);
            block.inputChanges().add(kGain, 64, (i % 10) / 10.0);
            block.inputChanges().add(kMix, 200, 0.5);
            block.inputEvents().noteOn(0, 60, 0.5f, 100);
            if (!rig.process(block).ok()) wrong = true;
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
    EXPECT_FALSE(wrong.load());
    EXPECT_EQ(rig.proc->count(CallKind::Initialize), kSetups + 1);
    // Changes at 64 and 200 cut each block into three pieces.
    EXPECT_EQ(rig.proc->count(CallKind::ProcessAudio), blocks.load() * 3);
}

}  // namespace
}  // namespace audiotest
