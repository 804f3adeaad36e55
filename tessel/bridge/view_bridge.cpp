#include "tessel/bridge/view_bridge.h"

#include <algorithm>
#include <limits>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/handle_table.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/bridge/timer_handler.h"
#include "tessel/bridge/view_object.h"
#include "tessel/ui/uitimer/uitimer.h"
#include "tessel/vst3/stream.h"

namespace tessel::bridge {

using namespace tessel::vst3;

namespace {

constexpr int64_t kMaxCoordinate = std::numeric_limits<int32_t>::max();

// Sets the attachment when the scope ends, however it ends.
struct settle {
    editorAttachment& attachment;
    editorAttachment to;
    ~settle() { attachment = to; }
};

}  // namespace

std::chrono::nanoseconds timerIntervalOf(uint64_t ms) {
    constexpr uint64_t kPerMs = 1000000;
    constexpr auto kMax = uint64_t(std::numeric_limits<int64_t>::max());
    return std::chrono::nanoseconds(ms > kMax / kPerMs ? int64_t(kMax) : int64_t(ms * kPerMs));
}

editorViewBridge::~editorViewBridge() {
    view.reset();
    if (controllerRef != nullptr) controllerRef->vtbl->release(controllerRef);
}

bool editorViewBridge::Attach(EditorPlatform platform, uintptr_t parent) {
    component->component->observe("IPlugView.attached");
    if (attachment != editorAttachment::detached || !view->SupportsPlatform(platform)) return false;
    attachment = editorAttachment::attaching;
    // A failing Attach, even one that throws, leaves no timer behind.
    struct finish {
        editorViewBridge& b;
        bool opened = false;
        ~finish() {
            if (!opened) b.stopAllTimers();
            b.attachment = opened ? editorAttachment::attached : editorAttachment::detached;
        }
    } f{*this};
    f.opened = view->Attach(platform, parent).ok();
    return f.opened;
}

bool editorViewBridge::Remove() {
    component->component->observe("IPlugView.removed");
    if (attachment != editorAttachment::attached) return false;
    attachment = editorAttachment::removing;
    settle done{attachment, editorAttachment::detached};
    stopAllTimers();
    view->Remove();
    return true;
}

void editorViewBridge::Destroy() {
    native = nullptr;
    Remove();
}

void editorViewBridge::stopAllTimers() {
    std::vector<std::shared_ptr<editorTimer>> running = std::move(timers);
    timers.clear();
    for (const auto& t : running) {
        if (t->stop) t->stop();
    }
}

Status editorViewBridge::RequestResize(EditorSize size) {
    if (native == nullptr) return Errorf("request resize: the view is gone: {}", ErrNotImplemented);
    if (size.Width <= 0 || size.Height <= 0 || int64_t(rect.left) + size.Width > kMaxCoordinate ||
        int64_t(rect.top) + size.Height > kMaxCoordinate)
        return Errorf("request resize to {} x {}: {}", size.Width, size.Height, ErrInvalidArgument);
    ViewRect next{rect.left, rect.top, rect.left + size.Width, rect.top + size.Height};
    tresult answer = kResultFalse;
    if (IPlugFrame* frame = native->frame; frame != nullptr) {
        IPlugView* v = viewFace(native);
        frame->vtbl->addRef(frame);
        v->vtbl->addRef(v);
        answer = frame->vtbl->resizeView(frame, v, &next);
        frame->vtbl->release(frame);
        // May destroy the view, when the host let go of it meanwhile.
        v->vtbl->release(v);
    }
    if (answer != kResultOk) return Errorf("host resizeView returned {}", answer);
    return OK();
}

Result<StopTimer> editorViewBridge::StartTimer(std::chrono::nanoseconds interval, std::function<void()> callback) {
    if (!callback || interval.count() <= 0) return Errorf("start timer: {}", ErrInvalidArgument);
    if (native == nullptr ||
        (attachment != editorAttachment::attaching && attachment != editorAttachment::attached))
        return Errorf("start timer: the view is not attached: {}", ErrNotImplemented);
    const auto ns = uint64_t(interval.count());
    const uint64_t ms = ns / 1000000 + (ns % 1000000 != 0 ? 1 : 0);

    // The callback keeps the bridge (and so its editor) for the length of
    // each tick.
    auto tick = [weak = weak_from_this(), cb = std::move(callback)] {
        if (std::shared_ptr<editorViewBridge> keep = weak.lock()) cb();
    };
    auto timer = std::make_shared<editorTimer>();
    const uintptr_t h = newHandle(std::make_shared<const timerCallback>(tick));
    if (timerHandler* handler = startHostTimer(native->frame, h, ms); handler != nullptr) {
        timer->stop = [handler, h] {
            stopHostTimer(handler);
            deleteHandle(h);
        };
    } else {
        deleteHandle(h);
        Result<ui::uitimer::Stop> stop = ui::uitimer::Start(timerIntervalOf(ms), tick);
        if (!stop.ok()) return Errorf("start timer: {}: {}", stop.error(), ErrNotImplemented);
        timer->stop = std::move(*stop);
    }
    timers.push_back(timer);
    return StopTimer([weak = weak_from_this(), which = std::weak_ptr<editorTimer>(timer)] {
        std::shared_ptr<editorViewBridge> b = weak.lock();
        std::shared_ptr<editorTimer> t = which.lock();
        if (!b || !t) return;
        auto it = std::find(b->timers.begin(), b->timers.end(), t);
        if (it == b->timers.end()) return;
        b->timers.erase(it);
        t->stop();
    });
}

Status editorViewBridge::MarkDirty() { return markEditorDirty(*component); }

Status EditorContext::RequestResize(EditorSize size) const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("request resize: the view is gone: {}", ErrNotImplemented);
    return b->RequestResize(size);
}

Result<StopTimer> EditorContext::StartTimer(std::chrono::nanoseconds interval, std::function<void()> callback) const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("start timer: the view is gone: {}", ErrNotImplemented);
    return b->StartTimer(interval, std::move(callback));
}

Status EditorContext::MarkDirty() const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("mark dirty: the view is gone: {}", ErrNotImplemented);
    return b->MarkDirty();
}

}  // namespace tessel::bridge
