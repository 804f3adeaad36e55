// Loads the test module like a host and checks it through the raw function
// tables only.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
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

// The module is loaded once for the whole suite, and its handle and entry point are shared by the
// tests. Each test that takes a factory must give back all its references, because the module
// keeps one factory object while references to it exist and later tests check exact counts.
class FactoryModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves the module's functions at load time, so a missing one fails here and
        // not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for
        // libraries loaded later.
        handle = dlopen(TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        getFactory = reinterpret_cast<GetFactoryFn>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
    }
    static void TearDownTestSuite() {
        // The handle is still null when loading failed. After this call the module's tables and
        // functions may be unmapped, so no interface pointer may be used any more.
        if (handle != nullptr) dlclose(handle);
        handle = nullptr;
    }
    // Checked for each test, so that a missing entry point gives a failed assertion and not a call
    // through null.
    void SetUp() override { ASSERT_NE(getFactory, nullptr); }

    static const IPluginFactoryVtbl& tbl(IPluginFactory* f) { return *f->vtbl; }

    static inline void* handle = nullptr;
    static inline GetFactoryFn getFactory = nullptr;
};

// The class ID of the ID "abc".
const uint8_t kAbcClassID[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                 0x96, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

// Takes the whole fixed-size field, zeros included. A comparison as a C string would stop at the
// first zero and miss leftovers behind it.
std::string field(const char* p, size_t n) { return std::string(p, n); }
// The same for 16-bit text; n counts units, not bytes.
std::u16string units(const char16* p, size_t n) { return std::u16string(p, n); }

template <typename Record>
bool allZero(const Record& r) {
    // Looks at raw bytes, so numbers, text and any padding in the record all have to be zero.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    return std::all_of(bytes, bytes + sizeof r, [](unsigned char b) { return b == 0; });
}

const char8* IidArg(const UID& iid) { return reinterpret_cast<const char8*>(iid.data()); }

// The factory's IPluginFactory3 face with one more reference, or null.
IPluginFactory3* factory3(IPluginFactory* f) {
    // The caller owns the added reference. Several tests release it at once and go on using the
    // pointer, which stays valid as long as their first reference holds the object.
    void* obj = nullptr;
    if (f->vtbl->queryInterface(f, IidArg(kIPluginFactory3IID), &obj) != kResultOk) return nullptr;
    return static_cast<IPluginFactory3*>(obj);
}

TEST_F(FactoryModule, EntryFunctionsAnswerTrue) {
    // ModuleEntry and ModuleExit are the names VST3 hosts look up on Linux, bundleEntry and
    // bundleExit those on macOS. The module answers to both pairs here, and the exits are called
    // after the entries.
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
    // A 64-byte field holds at most 63 bytes of text, since the last one is kept for the zero.
    EXPECT_EQ(field(info.vendor, 64), std::string(63, 'v') + '\0');
    std::string url = "https://example.com/test";
    // The rest of the field must be zero, not the 0xCD fill: 24 bytes of text leave 232 zeros
    // here, and the 16 bytes of the email leave 112.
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
    // 18 bytes of text and 14 zeros make up the 32-byte field.
    EXPECT_EQ(field(info.category, 32), std::string("Audio Module Class") + std::string(14, '\0'));
    // The two-byte character on bytes 62-63 does not fit beside the zero.
    EXPECT_EQ(field(info.name, 64), std::string(62, 'n') + std::string(2, '\0'));

    for (int32 index : {1, -1, 1000}) {
        SCOPED_TRACE(index);
        // Filled again in each round, because the call before has cleared the record.
        std::memset(&info, 0xCD, sizeof info);
        EXPECT_EQ(tbl(f).getClassInfo(f, index, &info), kResultFalse);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
        // 116 is the whole record: 16 bytes of class ID, 4 of cardinality, 32 of category and 64
        // of name. A refused index thus still leaves the host a cleared record.
        EXPECT_EQ(std::count(bytes, bytes + sizeof info, 0), 116);
    }
    EXPECT_EQ(tbl(f).getClassInfo(f, 0, nullptr), kInvalidArgument);
    tbl(f).release(f);
}

TEST_F(FactoryModule, QueryInterface) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    IPluginFactory3* f3 = factory3(f);
    ASSERT_NE(f3, nullptr);
    // Leaves one reference, the one from getFactory. From here on f3 serves as an address to
    // compare and call through.
    ASSERT_EQ(f3->vtbl->release(f3), 1u);
    // The first two values are indexes into the array of faces below; kNone is handled before any
    // indexing.
    enum Face { kFirst, kSecond, kNone };
    const struct Case {
        const char* name;
        const UID& iid;
        Face want;
    } cases[] = {
        {"FUnknown", kFUnknownIID, kFirst},
        {"IPluginFactory", kIPluginFactoryIID, kFirst},
        {"IPluginFactory2", kIPluginFactory2IID, kSecond},
        {"IPluginFactory3", kIPluginFactory3IID, kSecond},
        {"IComponent", kIComponentIID, kNone},
    };
    // Both faces answer alike: the IPluginFactory face for FUnknown, one
    // count for both.
    void* const faces[] = {f, f3};
    for (void* face : faces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " via " << (face == f ? "IPluginFactory" : "IPluginFactory3"));
            void* obj = reinterpret_cast<void*>(0x1);
            // The cast works for both faces because each VST3 interface table starts with the
            // three FUnknown functions. The face itself is passed as the object, so each face's
            // own table entry is tested.
            const tresult r = static_cast<FUnknown*>(face)->vtbl->queryInterface(face, IidArg(c.iid), &obj);
            if (c.want == kNone) {
                EXPECT_EQ(r, kNoInterface);
                EXPECT_EQ(obj, nullptr);
                continue;
            }
            EXPECT_EQ(r, kResultOk);
            EXPECT_EQ(obj, faces[c.want]);
            // The query added one reference: ours and the query's remain.
            EXPECT_EQ(tbl(f).release(f), 1u);
        }
    }
    tbl(f).release(f);
}

// A host that asks only for IPluginFactory sees the seven slots it always
// saw, with the answers it always got; the richer face answers the same
// through its first seven slots.
TEST_F(FactoryModule, RicherFaceSharesTheFirstSevenSlots) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    IPluginFactory3* f3 = factory3(f);
    ASSERT_NE(f3, nullptr);
    // Different addresses, since each face needs a table pointer of its own.
    EXPECT_NE(static_cast<void*>(f3), static_cast<void*>(f));
    EXPECT_EQ(f3->vtbl->countClasses(f3), tbl(f).countClasses(f));
    // Both records start zeroed, so comparing them whole finds no stray difference in bytes the
    // calls leave alone.
    PFactoryInfo a{}, b{};
    ASSERT_EQ(f3->vtbl->getFactoryInfo(f3, &a), kResultOk);
    ASSERT_EQ(tbl(f).getFactoryInfo(f, &b), kResultOk);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    PClassInfo ca{}, cb{};
    ASSERT_EQ(f3->vtbl->getClassInfo(f3, 0, &ca), kResultOk);
    ASSERT_EQ(tbl(f).getClassInfo(f, 0, &cb), kResultOk);
    EXPECT_EQ(std::memcmp(&ca, &cb, sizeof ca), 0);
    void* component = nullptr;
    ASSERT_EQ(f3->vtbl->createInstance(f3, reinterpret_cast<const char8*>(kAbcClassID), IidArg(kIComponentIID), &component),
              kResultOk);
    ASSERT_NE(component, nullptr);
    // Zero shows that the reference handed to the caller was the only one.
    EXPECT_EQ(static_cast<FUnknown*>(component)->vtbl->release(component), 0u);
    // Two references, one count: releasing through either face.
    EXPECT_EQ(f3->vtbl->release(f3), 1u);
    EXPECT_EQ(tbl(f).release(f), 0u);
}

// The test module's class: Info "abc", name of 62 ASCII bytes and "é",
// version "1.0.0", vendor "Test Vendor", category "Fx".
TEST_F(FactoryModule, ClassInfo2AndUnicode) {
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    IPluginFactory3* f3 = factory3(f);
    ASSERT_NE(f3, nullptr);

    PClassInfo2 info;
    std::memset(&info, 0xCD, sizeof info);
    ASSERT_EQ(f3->vtbl->getClassInfo2(f3, 0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kAbcClassID, 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(field(info.category, 32), std::string("Audio Module Class") + std::string(14, '\0'));
    // The name takes 62 + 2 = 64 bytes in UTF-8, but 63 is the most that fits. It is cut before
    // the last character, not inside it, which leaves two zeros.
    EXPECT_EQ(field(info.name, 64), std::string(62, 'n') + std::string(2, '\0'));
    EXPECT_EQ(info.classFlags, 0u);
    // Text and zeros add up to the field size each time: 2 + 126, 11 + 53, 5 + 59 and 10 + 54.
    EXPECT_EQ(field(info.subCategories, 128), "Fx" + std::string(126, '\0'));
    EXPECT_EQ(field(info.vendor, 64), "Test Vendor" + std::string(53, '\0'));
    EXPECT_EQ(field(info.version, 64), "1.0.0" + std::string(59, '\0'));
    EXPECT_EQ(field(info.sdkVersion, 64), "tessel 1.0" + std::string(54, '\0'));

    PClassInfoW w;
    std::memset(&w, 0xCD, sizeof w);
    ASSERT_EQ(f3->vtbl->getClassInfoUnicode(f3, 0, &w), kResultOk);
    EXPECT_EQ(std::memcmp(w.cid, kAbcClassID, 16), 0);
    EXPECT_EQ(w.cardinality, 0x7FFFFFFF);
    // Category and subcategories stay 8-bit text in the wide record; name, vendor and versions are
    // 16-bit.
    EXPECT_EQ(field(w.category, 32), std::string("Audio Module Class") + std::string(14, '\0'));
    // 63 units: the character the UTF-8 field had no room for fits here.
    EXPECT_EQ(units(w.name, 64), std::u16string(62, u'n') + u"\u00E9" + std::u16string(1, u'\0'));
    EXPECT_EQ(w.classFlags, 0u);
    EXPECT_EQ(field(w.subCategories, 128), "Fx" + std::string(126, '\0'));
    EXPECT_EQ(units(w.vendor, 64), u"Test Vendor" + std::u16string(53, u'\0'));
    EXPECT_EQ(units(w.version, 64), u"1.0.0" + std::u16string(59, u'\0'));
    EXPECT_EQ(units(w.sdkVersion, 64), u"tessel 1.0" + std::u16string(54, u'\0'));

    // Outside the list: zeroed and false; no record: invalid argument.
    for (int32 index : {1, -1}) {
        SCOPED_TRACE(index);
        std::memset(&info, 0xCD, sizeof info);
        std::memset(&w, 0xCD, sizeof w);
        EXPECT_EQ(f3->vtbl->getClassInfo2(f3, index, &info), kResultFalse);
        EXPECT_EQ(f3->vtbl->getClassInfoUnicode(f3, index, &w), kResultFalse);
        EXPECT_TRUE(allZero(info));
        EXPECT_TRUE(allZero(w));
    }
    EXPECT_EQ(f3->vtbl->getClassInfo2(f3, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->vtbl->getClassInfoUnicode(f3, 0, nullptr), kInvalidArgument);
    f3->vtbl->release(f3);
    tbl(f).release(f);
}

// A host object that only counts its references.
struct CountedContext {
    // Defined below the table: the constructor needs the table's address, and the table's
    // functions need this type complete.
    CountedContext();
    // Must stay the first member, because contextOf turns a pointer to it back into a pointer to
    // the whole object.
    FUnknown unknown;
    // Starts with the test's own reference. The objects live on the stack, so the count frees
    // nothing and can be read after the factory has gone.
    std::atomic<uint32_t> refs{1};
};

CountedContext& contextOf(void* self) { return *reinterpret_cast<CountedContext*>(self); }

// The entries follow the FUnknown order: query, add, release. The query refuses every interface,
// and the other two return the new count.
const FUnknownVtbl kCountedContextTable = {
    [](void*, const char8*, void** obj) -> tresult {
        *obj = nullptr;
        return kNoInterface;
    },
    [](void* self) -> uint32 { return ++contextOf(self).refs; },
    [](void* self) -> uint32 { return --contextOf(self).refs; },
};

CountedContext::CountedContext() : unknown{&kCountedContextTable} {}

// The factory keeps the host's context with a reference of its own, drops
// it when another one (or none) replaces it, and at its end.
TEST_F(FactoryModule, HostContextIsKeptUntilTheFactoryEnds) {
    // Declared ahead of the factory pointer and still alive at its last release, when the factory
    // calls release on the context it holds.
    CountedContext first, second;
    IPluginFactory* f = getFactory();
    ASSERT_NE(f, nullptr);
    IPluginFactory3* f3 = factory3(f);
    ASSERT_NE(f3, nullptr);
    ASSERT_EQ(f3->vtbl->release(f3), 1u);

    EXPECT_EQ(f3->vtbl->setHostContext(f3, &first.unknown), kResultOk);
    // One reference is the test's and one the factory's. Replacing first by second below moves the
    // factory's: first falls back to 1 and second rises to 2.
    EXPECT_EQ(first.refs.load(), 2u);
    EXPECT_EQ(f3->vtbl->setHostContext(f3, &second.unknown), kResultOk);
    EXPECT_EQ(first.refs.load(), 1u);
    EXPECT_EQ(second.refs.load(), 2u);
    EXPECT_EQ(f3->vtbl->setHostContext(f3, nullptr), kResultOk);
    EXPECT_EQ(second.refs.load(), 1u);
    // Set once more so that the factory holds a context when its last reference goes.
    EXPECT_EQ(f3->vtbl->setHostContext(f3, &second.unknown), kResultOk);

    // Another reference to the factory holds it, and the context, alive.
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, f);
    EXPECT_EQ(tbl(f).release(f), 1u);
    EXPECT_EQ(second.refs.load(), 2u);
    EXPECT_EQ(tbl(again).release(again), 0u);
    EXPECT_EQ(second.refs.load(), 1u);
    EXPECT_EQ(first.refs.load(), 1u);
}

TEST_F(FactoryModule, ReferenceCount) {
    IPluginFactory* a = getFactory();
    IPluginFactory* b = getFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Two calls to getFactory gave two references to one object, so this makes three. A reference
    // leaked by an earlier test would shift every number here.
    EXPECT_EQ(tbl(a).addRef(a), 3u);
    EXPECT_EQ(tbl(a).release(a), 2u);
    EXPECT_EQ(tbl(a).release(a), 1u);
    EXPECT_EQ(tbl(b).release(b), 0u);

    // Gone: the next call makes a new object with count 1.
    IPluginFactory* c = getFactory();
    ASSERT_NE(c, nullptr);
    // The count proves the object is new; its address would not, since the allocator may hand out
    // the same one again.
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
    // An ID that is valid but not served gives kNoInterface, while a missing argument gives
    // kInvalidArgument. In all four rows the result pointer is cleared.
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
    // Without a place for the result there is nothing to clear, so just the answer is checked.
    EXPECT_EQ(tbl(f).createInstance(f, cidAbc, iidComponent, nullptr), kInvalidArgument);
    tbl(f).release(f);
}

TEST_F(FactoryModule, ExportsExactlyTheEntryPoints) {
    // Lists the dynamic symbols the module defines, leaving out those it imports. The quotes allow
    // for spaces in the path.
    const std::string cmd = std::string("nm -D --defined-only '") + TEST_MODULE_PATH + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    // A longer line arrives in pieces, which are joined again in out before any parsing.
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    // The exit status is nonzero when nm fails or cannot be found, so empty output is not taken
    // for an empty export list.
    ASSERT_EQ(pclose(p), 0) << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        // A line of nm reads address, type, name, so the last word is the symbol:
        // "0000000000001139 T ModuleEntry" gives "ModuleEntry".
        std::string w, last;
        while (words >> w) last = w;
        if (!last.empty()) names.insert(last);
    }
    // Comparing whole sets fails both for a missing entry point and for an additional symbol that
    // became visible.
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry",
                                            "bundleExit"}))
        << out;
}

}  // namespace
