/*
 * Checks how plugins become factory classes: what registration rejects, what it publishes, the
 * records filled from the published list, and the processors made from it. The tests share one
 * class list per process, so those that read it register their own plugins first and do not lean
 * on what an earlier test left. The fakes count the calls they get, which tells a test which class
 * was asked. Instances are created through the factory's function table, as a host does it. The
 * module initialization test needs a process in which nothing has marked the module as initialized
 * yet.
 */
#include "tessel/bridge/factory_classes.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/bridge/factory.h"
#include "tessel/bridge/module_init.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "test_processor.h"

namespace tessel::bridge {
namespace {

using namespace tessel::vst3;

// A plugin with a chosen identity and a chosen outcome of CreateProcessor. Tests keep the shared
// pointer after registering it and read the counters through it.
class FakePlugin final : public Plugin {
public:
    enum class Make { kProcessor, kNothing, kThrow };

    explicit FakePlugin(std::string id, std::string name = "Fake", Make make = Make::kProcessor)
        : id_(std::move(id)), name_(std::move(name)), make_(make) {}

    std::unique_ptr<Processor> CreateProcessor() override {
        // Counted before the outcome is chosen, so an attempt that throws or returns null counts
        // as well.
        ++creates;
        if (make_ == Make::kThrow) throw std::runtime_error("boom");
        if (make_ == Make::kNothing) return nullptr;
        return std::make_unique<testing::NullProcessor>();
    }
    plugin::Info GetInfo() override {
        ++infos;
        return plugin::Info{id_, name_, "1.0.0", "Vendor", "Fx"};
    }

    // Plain integers, so one fake must not be called from two threads at once.
    int creates = 0;
    int infos = 0;

private:
    std::string id_, name_;
    Make make_;
};

std::shared_ptr<FakePlugin> fake(std::string id, std::string name = "Fake",
                                 FakePlugin::Make make = FakePlugin::Make::kProcessor) {
    return std::make_shared<FakePlugin>(std::move(id), std::move(name), make);
}

// Copies the published names in list order. With no list published the result is empty, the same
// as for an empty list.
std::vector<std::string> classNames() {
    std::vector<std::string> names;
    if (const factoryClassList* list = currentFactoryClasses()) {
        for (const factoryClass& c : *list) names.push_back(c.name);
    }
    return names;
}

TEST(FactoryRegister, FailuresGiveTheirMessageAndKeepTheEarlierList) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Plugin>> plugins;
        std::string want;
    };
    // The number in a message is the zero-based position of the offending plugin: with a valid "a"
    // followed by null it is 1. The duplicates carry different names or stand apart, since the ID
    // alone decides. The last row expects the ID quoted, with its quote mark and newline escaped.
    const std::vector<Case> cases = {
        {"empty list", {}, "register classes: at least one plugin is required"},
        {"nil plugin", {fake("a"), nullptr}, "register class 1: plugin is nil"},
        {"empty ID", {fake("")}, "register class 0: plugin ID cannot be empty"},
        {"duplicate ID", {fake("a", "A"), fake("a", "other name")}, "register class 1: duplicate class ID for \"a\""},
        {"duplicate further down", {fake("x"), fake("y"), fake("x")}, "register class 2: duplicate class ID for \"x\""},
        {"ID quoted with escapes", {fake("q\"\n"), fake("q\"\n")},
         "register class 1: duplicate class ID for \"q\\\"\\n\""},
    };
    // Gives the failing calls below an earlier list to preserve.
    ASSERT_TRUE(RegisterClasses({fake("base.one", "One"), fake("base.two", "Two")}).ok());
    const factoryClassList* before = currentFactoryClasses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Status st = RegisterClasses(c.plugins);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.message(), c.want);
        // Compares addresses: a failed call has to leave the very same list in place, not an equal
        // copy. The names are compared too, which would show a list changed in place.
        EXPECT_EQ(currentFactoryClasses(), before);
        EXPECT_EQ(classNames(), (std::vector<std::string>{"One", "Two"}));
    }
}

// "%w" keeps the validation error reachable.
TEST(FactoryRegister, ValidationErrorIsWrapped) {
    const plugin::Info empty{};
    // The expected text comes from the validator itself, so rewording its message does not break
    // this test.
    const Status validation = plugin::ValidateUID(empty);
    ASSERT_FALSE(validation.ok());
    Status st = RegisterClasses({fake("")});
    ASSERT_FALSE(st.ok());
    ASSERT_EQ(st.error().causes().size(), 1u);
    EXPECT_EQ(st.error().causes()[0].message(), validation.message());
}

TEST(FactoryRegister, PublishesInOrderAndReplacesTheList) {
    auto a = fake("org.test.a", "A");
    auto b = fake("org.test.b", "B");
    ASSERT_TRUE(RegisterClasses({a, b}).ok());
    // Registration reads each plugin's info exactly once.
    EXPECT_EQ(a->infos, 1);
    EXPECT_EQ(b->infos, 1);
    EXPECT_EQ(factoryClassCount(), 2);
    // Kept as a raw pointer across the next registration. The checks at the end hold because
    // replacing a list does not destroy it.
    const factoryClassList* old = currentFactoryClasses();
    ASSERT_NE(old, nullptr);
    // The info built here has the ID and nothing else, while the registered one also has a name,
    // version, vendor and category. Equal results show that the ID alone determines the class ID.
    EXPECT_EQ((*old)[0].cid, plugin::generateDeterministicUID(plugin::Info{"org.test.a", "", "", "", ""}));

    ASSERT_TRUE(RegisterClasses({fake("org.test.c", "C")}).ok());
    EXPECT_EQ(classNames(), (std::vector<std::string>{"C"}));
    // A reader still holding the replaced list can use it.
    ASSERT_EQ(old->size(), 2u);
    EXPECT_EQ((*old)[1].name, "B");
}

TEST(FactoryRegister, ClassInfoRecord) {
    ASSERT_TRUE(RegisterClasses({fake("abc", "Shifter")}).ok());
    PClassInfo info;
    std::memset(&info, 0, sizeof info);
    ASSERT_TRUE(fillClassInfo(0, info));
    // Written out as bytes so that the derivation itself is pinned. Comparing with a freshly
    // generated ID would follow a change in the algorithm unnoticed.
    const uint8_t want[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                              0x96, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(info.cid, want, 16), 0);
    EXPECT_STREQ(info.name, "Shifter");
    EXPECT_STREQ(info.category, "Audio Module Class");
    // One class is registered, so 0 is the sole valid index; 1 is the first past the end and -1
    // tests the lower bound.
    EXPECT_FALSE(fillClassInfo(1, info));
    EXPECT_FALSE(fillClassInfo(-1, info));
}

TEST(FactoryInfoDefaults, FrameworkVendor) {
    PFactoryInfo info;
    // A nonzero fill shows which bytes the call really writes.
    std::memset(&info, 0xCD, sizeof info);
    fillFactoryInfo(info);
    // Seven bytes take in the terminator, which must have replaced the fill.
    EXPECT_EQ(std::string(info.vendor, 7), std::string("Tessel\0", 7));
    EXPECT_NE(info.url[0], '\0');
    EXPECT_NE(info.email[0], '\0');
    EXPECT_EQ(info.flags, kUnicode);
}

// Holds one factory reference for the length of a test. The tests register their classes after it
// is acquired, so the factory has to look at the list current at the time of the call.
class FactoryCreateInstance : public ::testing::Test {
protected:
    void SetUp() override {
        factory = acquireFactory();
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override { factory->vtbl->release(factory); }

    tresult create(const plugin::ClassID& cid, void** obj) {
        return factory->vtbl->createInstance(factory, reinterpret_cast<const char8*>(cid.data()),
                                             reinterpret_cast<const char8*>(kIComponentIID.data()), obj);
    }

    IPluginFactory* factory = nullptr;
};

plugin::ClassID cidOf(const std::string& id) { return plugin::generateDeterministicUID(plugin::Info{id, "", "", "", ""}); }

// Only the matching class makes a processor; the instance built around it
// lives exactly as long as the host's reference.
TEST_F(FactoryCreateInstance, OnlyTheMatchingClassMakesAProcessor) {
    auto first = fake("org.test.first");
    auto second = fake("org.test.second");
    ASSERT_TRUE(RegisterClasses({first, second}).ok());
    struct Case {
        const char* name;
        plugin::ClassID cid;
        tresult want;
        int wantFirst, wantSecond;
    };
    // The counts add up from row to row: after the second class they are 0 and 1, after the first
    // class 1 and 1. Reordering the rows changes the expected numbers.
    const Case cases[] = {
        {"unregistered", cidOf("org.test.none"), kNoInterface, 0, 0},
        {"second class", cidOf("org.test.second"), kResultOk, 0, 1},
        {"first class", cidOf("org.test.first"), kResultOk, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null marker, so that finding null afterwards proves the failing call wrote to it.
        void* obj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(create(c.cid, &obj), c.want);
        EXPECT_EQ(first->creates, c.wantFirst);
        EXPECT_EQ(second->creates, c.wantSecond);
        if (c.want != kResultOk) {
            EXPECT_EQ(obj, nullptr);
            EXPECT_EQ(testing::NullProcessor::alive.load(), 0);
            continue;
        }
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(testing::NullProcessor::alive.load(), 1);
        auto* unknown = static_cast<FUnknown*>(obj);
        EXPECT_EQ(unknown->vtbl->release(unknown), 0u);
        EXPECT_EQ(testing::NullProcessor::alive.load(), 0) << "the final release frees the processor";
    }
}

TEST_F(FactoryCreateInstance, NoProcessorOrAFailingPluginGivesNoInterface) {
    auto none = fake("org.test.none", "None", FakePlugin::Make::kNothing);
    auto thrower = fake("org.test.throw", "Throw", FakePlugin::Make::kThrow);
    ASSERT_TRUE(RegisterClasses({none, thrower}).ok());

    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(create(cidOf("org.test.none"), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(none->creates, 1);

    ::testing::internal::CaptureStderr();
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(create(cidOf("org.test.throw"), &obj), kNoInterface);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(obj, nullptr);
    // A match at position 0 means the log starts with this text; more output may follow it.
    EXPECT_EQ(log.rfind("tessel: panic in create instance: boom\n", 0), 0u) << log;
}

TEST(FactoryModuleInit, ExportsWaitForModuleInitialization) {
    ASSERT_FALSE(ModuleInitialized());
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        WaitForModuleInitialization();
        passed = true;
    });
    // Gives the waiter time to get past a wait that does not block. A thread that starts late
    // cannot make the check fail, it just makes it weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Must not be a fatal assertion: leaving the function with the thread still joinable would end
    // the process.
    EXPECT_FALSE(passed.load());
    MarkModuleInitialized();
    waiter.join();
    EXPECT_TRUE(passed.load());
    EXPECT_TRUE(ModuleInitialized());
}

}  // namespace
}  // namespace tessel::bridge
