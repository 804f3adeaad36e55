// Including the headers compiles every size, offset and slot assertion.
#include "tessel/vst3/vst3.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace tessel::vst3 {
namespace {

// Each ID as the sheet declares it, as four 32-bit words.
struct DeclaredID {
    // Passed to SCOPED_TRACE, so a mismatch in the loop reports which row failed.
    const char* name;
    // Refers to the library's constant itself, not a copy, so the comparison reads the very bytes
    // that the rest of the code uses.
    const UID& bytes;
    uint32_t w1, w2, w3, w4;
};

// The words are typed out here a second time, independent of the headers, so a wrong byte in a
// constant shows up as a mismatch. The loop checks just the rows present: a new interface ID needs
// its own row, or nothing here covers it.
const DeclaredID kDeclared[] = {
    {"FUnknown", kFUnknownIID, 0x00000000, 0x00000000, 0xC0000000, 0x00000046},
    {"IPluginBase", kIPluginBaseIID, 0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625},
    {"IPluginFactory", kIPluginFactoryIID, 0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F},
    {"IPluginFactory2", kIPluginFactory2IID, 0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB},
    {"IPluginFactory3", kIPluginFactory3IID, 0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931},
    {"IComponent", kIComponentIID, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802},
    {"IAudioProcessor", kIAudioProcessorIID, 0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D},
    {"IEditController", kIEditControllerIID, 0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E},
    {"IMidiMapping", kIMidiMappingIID, 0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5},
    {"IUnitInfo", kIUnitInfoIID, 0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1},
    {"IConnectionPoint", kIConnectionPointIID, 0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1},
    {"IProcessContextRequirements", kIProcessContextRequirementsIID, 0x2A654303, 0xEF764E3D, 0x95B5FE83,
     0x730EF6D0},
    {"IPlugView", kIPlugViewIID, 0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29},
    {"IPlugViewContentScaleSupport", kIPlugViewContentScaleSupportIID, 0x65ED9690, 0x8AC44525, 0x8AADEF7A,
     0x72EA703F},
    {"IPlugFrame", kIPlugFrameIID, 0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3},
    {"IComponentHandler", kIComponentHandlerIID, 0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6},
    {"IComponentHandler2", kIComponentHandler2IID, 0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC},
    {"IParameterChanges", kIParameterChangesIID, 0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D},
    {"IParamValueQueue", kIParamValueQueueIID, 0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA},
    {"IEventList", kIEventListIID, 0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44},
    {"IBStream", kIBStreamIID, 0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B},
    {"IHostApplication", kIHostApplicationIID, 0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5},
    {"IRunLoop", kIRunLoopIID, 0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389},
    {"ITimerHandler", kITimerHandlerIID, 0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9},
    {"IEventHandler", kIEventHandlerIID, 0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983},
};

// Linux/macOS order: each word most significant byte first.
TEST(Vst3Layout, InterfaceIDsAreTheDeclaredWordsInNonCOMOrder) {
    for (const DeclaredID& d : kDeclared) {
        SCOPED_TRACE(d.name);
        const uint32_t words[4] = {d.w1, d.w2, d.w3, d.w4};
        UID want{};
        for (int w = 0; w < 4; ++w) {
            // Shifts of 24, 16, 8 and 0 take a word apart from its top byte down. For IComponent,
            // 0xE831FF31 gives E8, 31, FF, 31 at indexes 0 to 3, and the second word fills 4 to 7.
            // Shifting instead of copying memory keeps the expected bytes the same on any host
            // byte order.
            for (int b = 0; b < 4; ++b) want[4 * w + b] = static_cast<uint8_t>(words[w] >> (24 - 8 * b));
        }
        EXPECT_EQ(d.bytes, want);
    }
}

TEST(Vst3Layout, IComponentIDMatchesTheSheetsMemoryExample) {
    // The sixteen bytes are spelled out, so this check does not depend on the shifting in the
    // table test and would catch a mistake made there.
    const uint8_t mem[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                             0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    EXPECT_TRUE(SameUID(mem, kIComponentIID));
    EXPECT_FALSE(SameUID(mem, kIAudioProcessorIID));
    // A null ID pointer must compare as unequal and must not be dereferenced.
    EXPECT_FALSE(SameUID(nullptr, kIComponentIID));
}

// An unaligned ID, as hosts may pass, still compares and copies.
TEST(Vst3Layout, IDsAtUnalignedAddressesCompare) {
    // The 8-byte alignment of the buffer makes offset 3 certainly misaligned for 2, 4 and 8 byte
    // loads; without it the address could happen to be aligned. Offset 3 plus 16 bytes ends at 19,
    // inside the 20 bytes.
    alignas(8) char buf[20] = {};
    std::memcpy(buf + 3, kIPluginFactoryIID.data(), 16);
    EXPECT_TRUE(SameUID(buf + 3, kIPluginFactoryIID));
    EXPECT_EQ(ReadUID(buf + 3), kIPluginFactoryIID);
}

}  // namespace
}  // namespace tessel::vst3
