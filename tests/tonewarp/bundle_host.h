/*
 * Loads the built plug-in, takes it through the VST3 life cycle and renders audio with it for the
 * tests. Instance::open goes from create() through initialize to setUp, after which render() can
 * feed blocks through the processor; the destructor walks the same way back. The flags `active`
 * and `processing` record how far the activation got, so that only what succeeded is undone.
 * Failures are reported as test failures where they happen, and the caller gets null or false.
 */
#pragma once

// The built bundle driven as a host drives it: dlopen of the module inside
// pitch_tonewarp.vst3, the factory, createInstance and the raw faces.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tests/support/test_host.h"

namespace tonewarptest {

namespace vst3 = tessel::vst3;

// The build has to define BUNDLE_DIR as a string, the path of the bundle folder.
inline const std::string kBundle = BUNDLE_DIR;
inline const std::string kModule = kBundle + "/Contents/x86_64-linux/pitch_tonewarp.so";

// Both channels must have the same length, since size() looks at the left one only.
struct Stereo {
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

// One instance of the plug-in's class, initialised, set up and processing.
class Instance {
public:
    // The module's first class, or a failed test.
    static std::unique_ptr<Instance> open(double rate = 48000, int32_t maxBlock = 512) {
        auto inst = create();
        if (!inst) return nullptr;
        if (TESTHOST_CALL(inst->component.get(), initialize, inst->host.unknown()) != vst3::kResultOk) {
            ADD_FAILURE() << "initialize failed";
            return nullptr;
        }
        // A rate of 0 or less leaves the instance initialised but not set up; setUp() must then
        // run before render(), which needs `block`.
        if (rate > 0 && !inst->setUp(rate, maxBlock)) return nullptr;
        return inst;
    }

    // Made and queried, not yet initialised.
    static std::unique_ptr<Instance> create() {
        // The constructor is private, which std::make_unique could not reach.
        auto inst = std::unique_ptr<Instance>(new Instance());
        std::string error;
        inst->module = testhost::PluginModule::open(kModule, error);
        if (!inst->module) {
            ADD_FAILURE() << "module: " << error;
            return nullptr;
        }
        auto info = inst->module->classInfo(0);
        if (!info) {
            ADD_FAILURE() << "no class";
            return nullptr;
        }
        inst->cid = vst3::ReadUID(info->cid);
        inst->component = testhost::Ref<vst3::IComponent>(inst->module->createComponent(inst->cid));
        if (!inst->component) {
            ADD_FAILURE() << "createInstance gave no component";
            return nullptr;
        }
        // The processor and the controller are both queried from the component, so the plug-in has
        // to offer all three from one object.
        inst->processor = testhost::queryRef<vst3::IAudioProcessor>(inst->component.get(), vst3::kIAudioProcessorIID);
        inst->controller = testhost::queryRef<vst3::IEditController>(inst->component.get(), vst3::kIEditControllerIID);
        if (!inst->processor || !inst->controller) {
            ADD_FAILURE() << "missing faces";
            return nullptr;
        }
        return inst;
    }

    // Goes back through the states in the order VST3 asks for: processing off, then inactive, then
    // terminate. The references are released last, while the module that holds their code is still
    // loaded.
    ~Instance() {
        if (component) {
            if (processing) TESTHOST_CALL(processor.get(), setProcessing, 0);
            if (active) TESTHOST_CALL(component.get(), setActive, 0);
            TESTHOST_CALL(component.get(), terminate);
        }
        controller.reset();
        processor.reset();
        component.reset();
    }

    // May be called again for another rate or block size: processing is stopped and the component
    // deactivated first, because VST3 allows setupProcessing only while inactive.
    bool setUp(double rate, int32_t maxBlock) {
        if (processing) TESTHOST_CALL(processor.get(), setProcessing, 0);
        if (active) TESTHOST_CALL(component.get(), setActive, 0);
        processing = active = false;
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
        if (TESTHOST_CALL(processor.get(), setupProcessing, &setup) != vst3::kResultOk) {
            ADD_FAILURE() << "setupProcessing failed";
            return false;
        }
        // One stereo bus in and one out, with room for maxBlock frames.
        block = std::make_unique<testhost::ProcessBlock>(std::vector<int32_t>{2}, std::vector<int32_t>{2}, maxBlock);
        this->maxBlock = maxBlock;
        active = TESTHOST_CALL(component.get(), setActive, 1) == vst3::kResultOk;
        processing = TESTHOST_CALL(processor.get(), setProcessing, 1) == vst3::kResultOk;
        if (!active || !processing) ADD_FAILURE() << "activation failed";
        return active && processing;
    }

    uint32_t latency() { return TESTHOST_CALL(processor.get(), getLatencySamples); }

    // Renders in blocks of `blockSize`; `changes` may add parameter points
    // for the block starting at a frame. With `compensate`, the reported
    // latency is dropped from the front and made up with silence at the end,
    // so the output lines up with the input and has its length.
    Stereo render(const Stereo& in, int32_t blockSize, bool compensate = true,
                  const std::function<void(testhost::ParameterChanges&, size_t start, int32_t n)>& changes = {}) {
        const size_t skip = compensate ? latency() : 0;
        Stereo out;
        out.left.reserve(in.size() + skip);
        out.right.reserve(in.size() + skip);
        // With 1000 input frames, a latency of 300 and blocks of 512, total is 1300 and the blocks
        // are 512, 512 and 276. The input falls silent from frame 1000 on, and dropping the first
        // 300 output frames leaves 1000 again.
        const size_t total = in.size() + skip;
        // blockSize must be above 0, or the loop would not advance, and no larger than the
        // maxBlock given to setUp(); neither is checked here.
        for (size_t start = 0; start < total; start += size_t(blockSize)) {
            const auto n = int32_t(std::min<size_t>(size_t(blockSize), total - start));
            block->nextBlock();
            block->setNumSamples(n);
            auto l = block->samples(testhost::Direction::Input, 0, 0);
            auto r = block->samples(testhost::Direction::Input, 0, 1);
            for (int32_t i = 0; i < n; ++i) {
                const size_t t = start + size_t(i);
                l[size_t(i)] = t < in.size() ? in.left[t] : 0.0f;
                r[size_t(i)] = t < in.size() ? in.right[t] : 0.0f;
            }
            // Runs once per block, just before process(), so the points it adds belong to the
            // block about to be rendered.
            if (changes) changes(block->inputChanges(), start, n);
            // A failing process() marks the test as failed, but the rendering goes on and the
            // output keeps its length.
            EXPECT_EQ(TESTHOST_CALL(processor.get(), process, &block->data()), vst3::kResultOk);
            auto ol = block->samples(testhost::Direction::Output, 0, 0);
            auto orr = block->samples(testhost::Direction::Output, 0, 1);
            out.left.insert(out.left.end(), ol.begin(), ol.begin() + n);
            out.right.insert(out.right.end(), orr.begin(), orr.begin() + n);
        }
        out.left.erase(out.left.begin(), out.left.begin() + std::ptrdiff_t(skip));
        out.right.erase(out.right.begin(), out.right.begin() + std::ptrdiff_t(skip));
        return out;
    }

    // Sets "Semi Tones" for the next render, through the changes at offset 0.
    Stereo renderAt(const Stereo& in, double semitones, int32_t blockSize = 512) {
        bool sent = false;
        return render(in, blockSize, true, [&](testhost::ParameterChanges& pc, size_t, int32_t) {
            // Maps -12 to 12 semitones onto the normalised range 0 to 1: -12 gives 0, 0 gives 0.5
            // and 5 gives 17/24, about 0.708. Only the first block carries the point.
            if (!sent) pc.add(0, 0, (semitones + 12) / 24);
            sent = true;
        });
    }

    // Members are destroyed in reverse order, so the module, declared first, is unloaded after
    // everything that may still call into it.
    std::unique_ptr<testhost::PluginModule> module;
    vst3::UID cid{};
    // Passed to the plug-in by initialize(), so it must outlive the references declared after it.
    testhost::HostApplication host;
    testhost::Ref<vst3::IComponent> component;
    testhost::Ref<vst3::IAudioProcessor> processor;
    testhost::Ref<vst3::IEditController> controller;
    // Null until setUp() has succeeded in setupProcessing.
    std::unique_ptr<testhost::ProcessBlock> block;
    int32_t maxBlock = 0;
    bool active = false;
    bool processing = false;

private:
    Instance() = default;
};

}  // namespace tonewarptest
