#include "tessel/bridge/view_object.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "tessel/base/containment.h"
#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/handle_table.h"
#include "tessel/bridge/view_bridge.h"
#include "tessel/vst3/iids.h"

namespace tessel::bridge {

namespace {

using namespace tessel::vst3;

viewObject* viewOf(void* self) { return static_cast<viewObject*>(self); }
viewObject* viewOfScale(void* self) { return static_cast<viewScaleFace*>(self)->object; }

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Runs fn on the view's bridge under containment; a contained failure, or
// a bridge that is gone, answers `failed`. The bridge is kept for the call.
template <typename R, typename F>
R entry(viewObject* o, std::string_view label, R failed, F&& fn) {
    return Contain(label, failed, [&]() -> R {
        std::shared_ptr<editorViewBridge> b = lookupViewBridge(o->bridge);
        if (!b) return failed;
        return fn(*b);
    });
}

template <class Capability>
Capability* capability(editorViewBridge& b) {
    return dynamic_cast<Capability*>(b.view.get());
}

// The editor's input capability while attached, else null.
EditorInput* input(editorViewBridge& b) {
    return b.attachment == editorAttachment::attached ? capability<EditorInput>(b) : nullptr;
}

// [main] At count 0: the bridge removes the editor (if attached) and lets
// go of the view; then the frame and the component reference go.
void destroyView(viewObject* o) {
    std::shared_ptr<editorViewBridge> b;
    ContainVoid("IPlugView.release", [&] {
        b = lookupViewBridge(o->bridge);
        if (b) b->Destroy();
        deleteHandle(o->bridge);
    });
    if (o->frame != nullptr) o->frame->vtbl->release(o->frame);
    if (b) {
        b->keepController(o->controller);
    } else {
        o->controller->vtbl->release(o->controller);
    }
    delete o;
    ContainVoid("IPlugView.release", [&] { b.reset(); });
}

uint32 addRefView(viewObject* o) { return o->refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 releaseView(viewObject* o) {
    const uint32 left = o->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) destroyView(o);
    return left;
}

// [any] The view face for FUnknown and IPlugView, the scale face when the
// editor can scale.
tresult queryView(viewObject* o, const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    void* face = nullptr;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPlugViewIID)) {
        face = o;
    } else if (SameUID(iid, kIPlugViewContentScaleSupportIID) && o->scaleSupported != 0) {
        face = &o->scale;
    }
    if (face == nullptr) return kNoInterface;
    addRefView(o);
    *obj = face;
    return kResultOk;
}

tresult view_queryInterface(void* self, const char8* iid, void** obj) { return queryView(viewOf(self), iid, obj); }
// [any] The view's own count; the thread that brings it to 0 destroys it.
uint32 view_addRef(void* self) { return addRefView(viewOf(self)); }
uint32 view_release(void* self) { return releaseView(viewOf(self)); }

// [main] kResultTrue when the editor runs on that platform.
tresult view_isPlatformTypeSupported(void* self, FIDString type) {
    if (type == nullptr) return kResultFalse;
    return entry(viewOf(self), "IPlugView.isPlatformTypeSupported", kResultFalse, [&](editorViewBridge& b) {
        return b.view->SupportsPlatform(type) ? kResultTrue : kResultFalse;
    });
}

// [main] Opens the editor in the host's parent view; kResultFalse when it
// is attached already, refuses the platform or fails.
tresult view_attached(void* self, void* parent, FIDString type) {
    if (parent == nullptr || type == nullptr) return kInvalidArgument;
    return entry(viewOf(self), "IPlugView.attached", kResultFalse, [&](editorViewBridge& b) {
        return b.Attach(type, reinterpret_cast<uintptr_t>(parent)) ? kResultOk : kResultFalse;
    });
}

// [main] Closes the editor; kResultFalse when it was not attached.
tresult view_removed(void* self) {
    return entry(viewOf(self), "IPlugView.removed", kResultFalse,
                 [](editorViewBridge& b) { return b.Remove() ? kResultOk : kResultFalse; });
}

// [main] Forwarded to an attached editor with EditorInput.
tresult view_onWheel(void* self, float distance) {
    return entry(viewOf(self), "IPlugView.onWheel", kResultFalse, [&](editorViewBridge& b) {
        EditorInput* in = input(b);
        return in != nullptr && in->OnWheel(distance) ? kResultTrue : kResultFalse;
    });
}

tresult onKey(void* self, std::string_view label, char16 key, int16 keyCode, int16 modifiers, bool down) {
    return entry(viewOf(self), label, kResultFalse, [&](editorViewBridge& b) {
        EditorInput* in = input(b);
        return in != nullptr && in->OnKey(EditorKey{key, keyCode, modifiers}, down) ? kResultTrue : kResultFalse;
    });
}

// [main] Forwarded to an attached editor with EditorInput.
tresult view_onKeyDown(void* self, char16 key, int16 keyCode, int16 modifiers) {
    return onKey(self, "IPlugView.onKeyDown", key, keyCode, modifiers, true);
}

// [main] Forwarded to an attached editor with EditorInput.
tresult view_onKeyUp(void* self, char16 key, int16 keyCode, int16 modifiers) {
    return onKey(self, "IPlugView.onKeyUp", key, keyCode, modifiers, false);
}

// [main] The view's rectangle as last set.
tresult view_getSize(void* self, ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    return entry(viewOf(self), "IPlugView.getSize", kResultFalse, [&](editorViewBridge& b) {
        *size = b.rect;
        return kResultOk;
    });
}

// [main] The host resized the view; the rectangle is kept exactly as given
// once the editor accepts its size.
tresult view_onSize(void* self, ViewRect* newSize) {
    if (newSize == nullptr) return kInvalidArgument;
    const int64_t w = int64_t(newSize->right) - newSize->left;
    const int64_t h = int64_t(newSize->bottom) - newSize->top;
    if (!fitsInt32(w) || !fitsInt32(h) || w <= 0 || h <= 0) return kInvalidArgument;
    return entry(viewOf(self), "IPlugView.onSize", kResultFalse, [&](editorViewBridge& b) {
        if (Status st = b.view->Resize(EditorSize{int32_t(w), int32_t(h)}); !st.ok()) return kResultFalse;
        b.rect = *newSize;
        return kResultOk;
    });
}

// [main] Forwarded to an attached editor with EditorInput.
tresult view_onFocus(void* self, TBool state) {
    return entry(viewOf(self), "IPlugView.onFocus", kResultFalse, [&](editorViewBridge& b) {
        EditorInput* in = input(b);
        if (in == nullptr) return kResultFalse;
        in->OnFocus(state != 0);
        return kResultOk;
    });
}

// [main] Keeps one reference to the host's frame (null lets go of it).
tresult view_setFrame(void* self, IPlugFrame* frame) {
    viewObject* o = viewOf(self);
    if (frame == o->frame) return kResultOk;
    if (frame != nullptr) frame->vtbl->addRef(frame);
    IPlugFrame* old = std::exchange(o->frame, frame);
    if (old != nullptr) old->vtbl->release(old);
    return kResultOk;
}

// [main] kResultTrue when the editor offers ResizableEditor.
tresult view_canResize(void* self) {
    return entry(viewOf(self), "IPlugView.canResize", kResultFalse, [](editorViewBridge& b) {
        return capability<ResizableEditor>(b) != nullptr ? kResultTrue : kResultFalse;
    });
}

// [main] The nearest size the editor accepts, placed at rect's top-left.
tresult view_checkSizeConstraint(void* self, ViewRect* rect) {
    if (rect == nullptr) return kInvalidArgument;
    const int64_t w = int64_t(rect->right) - rect->left;
    const int64_t h = int64_t(rect->bottom) - rect->top;
    if (!fitsInt32(w) || !fitsInt32(h)) return kInvalidArgument;
    return entry(viewOf(self), "IPlugView.checkSizeConstraint", kResultFalse, [&](editorViewBridge& b) {
        ResizableEditor* r = capability<ResizableEditor>(b);
        if (r == nullptr) return kResultFalse;
        const EditorSize c = r->ConstrainSize(EditorSize{int32_t(w), int32_t(h)});
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        if (c.Width < 1 || c.Height < 1 || rect->left + int64_t(c.Width) > kMax || rect->top + int64_t(c.Height) > kMax)
            return kResultFalse;
        rect->right = rect->left + c.Width;
        rect->bottom = rect->top + c.Height;
        return kResultOk;
    });
}

// [any] The view's count and answers, through the back reference.
tresult scale_queryInterface(void* self, const char8* iid, void** obj) {
    return queryView(viewOfScale(self), iid, obj);
}
uint32 scale_addRef(void* self) { return addRefView(viewOfScale(self)); }
uint32 scale_release(void* self) { return releaseView(viewOfScale(self)); }

// [main] The host's content scale for a ScalableEditor.
tresult scale_setContentScaleFactor(void* self, ScaleFactor factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return kInvalidArgument;
    return entry(viewOfScale(self), "IPlugViewContentScaleSupport.setContentScaleFactor", kResultFalse,
                 [&](editorViewBridge& b) {
                     ScalableEditor* s = capability<ScalableEditor>(b);
                     if (s == nullptr) return kResultFalse;
                     return s->SetScaleFactor(factor).ok() ? kResultOk : kResultFalse;
                 });
}

}  // namespace

const IPlugViewVtbl view_vtable = {
    view_queryInterface, view_addRef,  view_release,     view_isPlatformTypeSupported, view_attached,
    view_removed,        view_onWheel, view_onKeyDown,   view_onKeyUp,                 view_getSize,
    view_onSize,         view_onFocus, view_setFrame,    view_canResize,               view_checkSizeConstraint,
};

const IPlugViewContentScaleSupportVtbl view_scale_vtable = {
    scale_queryInterface,
    scale_addRef,
    scale_release,
    scale_setContentScaleFactor,
};

IPlugView* createView(componentWrapper& w, IEditController* controller) {
    auto* provider = dynamic_cast<EditorProvider*>(w.component->core.processor.get());
    if (provider == nullptr) return nullptr;
    std::unique_ptr<viewObject> o(new (std::nothrow) viewObject{});
    if (!o) return nullptr;
    auto b = std::make_shared<editorViewBridge>(w);
    std::unique_ptr<EditorView> editor = provider->CreateEditor(EditorContext(EditorParameters(w), b));
    if (!editor) return nullptr;
    const EditorSize size = editor->InitialSize();
    if (size.Width < 1 || size.Height < 1) return nullptr;
    b->rect = ViewRect{0, 0, size.Width, size.Height};
    o->scaleSupported = dynamic_cast<ScalableEditor*>(editor.get()) != nullptr ? 1 : 0;
    b->view = std::move(editor);
    b->native = o.get();
    o->vtbl = &view_vtable;
    o->scale = {&view_scale_vtable, o.get()};
    o->refs.store(1, std::memory_order_relaxed);
    o->bridge = newHandle(b);
    o->controller = controller;
    controller->vtbl->addRef(controller);
    return viewFace(o.release());
}

}  // namespace tessel::bridge
