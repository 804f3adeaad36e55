#pragma once

// The editor view the host sees: an IPlugView face (the object's address)
// and an IPlugViewContentScaleSupport face, with a count of its own. It
// holds one reference to the component it was made from, the host's frame,
// and the handle of its bridge; every method forwards to the bridge on the
// host's main thread.

#include <atomic>
#include <cstdint>

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct componentWrapper;
struct viewObject;

struct viewScaleFace {
    const vst3::IPlugViewContentScaleSupportVtbl* vtbl;
    viewObject* object;
};

struct viewObject {
    const vst3::IPlugViewVtbl* vtbl;
    viewScaleFace scale;
    std::atomic<uint32_t> refs;
    uintptr_t bridge;                    // handle of the editorViewBridge
    vst3::IEditController* controller;   // one reference to the component
    vst3::IPlugFrame* frame;             // counted reference, or null
    uint8_t scaleSupported;              // the editor offers ScalableEditor
};

extern const vst3::IPlugViewVtbl view_vtable;
extern const vst3::IPlugViewContentScaleSupportVtbl view_scale_vtable;

inline vst3::IPlugView* viewFace(viewObject* o) { return reinterpret_cast<vst3::IPlugView*>(o); }

// [main] The view for createView("editor") on the instance of w, reached
// through its controller face: count 1, or null when the processor makes no
// editor, the editor's initial size is below 1 × 1, or memory runs out.
vst3::IPlugView* createView(componentWrapper& w, vst3::IEditController* controller);

}  // namespace tessel::bridge
