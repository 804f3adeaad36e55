/*
 * Describes the plug-in and registers it with the bridge: transponaProduct builds the product, and
 * MustRegister runs Register and aborts the process on failure. No engine stream is opened here;
 * the processor gets the opener and calls it during set-up.
 */
#include "plugins/tonewarp/product.h"

#include "plugins/tonewarp/engine_stream.h"
#include "plugins/tonewarp/processor.h"
#include "tessel/base/containment.h"

namespace tonewarp {

std::unique_ptr<tessel::bridge::Processor> pitchShifterPlugin::CreateProcessor() {
    return std::make_unique<processor>(openStream);
}

tessel::plugin::Info pitchShifterPlugin::GetInfo() {
    return tessel::plugin::Info{kPluginID, "Transpona", "1.0.0", "Morrowvale", "Fx|Pitch Shift"};
}

tessel::Status Product::Register() const {
    if (Plugins.empty()) return tessel::OK();
    if (!Factory.Vendor.empty() || !Factory.URL.empty() || !Factory.Email.empty())
        tessel::bridge::globalFactoryInfo() = Factory;
    tessel::Status st = tessel::bridge::RegisterClasses(Plugins);
    // Errorf keeps the registration error as a wrapped cause, so is() still finds it behind the
    // prefixed text.
    if (!st.ok()) return tessel::Errorf("{}: {}", DisplayName, st.error());
    return tessel::OK();
}

void Product::MustRegister() const {
    tessel::Status st = Register();
    if (!st.ok()) tessel::FatalAtLoad(st.message());
}

Product transponaProduct() {
    return Product{"Transponix", {"Morrowvale", kVendorURL, ""}, {std::make_shared<pitchShifterPlugin>()}};
}

}  // namespace tonewarp
