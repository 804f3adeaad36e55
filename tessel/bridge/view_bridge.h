#pragma once

// The framework side of one editor view: the product's editor behind the
// editor contract, the view's size and attachment state, and the services
// the editor gets (resize requests, timers, descriptor watches, the dirty
// mark). The view object forwards the host's calls here; all of them, and
// the editor's calls back, run on the host's main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bridge/editor.h"
#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct componentWrapper;
struct viewObject;

enum class editorAttachment { detached = 0, attaching = 1, attached = 2, removing = 3 };

// A running timer or descriptor watch.
struct editorTimer {
    std::function<void()> stop;
};

class editorViewBridge : public std::enable_shared_from_this<editorViewBridge> {
public:
    explicit editorViewBridge(componentWrapper& component) : component(&component) {}
    // Drops the editor, then the component reference the view handed over.
    ~editorViewBridge();
    editorViewBridge(const editorViewBridge&) = delete;
    editorViewBridge& operator=(const editorViewBridge&) = delete;

    std::shared_ptr<EditorView> view;
    componentWrapper* component;
    viewObject* native = nullptr;  // none once the view object is destroyed
    vst3::ViewRect rect{};
    editorAttachment attachment = editorAttachment::detached;
    std::vector<std::shared_ptr<editorTimer>> timers;
    std::vector<std::shared_ptr<editorTimer>> watches;  // descriptors on the host's run loop

    // [main] The host's attached: true when the editor opened.
    bool Attach(EditorPlatform platform, uintptr_t parent);
    // [main] The host's removed: true when the view was attached.
    bool Remove();
    // [main] The view object is going: Remove, and the bridge no longer
    // reaches it.
    void Destroy();

    // [main] The editor's services (EditorContext).
    Status RequestResize(EditorSize size);
    Result<StopTimer> StartTimer(std::chrono::nanoseconds interval, std::function<void()> callback);
    Result<StopWatching> WatchFD(int fd, std::function<void()> callback);
    Status MarkDirty();

    // [main] Stops and forgets every running timer and descriptor watch.
    void stopAllTimers();
    // [main] Keeps the view's reference to the component until the bridge
    // itself goes, so that a call still running when the view is released
    // keeps its editor and component.
    void keepController(vst3::IEditController* controller) { controllerRef = controller; }

private:
    // Keeps a started timer or watch in list; the stop callable handed to
    // the editor takes it out and stops it, once.
    std::function<void()> track(std::vector<std::shared_ptr<editorTimer>> editorViewBridge::*list,
                                std::function<void()> stop);
    // A callback that keeps the bridge (and so its editor) for each call.
    std::function<void()> keepingBridge(std::function<void()> callback);

    vst3::IEditController* controllerRef = nullptr;
};

// The UI timer's interval for a host interval of ms milliseconds:
// ms × 1 000 000 nanoseconds, saturated at the largest duration.
std::chrono::nanoseconds timerIntervalOf(uint64_t ms);

}  // namespace tessel::bridge
