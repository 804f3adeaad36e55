#pragma once

// What the handler objects a view hands the host's run loop have in common
// (ITimerHandler and IEventHandler): a function table, the run loop they
// were registered with (a counted reference of their own, so that stopping
// works after the host's setFrame(nullptr)), a count, and the handle of the
// callback they run, 0 once stopped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "tessel/base/containment.h"
#include "tessel/bridge/handle_table.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

template <class Vtbl>
struct runLoopHandler {
    const Vtbl* vtbl;
    vst3::IRunLoop* runLoop;  // counted reference
    std::atomic<uint32_t> refs;
    std::atomic<uintptr_t> callback;  // handle of the callback; 0 once stopped
};

// [main] The IRunLoop of the host's frame, as a counted reference; null
// without a frame or when the frame offers none.
vst3::IRunLoop* runLoopOf(vst3::IPlugFrame* frame);

namespace handlerimpl {

template <class H>
H* of(void* self) {
    return static_cast<H*>(self);
}

// [any] The handler's own count; the thread that brings it to 0 frees it.
template <class H>
vst3::uint32 addRef(void* self) {
    return of<H>(self)->refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <class H>
vst3::uint32 release(void* self) {
    H* h = of<H>(self);
    const vst3::uint32 left = h->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete h;
    return left;
}

// [any] Itself for FUnknown and its own interface.
template <class H, const vst3::UID& Iid>
vst3::tresult queryInterface(void* self, const vst3::char8* iid, void** obj) {
    if (obj == nullptr) return vst3::kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return vst3::kInvalidArgument;
    if (!vst3::SameUID(iid, vst3::kFUnknownIID) && !vst3::SameUID(iid, Iid)) return vst3::kNoInterface;
    addRef<H>(self);
    *obj = self;
    return vst3::kResultOk;
}

// [main] Runs the callback under the handle, unless stopped; contained
// under label.
template <class H>
void run(void* self, std::string_view label) {
    H* h = of<H>(self);
    const uintptr_t cb = h->callback.load(std::memory_order_acquire);
    if (cb == 0) return;
    // Kept for the call: the callback may stop this handler.
    addRef<H>(self);
    ContainVoid(label, [&] {
        if (std::shared_ptr<const runLoopCallback> f = lookupRunLoopCallback(cb); f && *f) (*f)();
    });
    release<H>(self);
}

}  // namespace handlerimpl

// [main] A handler for the callback under handle cb, registered on loop by
// reg(loop, handler); it takes over the caller's reference to loop. Null,
// with that reference dropped, when it cannot be made or reg answers other
// than kResultOk (the answer is left in *answer).
template <class H, class Vtbl, class Register>
H* startOn(vst3::IRunLoop* loop, const Vtbl* table, uintptr_t cb, Register reg, vst3::tresult* answer) {
    *answer = vst3::kOutOfMemory;
    auto* h = new (std::nothrow) H{table, loop, {1}, {cb}};
    if (h != nullptr) {
        *answer = reg(loop, h);
        if (*answer == vst3::kResultOk) return h;
        h->callback.store(0, std::memory_order_release);
        handlerimpl::release<H>(h);
    }
    loop->vtbl->release(loop);
    return nullptr;
}

// [main] Later calls do nothing; unreg(loop, handler) unregisters it, then
// the run loop and the handler's own reference go.
template <class H, class Unregister>
void stopOn(H* h, Unregister unreg) {
    h->callback.store(0, std::memory_order_release);
    vst3::IRunLoop* loop = h->runLoop;
    unreg(loop, h);
    loop->vtbl->release(loop);
    handlerimpl::release<H>(h);
}

}  // namespace tessel::bridge
