#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/bridge/plugin.h"

namespace tonewarp {

inline constexpr const char* kPluginID = "com.morrowvale.transpona";
inline constexpr const char* kVendorURL = "https://morrowvale.example/transpona";

// The pitch shifter class: describes itself and makes a new processor,
// bound to the engine opener, on every request.
class pitchShifterPlugin final : public tessel::bridge::Plugin {
public:
    std::unique_ptr<tessel::bridge::Processor> CreateProcessor() override;
    tessel::plugin::Info GetInfo() override;
};

// What the module registers with the factory when it is loaded.
struct Product {
    std::string DisplayName;
    tessel::bridge::FactoryInfo Factory;
    std::vector<std::shared_ptr<tessel::bridge::Plugin>> Plugins;

    tessel::Status Register() const;
    // Register, with a failure stopping the module during its loading.
    void MustRegister() const;
};

// The module's product: "Transponix" by Morrowvale with one pitch shifter.
Product transponaProduct();

}  // namespace tonewarp
