#include "tessel/plugin/info.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel::plugin {
namespace {

TEST(PluginInfo, ValidateUIDMessages) {
    struct Case {
        std::string id;
        const char* message;  // empty: no error
    };
    const Case cases[] = {
        {"", "plugin ID cannot be empty"},
        {" ", ""},
        {"com.transpona.tonewarp", ""},
        {std::string(10000, 'z'), ""},
        {std::string("a\0b", 3), ""},
        {"\xff\xfe not UTF-8", ""},
    };
    for (const auto& c : cases) {
        Info info{c.id, "Name", "1.0.0", "Vendor", "Fx|Pitch Shift"};
        Status st = ValidateUID(info);
        EXPECT_EQ(st.message(), c.message) << "ID of " << c.id.size() << " bytes";
        EXPECT_EQ(st.ok(), std::string(c.message).empty());
    }
}

TEST(PluginInfo, ClassIDOfKnownIDs) {
    struct Case {
        const char* id;
        ClassID cid;
    };
    const Case cases[] = {
        // MD5 90 01 50 98 3c d2 4f b0 d6 96 ...: byte 8 loses its top bit.
        {"abc", {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0x96, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72}},
        // MD5 d4 1d 8c d9 8f 00 b2 04 e9 ...: byte 6 0xb2 -> 0x42, byte 8 0xe9 -> 0xa9.
        {"", {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0x42, 0x04, 0xa9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e}},
        // MD5 90 2f bd d2 b1 df 0c 4f 70 ...: byte 6 0x0c -> 0x4c, byte 8 0x70 -> 0xb0.
        {"ABC", {0x90, 0x2f, 0xbd, 0xd2, 0xb1, 0xdf, 0x4c, 0x4f, 0xb0, 0xb4, 0xa5, 0xd2, 0x35, 0x25, 0xe9, 0x32}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generateDeterministicUID(Info{c.id, "", "", "", ""}), c.cid) << c.id;
    }
}

TEST(PluginInfo, ClassIDDependsOnlyOnID) {
    Info a{"com.transpona.tonewarp", "Transpona", "1.0.0", "Us", "Fx|Pitch Shift"};
    Info b{"com.transpona.tonewarp", "Other Name", "2.0", "Them", "Fx"};
    Info upper{"COM.transpona.tonewarp", "Transpona", "1.0.0", "Us", "Fx|Pitch Shift"};
    EXPECT_EQ(generateDeterministicUID(a), generateDeterministicUID(b));
    EXPECT_NE(generateDeterministicUID(a), generateDeterministicUID(upper));
}

TEST(PluginInfo, ClassIDCarriesVersionAndVariantBits) {
    for (int n = 0; n < 2000; ++n) {
        ClassID cid = generateDeterministicUID(Info{"id-" + std::to_string(n), "", "", "", ""});
        ASSERT_EQ(cid[6] & 0xF0, 0x40) << n;
        ASSERT_EQ(cid[8] & 0xC0, 0x80) << n;
    }
}

}  // namespace
}  // namespace tessel::plugin
