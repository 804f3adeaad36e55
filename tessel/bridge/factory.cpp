#include "tessel/bridge/factory.h"

#include <cstring>
#include <mutex>
#include <new>

#include "tessel/base/containment.h"
#include "tessel/base/immortal.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/bridge/host_refs.h"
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
factoryObject* owner(void* p) { return static_cast<factory3Face*>(p)->object; }

// Shared by both faces: FUnknown and IPluginFactory give the first face,
// IPluginFactory2 and IPluginFactory3 the second.
tresult queryFactory(factoryObject* f, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    void* face = nullptr;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPluginFactoryIID)) {
        face = f;
    } else if (SameUID(iid, kIPluginFactory2IID) || SameUID(iid, kIPluginFactory3IID)) {
        face = &f->factory3;
    }
    if (face == nullptr) return kNoInterface;
    f->refs.fetch_add(1, std::memory_order_relaxed);
    *obj = face;
    return kResultOk;
}

uint32 addRefFactory(factoryObject* f) { return f->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 releaseFactory(factoryObject* f) {
    std::unique_lock<std::mutex> lock(factoryMutex());
    const uint32_t left = f->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        if (globalFactory == f) globalFactory = nullptr;
        lock.unlock();
        FUnknown* context = f->hostContext.exchange(nullptr);
        ContainVoid("factory release", [&] { releaseHostObject(context); });
        delete f;
    }
    return left;
}

tresult factory_queryInterface(void* p, const char8* iid, void** obj) { return queryFactory(self(p), iid, obj); }
uint32 factory_addRef(void* p) { return addRefFactory(self(p)); }
uint32 factory_release(void* p) { return releaseFactory(self(p)); }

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

// The three class descriptions: null record kInvalidArgument, otherwise
// zeroed first and kResultFalse for an index outside the list.
template <typename Record, typename Fill>
tresult classInfo(std::string_view label, int32 index, Record* info, Fill fill) {
    if (info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    return Contain(label, kResultFalse, [&] { return fill(index, *info) ? kResultOk : kResultFalse; });
}

tresult factory_getClassInfo(void*, int32 index, PClassInfo* info) {
    return classInfo("class info", index, info, fillClassInfo);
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

// The second face.

tresult factory3_queryInterface(void* p, const char8* iid, void** obj) { return queryFactory(owner(p), iid, obj); }
uint32 factory3_addRef(void* p) { return addRefFactory(owner(p)); }
uint32 factory3_release(void* p) { return releaseFactory(owner(p)); }

tresult factory_getClassInfo2(void*, int32 index, PClassInfo2* info) {
    return classInfo("class info 2", index, info, fillClassInfo2);
}

tresult factory_getClassInfoUnicode(void*, int32 index, PClassInfoW* info) {
    return classInfo("class info unicode", index, info, fillClassInfoW);
}

// Keeps the context with a reference of ours; a later call replaces it
// (null drops it).
tresult factory_setHostContext(void* p, FUnknown* context) {
    factoryObject* f = owner(p);
    return Contain("set host context", kResultFalse, [&] {
        retainHostObject(context);
        releaseHostObject(f->hostContext.exchange(context));
        return kResultOk;
    });
}

}  // namespace

const IPluginFactoryVtbl factoryVtbl = {
    factory_queryInterface, factory_addRef,       factory_release,        factory_getFactoryInfo,
    factory_countClasses,   factory_getClassInfo, factory_createInstance,
};

const IPluginFactory3Vtbl factory3Vtbl = {
    factory3_queryInterface, factory3_addRef,        factory3_release,
    factory_getFactoryInfo,  factory_countClasses,   factory_getClassInfo,
    factory_createInstance,  factory_getClassInfo2,  factory_getClassInfoUnicode,
    factory_setHostContext,
};

IPluginFactory* acquireFactory() {
    std::lock_guard<std::mutex> lock(factoryMutex());
    if (globalFactory != nullptr) {
        globalFactory->refs.fetch_add(1, std::memory_order_relaxed);
    } else if (auto* f = new (std::nothrow) factoryObject{&factoryVtbl, {&factory3Vtbl, nullptr}, {1}, {nullptr}}) {
        f->factory3.object = f;
        globalFactory = f;
    }
    return reinterpret_cast<IPluginFactory*>(globalFactory);
}

factoryObject* currentFactory() {
    std::lock_guard<std::mutex> lock(factoryMutex());
    return globalFactory;
}

}  // namespace tessel::bridge
