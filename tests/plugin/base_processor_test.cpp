/*
 * Checks the base class with a processor that does no audio work, so what is seen comes from the
 * base alone. It covers the defaults before any setup and the hooks a plugin installs for
 * initialising, activating and resetting. Hook failures must reach the caller unchanged.
 */
#include "tessel/plugin/base_processor.h"

#include <gtest/gtest.h>

#include <string>

#include "tessel/process/context.h"

namespace tessel::plugin {
namespace {

// The inherited constructors let a test create it either with no arguments or with its own bus
// configuration.
class Silent : public BaseProcessor {
public:
    using BaseProcessor::BaseProcessor;
    void ProcessAudio(process::Context&) override {}
};

TEST(PluginBaseProcessor, DefaultsToStereoAndAnEmptyRegistry) {
    Silent p;
    auto buses = p.GetBuses();
    ASSERT_NE(buses, nullptr);
    EXPECT_EQ(buses->GetBusCount(int32_t(bus::MediaType::Audio), int32_t(bus::Direction::Input)), 1);
    EXPECT_EQ(buses->GetBusCount(int32_t(bus::MediaType::Audio), int32_t(bus::Direction::Output)), 1);
    auto in = buses->GetBusInfo(bus::MediaType::Audio, bus::Direction::Input, 0);
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(in->ChannelCount, 2);
    ASSERT_NE(p.GetParameters(), nullptr);
    EXPECT_EQ(p.GetParameters()->Count(), 0);
    EXPECT_EQ(p.GetLatencySamples(), 0);
    EXPECT_EQ(p.GetTailSamples(), 0);
    // The rate stays 0 until Initialize supplies one.
    EXPECT_EQ(p.SampleRate(), 0);

    auto own = std::make_shared<bus::Configuration>(bus::NewEffectStereo());
    Silent q(own);
    // The processor keeps the very object it was given, so the pointers compare equal.
    EXPECT_EQ(q.GetBuses(), own);
}

TEST(PluginBaseProcessor, HooksRunInOrderAndFailuresPassThrough) {
    Silent p;
    std::string calls;
    p.OnReset([&] { calls += "reset;"; });
    p.OnSetActive([&](bool a) -> Status {
        calls += a ? "active;" : "inactive;";
        return a ? Status() : Status(Error("refused"));
    });
    EXPECT_TRUE(p.SetActive(true).ok());
    Status off = p.SetActive(false);
    // Reset runs as part of activating, after the active hook. Deactivating calls its hook alone.
    EXPECT_EQ(calls, "active;reset;inactive;");
    EXPECT_EQ(off.message(), "refused");

    p.OnInitialize([](double, int32_t) -> Status { return Error("no engine"); });
    Status st = p.Initialize(44100, 512);
    EXPECT_EQ(st.message(), "no engine");
    EXPECT_EQ(p.SampleRate(), 44100) << "the rate stays stored when the hook fails";

    // Hooks are optional: without them both calls succeed, and the rate is still stored.
    Silent plain;
    EXPECT_TRUE(plain.Initialize(96000, 64).ok());
    EXPECT_TRUE(plain.SetActive(false).ok());
    EXPECT_EQ(plain.SampleRate(), 96000);
}

}  // namespace
}  // namespace tessel::plugin
