// What hosts read from Transpona beyond the basic factory and what they do
// to the process around it, through the built bundle's exports: the richer
// class descriptions, the process-context requirements, and parameter text
// under a host's comma locale.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bundle_host.h"
#include "tessel/vst3/text.h"
#include "tests/support/comma_locale.h"

namespace {

using namespace tonewarptest;
namespace vst3 = tessel::vst3;

std::string field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

std::string field16(const char16_t* text, size_t n) { return vst3::FromUTF16Field(text, n); }

TEST(TonewarpHost, RicherFactoryDescribesTheClass) {
    std::string error;
    auto module = testhost::PluginModule::open(kModule, error);
    ASSERT_TRUE(module) << error;
    auto f2 = testhost::queryRef<vst3::IPluginFactory2>(module->factory(), vst3::kIPluginFactory2IID);
    auto f3 = testhost::queryRef<vst3::IPluginFactory3>(module->factory(), vst3::kIPluginFactory3IID);
    ASSERT_TRUE(f2);
    ASSERT_TRUE(f3);

    vst3::PClassInfo2 info{};
    ASSERT_EQ(TESTHOST_CALL(f2.get(), getClassInfo2, 0, &info), vst3::kResultOk);
    EXPECT_EQ(field(info.category, sizeof info.category), "Audio Module Class");
    EXPECT_EQ(field(info.name, sizeof info.name), "Transpona");
    EXPECT_EQ(field(info.subCategories, sizeof info.subCategories), "Fx|Pitch Shift");
    EXPECT_EQ(field(info.vendor, sizeof info.vendor), "Morrowvale");
    EXPECT_EQ(field(info.version, sizeof info.version), "1.0.0");
    EXPECT_EQ(field(info.sdkVersion, sizeof info.sdkVersion), "tessel 1.0");

    vst3::PClassInfoW wide{};
    ASSERT_EQ(TESTHOST_CALL(f3.get(), getClassInfoUnicode, 0, &wide), vst3::kResultOk);
    EXPECT_EQ(field(wide.category, sizeof wide.category), "Audio Module Class");
    EXPECT_EQ(field16(wide.name, 64), "Transpona");
    EXPECT_EQ(field(wide.subCategories, sizeof wide.subCategories), "Fx|Pitch Shift");
    EXPECT_EQ(field16(wide.vendor, 64), "Morrowvale");
    EXPECT_EQ(field16(wide.version, 64), "1.0.0");
    EXPECT_EQ(field16(wide.sdkVersion, 64), "tessel 1.0");

    // The class ID and the first fields agree with what IPluginFactory says.
    auto basic = module->classInfo(0);
    ASSERT_TRUE(basic);
    EXPECT_EQ(std::memcmp(basic->cid, info.cid, 16), 0);
    EXPECT_EQ(std::memcmp(basic->cid, wide.cid, 16), 0);
    EXPECT_EQ(std::memcmp(&*basic, &info, sizeof *basic), 0);
}

// A host that asks only for IPluginFactory keeps the answers it always
// had; the context it hands the richer face is kept until the factory goes.
TEST(TonewarpHost, FactoryKeepsTheHostContext) {
    testhost::HostApplication context;
    {
        std::string error;
        auto module = testhost::PluginModule::open(kModule, error);
        ASSERT_TRUE(module) << error;
        auto f3 = testhost::queryRef<vst3::IPluginFactory3>(module->factory(), vst3::kIPluginFactory3IID);
        ASSERT_TRUE(f3);
        EXPECT_EQ(TESTHOST_CALL(f3.get(), setHostContext, context.unknown()), vst3::kResultOk);
        EXPECT_EQ(context.refCount(), 2u);
        // Seen through IPluginFactory alone, nothing changed.
        EXPECT_EQ(module->countClasses(), 1);
        auto basic = module->classInfo(0);
        ASSERT_TRUE(basic);
        EXPECT_STREQ(basic->category, "Audio Module Class");
        EXPECT_STREQ(basic->name, "Transpona");
    }
    EXPECT_EQ(context.refCount(), 1u);
    EXPECT_FALSE(context.overReleased());
}

// The host is asked for what the process path reads into the transport,
// and for nothing else.
TEST(TonewarpHost, ContextRequirementsAreWhatTheFrameworkReads) {
    auto inst = Instance::create();
    ASSERT_TRUE(inst);
    auto req = testhost::queryRef<vst3::IProcessContextRequirements>(inst->processor.get(),
                                                                     vst3::kIProcessContextRequirementsIID);
    ASSERT_TRUE(req);
    EXPECT_EQ(TESTHOST_CALL(req.get(), getProcessContextRequirements),
              vst3::kNeedTransportState | vst3::kNeedTempo | vst3::kNeedTimeSignature | vst3::kNeedProjectTimeMusic |
                  vst3::kNeedBarPositionMusic | vst3::kNeedCycleMusic | vst3::kNeedContinousTimeSamples |
                  vst3::kNeedSamplesToNextClock);
}

// "Semi Tones" as a host shows it and reads the shown text back.
struct Shown {
    std::string text;
    vst3::tresult read = vst3::kResultFalse;
    double value = -1;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> semiTonesTexts(vst3::IEditController* ctl) {
    std::vector<Shown> out;
    for (double v : {0.0, 0.5, 13.5 / 24, 0.123456, 1.0}) {
        vst3::String128 text{};
        Shown s;
        if (TESTHOST_CALL(ctl, getParamStringByValue, 0, v, text) == vst3::kResultOk) {
            s.text = vst3::FromString128(text);
            s.read = TESTHOST_CALL(ctl, getParamValueByString, 0, text, &s.value);
        }
        out.push_back(s);
    }
    return out;
}

TEST(TonewarpHost, SemiTonesTextUnderACommaLocale) {
    auto inst = Instance::create();
    ASSERT_TRUE(inst);
    const std::vector<Shown> underC = semiTonesTexts(inst->controller.get());
    ASSERT_EQ(underC.size(), 5u);
    EXPECT_EQ(underC[2], (Shown{"1.5", vst3::kResultOk, 13.5 / 24}));

    testhost::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << testhost::kNoCommaLocale;
    ASSERT_EQ(testhost::CommaLocale::printfOneAndAHalf(), "1,5") << comma.name();
    const std::vector<Shown> underComma = semiTonesTexts(inst->controller.get());
    for (size_t i = 0; i < underC.size(); ++i) {
        EXPECT_EQ(underComma[i].text, underC[i].text) << i;
        EXPECT_EQ(underComma[i].read, vst3::kResultOk) << underComma[i].text;
        EXPECT_EQ(underComma[i].value, underC[i].value) << underComma[i].text;
    }
}

}  // namespace
