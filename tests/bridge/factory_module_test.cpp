// Loads the test module like a host and checks it through the raw function
// tables only.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/records.h"

namespace {

using namespace tessel::vst3;

using GetFactoryFn = IPluginFactory* (*)();
using EntryFn = bool (*)(void*);
using ExitFn = bool (*)();

class FactoryModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        handle = dlopen(TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        getFactory = reinterpret_cast<GetFactoryFn>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
    }
    static void TearDownTestSuite() {
        if (handle != nullptr) dlclose(handle);
        handle = nullptr;
    }
    void SetUp() override { ASSERT_NE(getFactory, nullptr); }

    static const IPluginFactoryVtbl& tbl(IPluginFactory* f) { return *f->vtbl; }

    static inline void* handle = nullptr;
    static inline GetFactoryFn getFactory = nullptr;
};

// The class ID of the ID "abc".
const uint8_t kAbcClassID[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                 0x96, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

std::string field(const char* p, size_t n) { return std::string(p, n); }

TEST_F(FactoryModule, EntryFunctionsAnswerTrue) {
    for (const char* name : {"ModuleEntry", "bundleEntry"}) {
        auto fn = reinterpret_cast<EntryFn>(dlsym(handle, name));
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_TRUE(fn(handle)) << name;
    }
    for (const char* name : {"ModuleExit", "bundleExit"}) {
        auto fn = reinterpret_cast<ExitFn>(dlsym(handle, name));
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_TRUE(fn()) << name;
    }
}

TEST_F(FactoryModule, FactoryInfoIsCutAndZeroFilled) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    PFactoryInfo info;
    std::memset(&info, 0xCD, sizeof info);
    EXPECT_EQ(tbl(f).getFactoryInfo(f, &info), kResultOk);
    EXPECT_EQ(field(info.vendor, 64), std::string(63, 'v') + '\0');
    std::string url = "https://example.com/test";
    EXPECT_EQ(field(info.url, 256), url + std::string(256 - url.size(), '\0'));
    std::string email = "test@example.com";
    EXPECT_EQ(field(info.email, 128), email + std::string(128 - email.size(), '\0'));
    EXPECT_EQ(info.flags, 16);
    tbl(f).release(f);
}

TEST_F(FactoryModule, ClassInfo) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tbl(f).countClasses(f), 1);

    PClassInfo info;
    std::memset(&info, 0xCD, sizeof info);
    ASSERT_EQ(tbl(f).getClassInfo(f, 0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kAbcClassID, 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(field(info.category, 32), std::string("Audio Module Class") + std::string(14, '\0'));
    // The two-byte character on bytes 62-63 does not fit beside the zero.
    EXPECT_EQ(field(info.name, 64), std::string(62, 'n') + std::string(2, '\0'));

    for (int32 index : {1, -1, 1000}) {
        SCOPED_TRACE(index);
        std::memset(&info, 0xCD, sizeof info);
        EXPECT_EQ(tbl(f).getClassInfo(f, index, &info), kResultFalse);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
        EXPECT_EQ(std::count(bytes, bytes + sizeof info, 0), 116);
    }
    EXPECT_EQ(tbl(f).getClassInfo(f, 0, nullptr), kInvalidArgument);
    tbl(f).release(f);
}

TEST_F(FactoryModule, QueryInterface) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* name;
        const UID& iid;
        tresult want;
    };
    const Case cases[] = {
        {"FUnknown", kFUnknownIID, kResultOk},
        {"IPluginFactory", kIPluginFactoryIID, kResultOk},
        {"IPluginFactory2", kIPluginFactory2IID, kNoInterface},
        {"IPluginFactory3", kIPluginFactory3IID, kNoInterface},
        {"IComponent", kIComponentIID, kNoInterface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(tbl(f).queryInterface(f, reinterpret_cast<const char8*>(c.iid.data()), &obj), c.want);
        if (c.want == kResultOk) {
            EXPECT_EQ(obj, f);
            // The query added one reference: ours and the query's remain.
            EXPECT_EQ(tbl(f).release(f), 1u);
        } else {
            EXPECT_EQ(obj, nullptr);
        }
    }
    tbl(f).release(f);
}

TEST_F(FactoryModule, ReferenceCount) {
    IPluginFactory* a = getFactory();
    IPluginFactory* b = getFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(tbl(a).addRef(a), 3u);
    EXPECT_EQ(tbl(a).release(a), 2u);
    EXPECT_EQ(tbl(a).release(a), 1u);
    EXPECT_EQ(tbl(b).release(b), 0u);

    // Gone: the next call makes a new object with count 1.
    IPluginFactory* c = getFactory();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tbl(c).addRef(c), 2u);
    EXPECT_EQ(tbl(c).release(c), 1u);
    EXPECT_EQ(tbl(c).release(c), 0u);
}

TEST_F(FactoryModule, CreateInstanceWithoutAnInstance) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    const uint8_t unknown[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto* cidUnknown = reinterpret_cast<const char8*>(unknown);
    const auto* cidAbc = reinterpret_cast<const char8*>(kAbcClassID);
    const auto* iidComponent = reinterpret_cast<const char8*>(kIComponentIID.data());
    const auto* iidView = reinterpret_cast<const char8*>(kIPlugViewIID.data());
    struct Case {
        const char* name;
        const char8* cid;
        const char8* iid;
        tresult want;
    };
    const Case cases[] = {
        {"unregistered class", cidUnknown, iidComponent, kNoInterface},
        {"registered class, view IID", cidAbc, iidView, kNoInterface},
        {"null class ID", nullptr, iidComponent, kInvalidArgument},
        {"null IID", cidAbc, nullptr, kInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(tbl(f).createInstance(f, c.cid, c.iid, &obj), c.want);
        EXPECT_EQ(obj, nullptr);
    }
    EXPECT_EQ(tbl(f).createInstance(f, cidAbc, iidComponent, nullptr), kInvalidArgument);
    tbl(f).release(f);
}

TEST_F(FactoryModule, ExportsExactlyTheEntryPoints) {
    const std::string cmd = std::string("nm -D --defined-only '") + TEST_MODULE_PATH + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string w, last;
        while (words >> w) last = w;
        if (!last.empty()) names.insert(last);
    }
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry",
                                            "bundleExit"}))
        << out;
}

}  // namespace
