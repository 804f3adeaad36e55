/*
 * Runs one editor view between the host and the product's editor. Attach and Remove move the
 * attachment state through its four values, and that state decides whether the editor may start
 * timers or watches. Each started one is kept in a list with its stop function, so it ends either
 * through the callable given to the editor or when the view closes. EditorContext holds the bridge
 * weakly and answers with an error once it is gone.
 */
#include "tessel/bridge/view_bridge.h"

#include <algorithm>
#include <limits>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/event_handler.h"
#include "tessel/bridge/handle_table.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/bridge/run_loop_handler.h"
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
    // The limit is tested before multiplying, so the product cannot overflow: 20 ms gives 20 000
    // 000 ns, and anything above 9 223 372 036 854 ms gives the largest duration.
    return std::chrono::nanoseconds(ms > kMax / kPerMs ? int64_t(kMax) : int64_t(ms * kPerMs));
}

editorViewBridge::~editorViewBridge() {
    // The editor goes while the component reference is still held, so its destructor does not run
    // after that release.
    view.reset();
    if (controllerRef != nullptr) controllerRef->vtbl->release(controllerRef);
}

bool editorViewBridge::Attach(EditorPlatform platform, uintptr_t parent) {
    component->component->observe("IPlugView.attached");
    if (attachment != editorAttachment::detached || !view->SupportsPlatform(platform)) return false;
    // Set before the editor opens, because StartTimer and WatchFD accept calls made from inside
    // its Attach.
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
    // From here StartTimer and WatchFD refuse, so the closing editor cannot add anything after the
    // lists have been emptied.
    attachment = editorAttachment::removing;
    settle done{attachment, editorAttachment::detached};
    stopAllTimers();
    view->Remove();
    return true;
}

void editorViewBridge::Destroy() {
    // Cleared before Remove, so a resize request the editor makes while closing gets an error and
    // does not reach the view being destroyed.
    native = nullptr;
    Remove();
}

void editorViewBridge::stopAllTimers() {
    for (auto list : {&editorViewBridge::timers, &editorViewBridge::watches}) {
        // The list is emptied before anything is stopped. A stop callable invoked during the loop
        // then no longer finds its entry, and nothing is stopped twice.
        std::vector<std::shared_ptr<editorTimer>> running = std::move(this->*list);
        (this->*list).clear();
        for (const auto& t : running) {
            if (t->stop) t->stop();
        }
    }
}

std::function<void()> editorViewBridge::keepingBridge(std::function<void()> callback) {
    // The weak reference keeps a running timer from holding the bridge alive; once the bridge is
    // gone a tick does nothing. The lock holds it for the length of one call.
    return [weak = weak_from_this(), cb = std::move(callback)] {
        if (std::shared_ptr<editorViewBridge> keep = weak.lock()) cb();
    };
}

std::function<void()> editorViewBridge::track(std::vector<std::shared_ptr<editorTimer>> editorViewBridge::*list,
                                              std::function<void()> stop) {
    auto timer = std::make_shared<editorTimer>();
    timer->stop = std::move(stop);
    (this->*list).push_back(timer);
    // The editor may keep this callable longer than the bridge or the timer lives, so it owns
    // neither.
    return [weak = weak_from_this(), list, which = std::weak_ptr<editorTimer>(timer)] {
        std::shared_ptr<editorViewBridge> b = weak.lock();
        std::shared_ptr<editorTimer> t = which.lock();
        if (!b || !t) return;
        auto& running = (*b).*list;
        auto it = std::find(running.begin(), running.end(), t);
        if (it == running.end()) return;
        // Erased before stopping, so a second or nested call returns at the search above; t keeps
        // the entry alive meanwhile.
        running.erase(it);
        t->stop();
    };
}

Status editorViewBridge::RequestResize(EditorSize size) {
    if (native == nullptr) return Errorf("request resize: the view is gone: {}", ErrNotImplemented);
    // The sums are made in 64 bits: left 10 with width 2147483640 gives 2147483650, which is
    // refused where 32 bits would overflow.
    if (size.Width <= 0 || size.Height <= 0 || int64_t(rect.left) + size.Width > kMaxCoordinate ||
        int64_t(rect.top) + size.Height > kMaxCoordinate)
        return Errorf("request resize to {} x {}: {}", size.Width, size.Height, ErrInvalidArgument);
    ViewRect next{rect.left, rect.top, rect.left + size.Width, rect.top + size.Height};
    // Without a frame this value stands, and the request is reported as failed.
    tresult answer = kResultFalse;
    if (IPlugFrame* frame = native->frame; frame != nullptr) {
        IPlugView* v = viewFace(native);
        // Both references span the call, since the host may drop the frame or the view from within
        // resizeView. The bridge's own rect is not changed here.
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
    // Rounds up to whole milliseconds, so 1 ns becomes 1 ms and never 0, and 16 666 667 ns becomes
    // 17 ms.
    const uint64_t ms = ns / 1000000 + (ns % 1000000 != 0 ? 1 : 0);

    std::function<void()> tick = keepingBridge(std::move(callback));
    // The handler carries only this handle, not the callback. Each path below must delete it once:
    // in the stop function, or at once when the host takes no timer.
    const uintptr_t h = newHandle(std::make_shared<const runLoopCallback>(tick));
    if (timerHandler* handler = startHostTimer(native->frame, h, ms); handler != nullptr) {
        // The handler is stopped first, so it is unregistered before its handle goes.
        return track(&editorViewBridge::timers, [handler, h] {
            stopHostTimer(handler);
            deleteHandle(h);
        });
    }
    deleteHandle(h);
    // Used when the host has no run loop or refuses the timer. It takes the rounded interval, so
    // the editor gets the same period either way.
    Result<ui::uitimer::Stop> stop = ui::uitimer::Start(timerIntervalOf(ms), tick);
    if (!stop.ok()) return Errorf("start timer: {}: {}", stop.error(), ErrNotImplemented);
    return track(&editorViewBridge::timers, std::move(*stop));
}

Result<StopWatching> editorViewBridge::WatchFD(int fd, std::function<void()> callback) {
    if (!callback || fd < 0) return Errorf("watch fd {}: {}", fd, ErrInvalidArgument);
    if (native == nullptr ||
        (attachment != editorAttachment::attaching && attachment != editorAttachment::attached))
        return Errorf("watch fd {}: the view is not attached: {}", fd, ErrNotImplemented);
    // There is nothing to fall back on: without the host's run loop nobody
    // would read the descriptor.
    IRunLoop* loop = runLoopOf(native->frame);
    if (loop == nullptr) return Errorf("watch fd {}: the host's frame offers no IRunLoop: {}", fd, ErrNotImplemented);
    const uintptr_t h = newHandle(std::make_shared<const runLoopCallback>(keepingBridge(std::move(callback))));
    tresult answer = kResultOk;
    eventHandler* handler = startHostEventHandler(loop, h, fd, &answer);
    if (handler == nullptr) {
        // No stop function will exist to delete the handle, so it goes here.
        deleteHandle(h);
        return Errorf("host registerEventHandler returned {}", answer);
    }
    return track(&editorViewBridge::watches, [handler, h] {
        stopHostEventHandler(handler);
        deleteHandle(h);
    });
}

Status editorViewBridge::MarkDirty() { return markEditorDirty(*component); }

Status EditorContext::RequestResize(EditorSize size) const {
    // Locking keeps the bridge alive until the call returns, even if the host lets go of the view
    // during resizeView.
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("request resize: the view is gone: {}", ErrNotImplemented);
    return b->RequestResize(size);
}

Result<StopTimer> EditorContext::StartTimer(std::chrono::nanoseconds interval, std::function<void()> callback) const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("start timer: the view is gone: {}", ErrNotImplemented);
    return b->StartTimer(interval, std::move(callback));
}

Result<StopWatching> EditorContext::WatchFD(int fd, std::function<void()> callback) const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("watch fd {}: the view is gone: {}", fd, ErrNotImplemented);
    return b->WatchFD(fd, std::move(callback));
}

Status EditorContext::MarkDirty() const {
    std::shared_ptr<editorViewBridge> b = bridge.lock();
    if (!b) return Errorf("mark dirty: the view is gone: {}", ErrNotImplemented);
    return b->MarkDirty();
}

}  // namespace tessel::bridge
