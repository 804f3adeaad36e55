/*
 * Asks the host's frame for its run loop through queryInterface; the caller must release the
 * reference it gets or hand it on.
 */
#include "tessel/bridge/run_loop_handler.h"

namespace tessel::bridge {

using namespace tessel::vst3;

IRunLoop* runLoopOf(IPlugFrame* frame) {
    if (frame == nullptr) return nullptr;
    void* out = nullptr;
    if (frame->vtbl->queryInterface(frame, reinterpret_cast<const char8*>(kIRunLoopIID.data()), &out) != kResultOk)
        return nullptr;
    return static_cast<IRunLoop*>(out);
}

}  // namespace tessel::bridge
