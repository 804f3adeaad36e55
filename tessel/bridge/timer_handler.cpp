/*
 * Connects the shared run loop handler to the host's timer interface: startHostTimer registers a
 * handler whose table leads each tick to the callback under its handle, and stopHostTimer undoes
 * that. The handle itself stays the caller's to delete.
 */
#include "tessel/bridge/timer_handler.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

// [main] Runs the callback under the handle, unless stopped.
void timer_onTimer(void* self) { handlerimpl::run<timerHandler>(self, "ITimerHandler.onTimer"); }

}  // namespace

const ITimerHandlerVtbl timer_vtable = {handlerimpl::queryInterface<timerHandler, kITimerHandlerIID>,
                                        handlerimpl::addRef<timerHandler>, handlerimpl::release<timerHandler>,
                                        timer_onTimer};

timerHandler* startHostTimer(IPlugFrame* frame, uintptr_t h, uint64_t ms) {
    IRunLoop* loop = runLoopOf(frame);
    if (loop == nullptr) return nullptr;
    tresult answer = kResultOk;
    return startOn<timerHandler>(
        loop, &timer_vtable, h,
        [ms](IRunLoop* l, timerHandler* t) {
            // The cast relies on vtbl being the handler's first member, so the host finds the
            // function table where an ITimerHandler has it.
            return l->vtbl->registerTimer(l, reinterpret_cast<ITimerHandler*>(t), ms);
        },
        &answer);
}

void stopHostTimer(timerHandler* t) {
    stopOn(t, [](IRunLoop* l, timerHandler* h) { l->vtbl->unregisterTimer(l, reinterpret_cast<ITimerHandler*>(h)); });
}

}  // namespace tessel::bridge
