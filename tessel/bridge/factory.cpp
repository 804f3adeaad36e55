#include "tessel/bridge/factory.h"

#include <cstring>
#include <mutex>
#include <new>

#include "tessel/base/containment.h"
#include "tessel/base/immortal.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/vst3/iids.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

factoryObject* globalFactory = nullptr;

// Serialises creation and the final release, so GetPluginFactory never
// hands out an object that a concurrent release is freeing.
std::mutex& factoryMutex() {
    static Immortal<std::mutex> mu;
    return *mu;
}

factoryObject* self(void* p) { return static_cast<factoryObject*>(p); }

tresult factory_queryInterface(void* p, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPluginFactoryIID)) {
        self(p)->refs.fetch_add(1, std::memory_order_relaxed);
        *obj = p;
        return kResultOk;
    }
    return kNoInterface;
}

uint32 factory_addRef(void* p) { return self(p)->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 factory_release(void* p) {
    factoryObject* f = self(p);
    std::unique_lock<std::mutex> lock(factoryMutex());
    const uint32_t left = f->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        if (globalFactory == f) globalFactory = nullptr;
        lock.unlock();
        delete f;
    }
    return left;
}

tresult factory_getFactoryInfo(void*, PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    return Contain("factory info", kResultFalse, [&] {
        fillFactoryInfo(*info);
        return kResultOk;
    });
}

int32 factory_countClasses(void*) {
    return Contain("class count", int32{0}, [] { return factoryClassCount(); });
}

tresult factory_getClassInfo(void*, int32 index, PClassInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    return Contain("class info", kResultFalse,
                   [&] { return fillClassInfo(index, *info) ? kResultOk : kResultFalse; });
}

tresult factory_createInstance(void*, FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    FUnknown* component = Contain("create instance", static_cast<FUnknown*>(nullptr),
                                  [&] { return createInstanceByClassID(ReadUID(cid)); });
    if (component == nullptr) return kNoInterface;
    const tresult r = component->vtbl->queryInterface(component, iid, obj);
    // The host's reference, if any, is now the only one.
    component->vtbl->release(component);
    if (r == kResultOk) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

}  // namespace

const IPluginFactoryVtbl factoryVtbl = {
    factory_queryInterface, factory_addRef,       factory_release,        factory_getFactoryInfo,
    factory_countClasses,   factory_getClassInfo, factory_createInstance,
};

IPluginFactory* acquireFactory() {
    std::lock_guard<std::mutex> lock(factoryMutex());
    if (globalFactory != nullptr) {
        globalFactory->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        globalFactory = new (std::nothrow) factoryObject{&factoryVtbl, 1};
    }
    return reinterpret_cast<IPluginFactory*>(globalFactory);
}

factoryObject* currentFactory() {
    std::lock_guard<std::mutex> lock(factoryMutex());
    return globalFactory;
}

}  // namespace tessel::bridge
