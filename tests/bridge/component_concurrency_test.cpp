#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/editor_parameters.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/memory_stream.h"
#include "tests/support/process_block.h"

namespace componenttest {
namespace {

// process runs on its own thread while the controller thread changes
// parameters, saves the state and swaps the host's handler, and an editor
// thread sends gestures through whichever handler is current. Run under
// ThreadSanitizer in CI: every shared word must be an atomic or behind the
// handler lock.
TEST(ComponentConcurrency, ProcessWhileTheControllerWorks) {
    auto rec = std::make_shared<Recording>();
    Instance in(make<PlainProcessor>(rec));
    ASSERT_TRUE(in);
    ASSERT_EQ(in.component->vtbl->initialize(in.component, nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(in.audio->vtbl->setupProcessing(in.audio, &setup), kResultOk);
    ASSERT_EQ(in.component->vtbl->setActive(in.component, 1), kResultOk);
    ASSERT_EQ(in.audio->vtbl->setProcessing(in.audio, 1), kResultOk);

    testhost::ComponentHandler first, second;
    bridge::componentWrapper* w = bridge::lookupComponent(in.id());
    ASSERT_NE(w, nullptr);
    bridge::EditorParameters edit(*w);

    // The audio thread keeps going until the others have overlapped it for
    // a while, however the threads are scheduled.
    constexpr int kBlocks = 5000;
    constexpr int kMinRounds = 200;
    std::atomic<bool> done{false};
    constexpr int kMinInstances = 20;
    std::atomic<int> controllerRounds{0}, editorRounds{0}, registryRounds{0};
    std::atomic<int> processFailures{0}, controllerFailures{0}, editorFailures{0};

    std::thread audio([&] {
        testhost::ProcessBlock block({2, 1}, {2}, 256);
        for (int i = 0; i < kBlocks || controllerRounds < kMinRounds || editorRounds < kMinRounds ||
                        registryRounds < kMinInstances;
             ++i) {
            block.nextBlock();
            block.setNumSamples(256);
            block.inputChanges().add(kPitchID, i % 256, double(i % 100) / 100.0);
            block.inputChanges().add(kMixID, 17, 0.5);
            if (in.audio->vtbl->process(in.audio, &block.data()) != kResultOk) ++processFailures;
        }
        done = true;
    });
    std::thread controller([&] {
        IEditController* ec = in.controller;
        for (int i = 0; !done; ++i) {
            if (ec->vtbl->setParamNormalized(ec, kModeID, double(i % 4) / 3.0) != kResultOk) ++controllerFailures;
            const double v = ec->vtbl->getParamNormalized(ec, kPitchID);
            if (!(v >= 0.0 && v <= 1.0)) ++controllerFailures;
            testhost::MemoryStream s;
            if (in.component->vtbl->getState(in.component, s.iface()) != kResultOk) ++controllerFailures;
            testhost::ComponentHandler* next = i % 3 == 0 ? nullptr : (i % 3 == 1 ? &first : &second);
            if (ec->vtbl->setComponentHandler(ec, next != nullptr ? next->handler() : nullptr) != kResultOk)
                ++controllerFailures;
            ++controllerRounds;
        }
    });
    std::thread editor([&] {
        while (!done) {
            if (!edit.BeginEdit(kMixID).ok() || !edit.PerformEdit(kMixID, 0.25).ok() || !edit.EndEdit(kMixID).ok())
                ++editorFailures;
            ++editorRounds;
        }
    });
    // New instances replace the registry's array while every call above
    // reads it without a lock.
    std::atomic<int> created{0};
    std::thread registry([&] {
        while (!done) {
            Instance other(make<PlainProcessor>(rec));
            if (other && other.component->vtbl->getBusCount(other.component, kAudio, kInput) == 2) ++created;
            ++registryRounds;
        }
    });
    audio.join();
    controller.join();
    editor.join();
    registry.join();
    EXPECT_EQ(created.load(), registryRounds.load());
    EXPECT_GE(registryRounds.load(), kMinInstances);
    EXPECT_EQ(rec->alive.load(), 1);

    EXPECT_GE(controllerRounds.load(), kMinRounds);
    EXPECT_GE(editorRounds.load(), kMinRounds);
    EXPECT_EQ(processFailures.load(), 0);
    EXPECT_EQ(controllerFailures.load(), 0);
    EXPECT_EQ(editorFailures.load(), 0);
    ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, nullptr), kResultOk);
    EXPECT_EQ(first.refCount(), 1u);
    EXPECT_EQ(second.refCount(), 1u);
    EXPECT_FALSE(first.overReleased() || second.overReleased());
}

}  // namespace
}  // namespace componenttest
