/*
 * Checks what registering a Product leaves in the bridge's process-wide factory state, and how a
 * refused class is reported back. The registration tests write to that shared state, so they run
 * under a fixture that copies the vendor details beforehand and writes them back afterwards. Other
 * cases ask the plug-in object for its description and for two processors, and read the bundle's
 * metadata files from the build directory.
 */
#include "plugins/tonewarp/product.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "plugins/tonewarp/processor.h"
#include "tessel/bridge/factory_classes.h"

namespace {

using tessel::bridge::FactoryInfo;
using tessel::bridge::globalFactoryInfo;
using tonewarp::Product;

// Product registration changes the framework's globals; each test starts
// from the framework's defaults and puts them back.
class TonewarpProduct : public ::testing::Test {
protected:
    // A copy, not a reference, so later writes to the global leave it untouched. It covers the
    // vendor details but not the class list, so a test that reads the list registers its own
    // product first.
    void SetUp() override { saved = globalFactoryInfo(); }
    void TearDown() override { globalFactoryInfo() = saved; }
    FactoryInfo saved;
};

// A plug-in that registration refuses: the tests below expect the error about its ID, although its
// display name is filled in.
class NamelessPlugin final : public tessel::bridge::Plugin {
public:
    std::unique_ptr<tessel::bridge::Processor> CreateProcessor() override { return nullptr; }
    tessel::plugin::Info GetInfo() override { return tessel::plugin::Info{"", "Nameless", "1.0.0", "V", "Fx"}; }
};

TEST_F(TonewarpProduct, RegistersOneClassWithItsVendor) {
    const Product product = tonewarp::transponaProduct();
    ASSERT_TRUE(product.Register().ok());
    EXPECT_EQ(globalFactoryInfo().Vendor, "Morrowvale");
    EXPECT_EQ(globalFactoryInfo().URL, "https://morrowvale.example/transpona");
    EXPECT_EQ(globalFactoryInfo().Email, "");
    const auto* classes = tessel::bridge::currentFactoryClasses();
    // The checks that follow dereference the pointer and index element 0, so the test has to stop
    // here on null, and on the next line on a wrong count.
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->size(), 1u);
    EXPECT_EQ((*classes)[0].name, "Transpona");
}

TEST_F(TonewarpProduct, RegistrationCases) {
    const FactoryInfo defaults = globalFactoryInfo();
    struct Case {
        const char* what;
        FactoryInfo info;
        bool withPlugin;
        bool nameless;
        // The global state after Register, whether or not it succeeded. The failing case still
        // expects "Vend", because the vendor details stay applied when a class is refused.
        FactoryInfo expected;
        std::string message;
    } cases[] = {
        {"no plug-ins: nothing applied", {"Other", "u", "e"}, false, false, defaults, ""},
        {"all texts empty: defaults stay", {"", "", ""}, true, false, defaults, ""},
        {"only an e-mail: replaces all three", {"", "", "a@b"}, true, false, {"", "", "a@b"}, ""},
        {"failing class", {"Vend", "", ""}, true, true, {"Vend", "", ""},
         "Transponix: register class 0: plugin ID cannot be empty"},
    };
    for (const Case& c : cases) {
        // Without this reset a case would inherit the previous one's result: "a@b" from the e-mail
        // case would still be there for the failing one.
        globalFactoryInfo() = defaults;
        Product p{"Transponix", c.info, {}};
        if (c.withPlugin) {
            if (c.nameless) {
                p.Plugins.push_back(std::make_shared<NamelessPlugin>());
            } else {
                p.Plugins.push_back(std::make_shared<tonewarp::pitchShifterPlugin>());
            }
        }
        const tessel::Status st = p.Register();
        EXPECT_EQ(st.message(), c.message) << c.what;
        EXPECT_EQ(globalFactoryInfo().Vendor, c.expected.Vendor) << c.what;
        EXPECT_EQ(globalFactoryInfo().URL, c.expected.URL) << c.what;
        EXPECT_EQ(globalFactoryInfo().Email, c.expected.Email) << c.what;
        if (!st.ok()) {
            // The refusal of the class is kept as a single cause beneath the prefixed message.
            EXPECT_EQ(st.error().causes().size(), 1u) << c.what;
        }
    }
}

TEST_F(TonewarpProduct, MustRegisterStopsTheModuleOnFailure) {
    Product p{"Transponix", {"V", "", ""}, {std::make_shared<NamelessPlugin>()}};
    // The death test runs the call in a child process, so the exit and its changes to the globals
    // don't reach this one.
    EXPECT_DEATH(p.MustRegister(), "Transponix: register class 0: plugin ID cannot be empty");
}

TEST_F(TonewarpProduct, PluginDescribesItselfAndMakesFreshProcessors) {
    tonewarp::pitchShifterPlugin plugin;
    const auto info = plugin.GetInfo();
    EXPECT_EQ(info.ID, "com.morrowvale.transpona");
    EXPECT_EQ(info.Name, "Transpona");
    EXPECT_EQ(info.Version, "1.0.0");
    EXPECT_EQ(info.Vendor, "Morrowvale");
    EXPECT_EQ(info.Category, "Fx|Pitch Shift");
    auto a = plugin.CreateProcessor();
    auto b = plugin.CreateProcessor();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    auto* pa = dynamic_cast<tonewarp::processor*>(a.get());
    auto* pb = dynamic_cast<tonewarp::processor*>(b.get());
    ASSERT_TRUE(pa && pb);
    // If the two processors shared a parameter, this write would show through both and the
    // normalized values would be equal.
    pa->Pitch()->SetPlain(-5);
    EXPECT_NE(pa->Pitch()->Normalized(), pb->Pitch()->Normalized());
    EXPECT_NE(pa->GetParameters(), pb->GetParameters());
}

TEST(TonewarpBundleMetadata, InfoPlistAndPkgInfo) {
    std::ifstream plist(PLUGIN_BINARY_DIR "/Info.plist");
    ASSERT_TRUE(plist);
    std::stringstream text;
    text << plist.rdbuf();
    for (const char* entry : {"<key>CFBundleExecutable</key>\n\t<string>pitch_tonewarp</string>",
                              "<key>CFBundleIdentifier</key>\n\t<string>com.morrowvale.transpona</string>",
                              "<key>CFBundlePackageType</key>\n\t<string>BNDL</string>",
                              "<key>CFBundleShortVersionString</key>\n\t<string>1.0.0</string>"})
        EXPECT_NE(text.str().find(entry), std::string::npos) << entry;
    EXPECT_EQ(text.str().find('@'), std::string::npos);  // every placeholder filled
    std::ifstream pkg(PLUGIN_BINARY_DIR "/PkgInfo");
    // The extra parentheses keep this from being parsed as a function declaration. The iterators
    // don't skip whitespace, so even a trailing newline in the file would fail the comparison.
    std::string content((std::istreambuf_iterator<char>(pkg)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "BNDL????");
}

}  // namespace
