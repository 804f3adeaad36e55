#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/com.h"
#include "tessel/vst3/records.h"

namespace testhost {

// A plug-in module loaded as a Linux host loads it: dlopen, ModuleEntry,
// GetPluginFactory, a queryInterface for IPluginFactory (keeping that
// reference, releasing the returned one). Destruction releases the factory,
// calls ModuleExit and closes the library.
class PluginModule {
public:
    // Null with `error` set when any step fails.
    static std::unique_ptr<PluginModule> open(const std::string& path, std::string& error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    vst3::IPluginFactory* factory() const { return factory_; }
    void* handle() const { return handle_; }
    // Any other export, or null.
    void* symbol(const char* name) const;

    int32_t countClasses() const;
    std::optional<vst3::PClassInfo> classInfo(int32_t index) const;

    // createInstance through the factory's table: the object with one
    // reference, or null (the factory's result in *result if given).
    void* createInstance(const vst3::UID& cid, const vst3::UID& iid, vst3::tresult* result = nullptr) const;
    template <class T>
    T* create(const vst3::UID& cid, const vst3::UID& iid) const {
        return static_cast<T*>(createInstance(cid, iid));
    }
    vst3::IComponent* createComponent(const vst3::UID& cid) const {
        return create<vst3::IComponent>(cid, vst3::kIComponentIID);
    }

private:
    PluginModule() = default;

    void* handle_ = nullptr;
    vst3::IPluginFactory* factory_ = nullptr;
    bool (*exit_)() = nullptr;
};

}  // namespace testhost
