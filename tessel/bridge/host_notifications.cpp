#include "tessel/bridge/host_notifications.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/host_refs.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/stream.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

FUnknown* unknown(IComponentHandler* h) { return reinterpret_cast<FUnknown*>(h); }

// Runs call(handler, table) on a retained reference, if there is a handler
// with a table.
template <typename F>
void withHandler(componentWrapper& w, F&& call) {
    IComponentHandler* h = retainComponentHandler(w);
    if (h == nullptr) return;
    if (h->vtbl != nullptr) call(h, *h->vtbl);
    releaseHostObject(unknown(h));
}

}  // namespace

void setComponentHandler(componentWrapper& w, IComponentHandler* handler) {
    retainHostObject(unknown(handler));
    IComponentHandler* old = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(w.handlerMu);
        old = std::exchange(w.componentHandler, handler);
    }
    releaseHostObject(unknown(old));
}

void releaseComponentHandler(componentWrapper& w) { setComponentHandler(w, nullptr); }

IComponentHandler* retainComponentHandler(componentWrapper& w) {
    std::shared_lock<std::shared_mutex> lock(w.handlerMu);
    IComponentHandler* h = w.componentHandler;
    retainHostObject(unknown(h));
    return h;
}

void notifyParamBeginEdit(componentWrapper& w, uint32_t id) {
    withHandler(w, [&](IComponentHandler* h, const IComponentHandlerVtbl& t) {
        if (t.beginEdit != nullptr) t.beginEdit(h, id);
    });
}

void notifyParamPerformEdit(componentWrapper& w, uint32_t id, double value) {
    withHandler(w, [&](IComponentHandler* h, const IComponentHandlerVtbl& t) {
        if (t.performEdit != nullptr) t.performEdit(h, id, value);
    });
}

void notifyParamEndEdit(componentWrapper& w, uint32_t id) {
    withHandler(w, [&](IComponentHandler* h, const IComponentHandlerVtbl& t) {
        if (t.endEdit != nullptr) t.endEdit(h, id);
    });
}

void notifyLatencyChanged(componentWrapper& w) {
    withHandler(w, [&](IComponentHandler* h, const IComponentHandlerVtbl& t) {
        if (t.restartComponent != nullptr) t.restartComponent(h, kLatencyChanged);
    });
}

Status markEditorDirty(componentWrapper& w) {
    IComponentHandler* h = retainComponentHandler(w);
    if (h == nullptr) return Errorf("mark editor dirty: no component handler: {}", ErrNotImplemented);
    void* out = nullptr;
    tresult r = kNoInterface;
    if (h->vtbl != nullptr && h->vtbl->queryInterface != nullptr)
        r = h->vtbl->queryInterface(h, reinterpret_cast<const char8*>(kIComponentHandler2IID.data()), &out);
    releaseHostObject(unknown(h));
    if (r != kResultOk || out == nullptr)
        return Errorf("mark editor dirty: host has no IComponentHandler2: {}", ErrNotImplemented);
    auto* h2 = static_cast<IComponentHandler2*>(out);
    tresult dirty = kNotImplemented;
    if (h2->vtbl != nullptr && h2->vtbl->setDirty != nullptr) dirty = h2->vtbl->setDirty(h2, 1);
    releaseHostObject(static_cast<FUnknown*>(out));
    if (dirty != kResultOk) return Errorf("mark editor dirty: host returned {}: {}", dirty, ErrNotImplemented);
    return OK();
}

}  // namespace tessel::bridge
