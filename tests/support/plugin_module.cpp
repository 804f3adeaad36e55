/*
 * Loads a plug-in library, runs its entry function and keeps one reference to its factory for
 * creating objects. Opening goes step by step, and each step stores what the destructor must undo,
 * so an early return cleans up just the steps that were done. The other methods use the handle and
 * factory without checks, relying on open to return only complete modules.
 */
#include "tests/support/plugin_module.h"

#include <dlfcn.h>

namespace testhost {

using namespace tessel::vst3;

std::unique_ptr<PluginModule> PluginModule::open(const std::string& path, std::string& error) {
    std::unique_ptr<PluginModule> m(new PluginModule());
    // RTLD_NOW makes unresolved symbols fail here, with a message, rather than at some later call.
    m->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->handle_ == nullptr) {
        const char* why = dlerror();
        error = "dlopen " + path + ": " + (why != nullptr ? why : "failed");
        return nullptr;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m->handle_, "ModuleEntry"));
    auto exitFn = reinterpret_cast<bool (*)()>(dlsym(m->handle_, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(m->handle_, "GetPluginFactory"));
    const char* missing = entry == nullptr    ? "ModuleEntry"
                          : exitFn == nullptr ? "ModuleExit"
                          : getFactory == nullptr ? "GetPluginFactory"
                                                  : nullptr;
    if (missing != nullptr) {
        error = path + ": missing export " + missing;
        return nullptr;  // the destructor closes the library
    }
    if (!entry(m->handle_)) {
        error = path + ": ModuleEntry returned false";
        return nullptr;
    }
    // Set only once ModuleEntry has succeeded, so the destructor does not call ModuleExit after a
    // failed entry.
    m->exit_ = exitFn;
    IPluginFactory* returned = getFactory();
    if (returned == nullptr) {
        error = path + ": GetPluginFactory returned null";
        return nullptr;
    }
    m->factory_ = query<IPluginFactory>(returned, kIPluginFactoryIID);
    Release(returned);
    if (m->factory_ == nullptr) {
        error = path + ": factory does not answer IPluginFactory";
        return nullptr;
    }
    return m;
}

PluginModule::~PluginModule() {
    // The factory's code lives in the library, so it must be released before ModuleExit runs and
    // before dlclose unmaps it.
    if (factory_ != nullptr) Release(factory_);
    if (exit_ != nullptr) exit_();
    if (handle_ != nullptr) dlclose(handle_);
}

void* PluginModule::symbol(const char* name) const { return dlsym(handle_, name); }

int32_t PluginModule::countClasses() const { return factory_->vtbl->countClasses(factory_); }

std::optional<PClassInfo> PluginModule::classInfo(int32_t index) const {
    PClassInfo info{};
    if (factory_->vtbl->getClassInfo(factory_, index, &info) != kResultOk) return std::nullopt;
    return info;
}

void* PluginModule::createInstance(const UID& cid, const UID& iid, tresult* result) const {
    void* obj = nullptr;
    tresult r = factory_->vtbl->createInstance(factory_, IidArg(cid), IidArg(iid), &obj);
    if (result != nullptr) *result = r;
    // The object counts only if the call succeeded; whatever a failing factory left in obj is
    // dropped.
    return r == kResultOk ? obj : nullptr;
}

}  // namespace testhost
