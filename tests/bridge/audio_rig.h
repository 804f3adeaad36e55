#pragma once

// A component core with its audio bridge around a test processor, driven
// with the test host's process records.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tessel/bridge/audio_bridge.h"
#include "tessel/bridge/component_core.h"
#include "tessel/bridge/programs.h"
#include "tessel/vst3/constants.h"
#include "tests/bridge/audio_test_processor.h"
#include "tests/support/process_block.h"

namespace audiotest {

template <class P = RecordingProcessor>
struct Rig {
    template <class... Args>
    explicit Rig(Args&&... args) : Rig(std::make_unique<P>(std::forward<Args>(args)...)) {}

    explicit Rig(std::unique_ptr<P> p) : proc(p.get()), core(std::move(p)), audio(core) {}

    Status setup(double rate = 48000, int32_t maxBlock = 8192) {
        vst3::ProcessSetup s{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
        return audio.SetupProcessing(&s);
    }

    // Set up and processing, ready for blocks.
    void start(double rate = 48000, int32_t maxBlock = 8192) {
        ASSERT_TRUE(setup(rate, maxBlock).ok());
        ASSERT_TRUE(audio.SetProcessing(true).ok());
    }

    // Factory programs as the component's construction makes them.
    void withPrograms() {
        auto made = bridge::newFactoryPrograms(*proc, proc->registry);
        ASSERT_TRUE(made.ok()) << made.error().message();
        core.programs = std::move(made).value();
    }

    Status process(testhost::ProcessBlock& block) { return audio.Process(&block.data()); }

    P* proc;
    bridge::ComponentCore core;
    bridge::AudioBridge audio;
};

}  // namespace audiotest
