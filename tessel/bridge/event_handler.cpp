#include "tessel/bridge/event_handler.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

// [main] The descriptor can be read: runs the callback under the handle,
// unless stopped.
void event_onFDIsSet(void* self, FileDescriptor) { handlerimpl::run<eventHandler>(self, "IEventHandler.onFDIsSet"); }

}  // namespace

const IEventHandlerVtbl event_handler_vtable = {handlerimpl::queryInterface<eventHandler, kIEventHandlerIID>,
                                                handlerimpl::addRef<eventHandler>,
                                                handlerimpl::release<eventHandler>, event_onFDIsSet};

eventHandler* startHostEventHandler(IRunLoop* loop, uintptr_t h, int32_t fd, tresult* answer) {
    return startOn<eventHandler>(
        loop, &event_handler_vtable, h,
        [fd](IRunLoop* l, eventHandler* e) {
            return l->vtbl->registerEventHandler(l, reinterpret_cast<IEventHandler*>(e), fd);
        },
        answer);
}

void stopHostEventHandler(eventHandler* e) {
    stopOn(e, [](IRunLoop* l, eventHandler* h) {
        l->vtbl->unregisterEventHandler(l, reinterpret_cast<IEventHandler*>(h));
    });
}

}  // namespace tessel::bridge
