// A plug-in module with one fixed class, built like the product's module.

#include <memory>
#include <string>

#include "tessel/base/containment.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/bridge/module_init.h"
#include "tessel/bridge/plugin.h"
#include "test_processor.h"

namespace {

using namespace tessel;

class TestPlugin final : public bridge::Plugin {
public:
    std::unique_ptr<bridge::Processor> CreateProcessor() override {
        return std::make_unique<bridge::testing::NullProcessor>();
    }
    plugin::Info GetInfo() override {
        // 62 ASCII bytes and a two-byte character on bytes 62-63.
        return plugin::Info{"abc", std::string(62, 'n') + "\xC3\xA9", "1.0.0", "Test Vendor", "Fx"};
    }
};

[[maybe_unused]] const bool registered = [] {
    // The exports must still be held back here: registration comes first.
    if (bridge::ModuleInitialized()) FatalAtLoad("module marked initialised before its registration ran");
    bridge::globalFactoryInfo() = bridge::FactoryInfo{std::string(70, 'v'), "https://example.com/test", "test@example.com"};
    Status st = bridge::RegisterClasses({std::make_shared<TestPlugin>()});
    if (!st.ok()) FatalAtLoad(st.message());
    return true;
}();

}  // namespace
