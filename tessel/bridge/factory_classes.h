#pragma once

// The framework side of the factory: vendor information, the published
// class list and the queries the factory's table methods forward to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bridge/plugin.h"
#include "tessel/plugin/info.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/records.h"

namespace tessel::bridge {

struct FactoryInfo {
    std::string Vendor;
    std::string URL;
    std::string Email;
};

// Defaults of the framework until product registration replaces them, which
// it does during module initialisation only; read without locking later.
// A function so that static initialisers of other files may use it.
FactoryInfo& globalFactoryInfo();

struct factoryClass {
    std::shared_ptr<Plugin> plugin;
    plugin::ClassID cid{};
    std::string name;
    // What the richer class descriptions add: Info.Category as the
    // sub-categories, Info.Version and Info.Vendor.
    std::string subCategories;
    std::string version;
    std::string vendor;
};

// The SDK version the class descriptions name: our own framework's.
inline constexpr const char* kSdkVersion = "tessel 1.0";

using factoryClassList = std::vector<factoryClass>;

// Validates every plug-in and publishes the new class list with one atomic
// store. On an error nothing is published and the earlier list stays.
Status RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins);

// The current list, or null before any registration. Published lists are
// never freed, so the pointer stays valid.
const factoryClassList* currentFactoryClasses();

// Queries behind the factory's table methods.
int32_t factoryClassCount();
void fillFactoryInfo(vst3::PFactoryInfo& info);
// False for an index outside the list; info is left as it was then.
bool fillClassInfo(int32_t index, vst3::PClassInfo& info);
// [any] The richer descriptions: category "Audio Module Class" as above,
// sub-categories, vendor and version from the class's Info, our SDK version.
bool fillClassInfo2(int32_t index, vst3::PClassInfo2& info);
// [any] As fillClassInfo2, with the name, vendor and versions in UTF-16.
bool fillClassInfoW(int32_t index, vst3::PClassInfoW& info);
// The component object for a registered class ID with one reference owned
// by the caller, or null when there is no instance.
vst3::FUnknown* createInstanceByClassID(const plugin::ClassID& cid);

}  // namespace tessel::bridge
