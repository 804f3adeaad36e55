#include "tessel/bridge/timer_handler.h"

#include <new>

#include "tessel/base/containment.h"
#include "tessel/bridge/handle_table.h"
#include "tessel/vst3/iids.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

timerHandler* handlerOf(void* self) { return static_cast<timerHandler*>(self); }

// [any] Its own count, freed at 0.
uint32 timer_addRef(void* self) { return handlerOf(self)->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 timer_release(void* self) {
    timerHandler* t = handlerOf(self);
    const uint32 left = t->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete t;
    return left;
}

// [any] Itself for FUnknown and ITimerHandler.
tresult timer_queryInterface(void* self, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    if (!SameUID(iid, kFUnknownIID) && !SameUID(iid, kITimerHandlerIID)) return kNoInterface;
    timer_addRef(self);
    *obj = self;
    return kResultOk;
}

// [main] Runs the callback under the handle, unless stopped.
void timer_onTimer(void* self) {
    timerHandler* t = handlerOf(self);
    const uintptr_t h = t->callback.load(std::memory_order_acquire);
    if (h == 0) return;
    // Kept for the call: the callback may stop this timer.
    timer_addRef(self);
    ContainVoid("ITimerHandler.onTimer", [&] {
        if (std::shared_ptr<const timerCallback> cb = lookupTimerCallback(h); cb && *cb) (*cb)();
    });
    timer_release(self);
}

void releaseRunLoop(IRunLoop* loop) { loop->vtbl->release(loop); }

}  // namespace

const ITimerHandlerVtbl timer_vtable = {timer_queryInterface, timer_addRef, timer_release, timer_onTimer};

timerHandler* startHostTimer(IPlugFrame* frame, uintptr_t h, uint64_t ms) {
    if (frame == nullptr) return nullptr;
    void* out = nullptr;
    if (frame->vtbl->queryInterface(frame, reinterpret_cast<const char8*>(kIRunLoopIID.data()), &out) != kResultOk ||
        out == nullptr)
        return nullptr;
    auto* loop = static_cast<IRunLoop*>(out);
    auto* t = new (std::nothrow) timerHandler{&timer_vtable, loop, {1}, {h}};
    if (t == nullptr) {
        releaseRunLoop(loop);
        return nullptr;
    }
    if (loop->vtbl->registerTimer(loop, reinterpret_cast<ITimerHandler*>(t), ms) == kResultOk) return t;
    t->callback.store(0, std::memory_order_release);
    timer_release(t);
    releaseRunLoop(loop);
    return nullptr;
}

void stopHostTimer(timerHandler* t) {
    t->callback.store(0, std::memory_order_release);
    IRunLoop* loop = t->runLoop;
    loop->vtbl->unregisterTimer(loop, reinterpret_cast<ITimerHandler*>(t));
    releaseRunLoop(loop);
    timer_release(t);
}

}  // namespace tessel::bridge
