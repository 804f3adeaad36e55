// Transpona as a host sees it: the built bundle, loaded by path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bundle_host.h"
#include "engine_variable.h"
#include "signals.h"
#include "tessel/plugin/info.h"
#include "tessel/vst3/text.h"

namespace {

using namespace tonewarptest;
using testhost::cents;
using testhost::dominantFrequency;
using testhost::sine;
namespace vst3 = tessel::vst3;

TEST(TonewarpBundle, FactoryOffersOneClass) {
    std::string error;
    auto module = testhost::PluginModule::open(kModule, error);
    ASSERT_TRUE(module) << error;
    vst3::PFactoryInfo factory{};
    ASSERT_EQ(TESTHOST_CALL(module->factory(), getFactoryInfo, &factory), vst3::kResultOk);
    EXPECT_STREQ(factory.vendor, "Morrowvale");
    EXPECT_STREQ(factory.url, "https://morrowvale.example/transpona");
    EXPECT_STREQ(factory.email, "");

    ASSERT_EQ(module->countClasses(), 1);
    auto info = module->classInfo(0);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->name, "Transpona");
    EXPECT_STREQ(info->category, "Audio Module Class");
    const tessel::plugin::ClassID expected = tessel::plugin::generateDeterministicUID(
        tessel::plugin::Info{"com.morrowvale.transpona", "Transpona", "1.0.0", "Morrowvale", "Fx|Pitch Shift"});
    EXPECT_EQ(vst3::ReadUID(info->cid), expected);
}

TEST(TonewarpBundle, ParametersAndFreshState) {
    auto inst = Instance::open(0);
    ASSERT_TRUE(inst);
    auto* ctl = inst->controller.get();
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterCount), 2);

    vst3::ParameterInfo semi{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterInfo, 0, &semi), vst3::kResultOk);
    EXPECT_EQ(semi.id, 0u);
    EXPECT_EQ(vst3::FromString128(semi.title), "Semi Tones");
    EXPECT_EQ(vst3::FromString128(semi.shortTitle), "Semi Tones");
    EXPECT_EQ(vst3::FromString128(semi.units), "");
    EXPECT_EQ(semi.stepCount, 0);
    EXPECT_DOUBLE_EQ(semi.defaultNormalizedValue, 13.0 / 24.0);
    EXPECT_EQ(semi.flags, 1);
    EXPECT_DOUBLE_EQ(TESTHOST_CALL(ctl, normalizedParamToPlain, 0, 0.0), -12.0);
    EXPECT_DOUBLE_EQ(TESTHOST_CALL(ctl, normalizedParamToPlain, 0, 1.0), 12.0);
    vst3::String128 text{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParamStringByValue, 0, 13.0 / 24.0, text), vst3::kResultOk);
    EXPECT_EQ(vst3::FromString128(text), "1");

    vst3::ParameterInfo program{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterInfo, 1, &program), vst3::kResultOk);
    EXPECT_EQ(program.id, 1u);
    EXPECT_EQ(vst3::FromString128(program.title), "Program");
    EXPECT_NE(program.flags & 0x8000, 0);

    testhost::MemoryStream stream;
    ASSERT_EQ(TESTHOST_CALL(inst->component.get(), getState, stream.iface()), vst3::kResultOk);
    std::vector<uint8_t> want = {'T', 'E', 'S', 'S', 'E', 'L', 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    auto appendDouble = [&want](double v) {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        want.insert(want.end(), b, b + 8);
    };
    appendDouble(13.0 / 24.0);
    want.insert(want.end(), {1, 0, 0, 0});
    appendDouble(0.0);
    want.insert(want.end(), {0, 0, 0, 0});
    ASSERT_EQ(want.size(), 42u);
    EXPECT_EQ(stream.bytes(), want);
}

TEST(TonewarpBundle, SineComesOutAtTheShiftedPitch) {
    const uint32_t rate = 48000;
    const size_t frames = 3 * rate;
    Stereo in{sine(440, rate, frames), sine(440, rate, frames)};
    struct Case {
        double semitones;
        double expected;
    } cases[] = {{-12, 220.0}, {5, 440.0 * std::pow(2.0, 5.0 / 12.0)}, {12, 880.0}};
    for (const Case& c : cases) {
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->renderAt(in, c.semitones);
        ASSERT_EQ(out.size(), in.size());
        // The steady part: after the stream has filled, before the silent tail.
        for (const auto* ch : {&out.left, &out.right}) {
            const double f = dominantFrequency(std::span(*ch).subspan(rate / 2, frames - rate), rate);
            EXPECT_NEAR(cents(f, c.expected), 0.0, 2.0) << c.semitones << " semitones: " << f << " Hz";
        }
    }
}

TEST(TonewarpBundle, EngineFoundInTheBundleOrThroughTheVariable) {
    const uint32_t rate = 48000;
    const size_t frames = rate;
    Stereo in{sine(440, rate, frames), sine(440, rate, frames)};
    {
        ScopedEngineVariable unset(nullptr);
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->renderAt(in, 12);
        const double f = dominantFrequency(std::span(out.left).subspan(rate / 4, frames - rate / 2), rate);
        EXPECT_NEAR(cents(f, 880.0), 0.0, 2.0);
    }
    {
        // A stand-in engine that writes nothing back: the dry input comes
        // out, one delay late, so this is the library that was used.
        ScopedEngineVariable fake(FAKE_OK);
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->render(in, 512, false);
        // The sine's first sample is 0, so the first sound is its second.
        size_t first = 0;
        while (first < out.size() && out.left[first] == 0.0f) ++first;
        ASSERT_LT(first, out.size());
        ASSERT_GT(first, 1000u);
        const size_t delay = first - 1;
        for (size_t i = first; i < out.size(); ++i) ASSERT_EQ(out.left[i], in.left[i - delay]) << i;
    }
    {
        // No engine where the variable points: the set-up fails.
        ScopedEngineVariable missing("/nonexistent/libtessel-pitch141.so");
        auto inst = Instance::create();
        ASSERT_TRUE(inst);
        EXPECT_EQ(TESTHOST_CALL(inst->component.get(), initialize, inst->host.unknown()), vst3::kResultFalse);
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, double(rate)};
        EXPECT_EQ(TESTHOST_CALL(inst->processor.get(), setupProcessing, &setup), vst3::kResultFalse);
    }
}

}  // namespace
