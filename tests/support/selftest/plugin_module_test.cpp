#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace testhost {
namespace {

using namespace tessel::vst3;

constexpr UID kFakeClass = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The module writes into this; it outlives the module.
char moduleLog[512];

std::unique_ptr<PluginModule> OpenWithLog(const char* path, std::string& error) {
    // The log must be set before ModuleEntry runs, so the library is opened
    // once by hand to install it; the loader's own dlopen then shares it.
    void* pre = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (pre == nullptr) return nullptr;
    auto setLog = reinterpret_cast<void (*)(char*, size_t)>(dlsym(pre, "FakeModuleSetLog"));
    setLog(moduleLog, sizeof moduleLog);
    auto m = PluginModule::open(path, error);
    dlclose(pre);
    return m;
}

TEST(SupportPluginModule, LoadsAsALinuxHostAndUnloadsInReverse) {
    std::string error;
    auto m = OpenWithLog(FAKE_MODULE_PATH, error);
    ASSERT_NE(m, nullptr) << error;
    // Entry before the factory; the returned reference is swapped for the
    // queried one.
    EXPECT_EQ(std::string(moduleLog), "entry;factory;query;release=1;");
    EXPECT_EQ(m->countClasses(), 1);
    auto info = m->classInfo(0);
    ASSERT_TRUE(info.has_value());
    EXPECT_STREQ(info->name, "Fake");
    EXPECT_FALSE(m->classInfo(1).has_value());

    tresult r = kResultOk;
    void* obj = m->createInstance(kFakeClass, kFUnknownIID, &r);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(r, kResultOk);
    Ref<FUnknown> instance(static_cast<FUnknown*>(obj));
    UID other = kFakeClass;
    other[0] = 0xFF;
    EXPECT_EQ(m->createInstance(other, kFUnknownIID, &r), nullptr);
    EXPECT_EQ(r, kResultFalse);
    instance.reset();
    EXPECT_NE(std::string(moduleLog).find("instance-freed;"), std::string::npos);

    moduleLog[0] = 0;
    m.reset();
    EXPECT_EQ(std::string(moduleLog), "release=0;exit;");
}

TEST(SupportPluginModule, RefusesAModuleWithoutModuleExit) {
    std::string error;
    auto m = OpenWithLog(FAKE_MODULE_NOEXIT_PATH, error);
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(error.find("ModuleExit"), std::string::npos) << error;
    // Nothing of the module ran.
    EXPECT_EQ(std::string(moduleLog), "");
}

TEST(SupportPluginModule, ReportsAPathThatDoesNotLoad) {
    std::string error;
    EXPECT_EQ(PluginModule::open("/nonexistent/fake.so", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/fake.so"), std::string::npos) << error;
}

}  // namespace
}  // namespace testhost
