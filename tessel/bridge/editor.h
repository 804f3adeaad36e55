#pragma once

// The editor contract: what a product's editor offers the view bridge, the
// capabilities it may add, and the services the bridge gives it. Every call
// in both directions runs on the host's main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "tessel/base/error.h"
#include "tessel/bridge/editor_parameters.h"

namespace tessel::bridge {

class editorViewBridge;

// The host's platform type: "NSView", "X11EmbedWindowID", ...
using EditorPlatform = std::string_view;

struct EditorSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const EditorSize&) const = default;
};

// A key as the host sends it.
struct EditorKey {
    char16_t Character = 0;
    int16_t Code = 0;       // virtual key code
    int16_t Modifiers = 0;  // modifier bits
    bool operator==(const EditorKey&) const = default;
};

class EditorView {
public:
    virtual ~EditorView() = default;
    // [main] Opens the editor in the host's native parent view.
    virtual Status Attach(EditorPlatform platform, uintptr_t parent) = 0;
    // [main] The size to open at; at least 1 × 1.
    virtual EditorSize InitialSize() = 0;
    // [main] Closes what Attach opened.
    virtual void Remove() = 0;
    // [main] The host resized the view.
    virtual Status Resize(EditorSize size) = 0;
    // [main]
    virtual bool SupportsPlatform(EditorPlatform platform) = 0;
};

// Input the host forwards while the view is attached. [main]
class EditorInput {
public:
    virtual ~EditorInput() = default;
    virtual void OnFocus(bool focused) = 0;
    virtual bool OnKey(EditorKey key, bool down) = 0;  // handled
    virtual bool OnWheel(float distance) = 0;          // handled
};

class ResizableEditor {
public:
    virtual ~ResizableEditor() = default;
    // [main] The nearest size the editor accepts.
    virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

class ScalableEditor {
public:
    virtual ~ScalableEditor() = default;
    // [main] The host's content scale (positive and finite).
    virtual Status SetScaleFactor(float factor) = 0;
};

// Stops a timer; a second call does nothing. [main]
using StopTimer = std::function<void()>;
// Stops watching a file descriptor; a second call does nothing. [main]
using StopWatching = std::function<void()>;

// What CreateEditor receives. Its operations are bound to one view; once
// the view is gone they fail with vst3::ErrNotImplemented.
class EditorContext {
public:
    EditorContext(EditorParameters parameters, std::weak_ptr<editorViewBridge> bridge)
        : Parameters(parameters), bridge(std::move(bridge)) {}

    // The instance's parameter gestures.
    EditorParameters Parameters;

    // [main] Asks the host to resize the view; the new size arrives through
    // Resize. A refusal is the error "host resizeView returned %d".
    Status RequestResize(EditorSize size) const;
    // [main] Runs callback every interval (rounded up to whole
    // milliseconds) while the view is attached: on the host's run loop when
    // its frame offers one, otherwise on the UI timer. Only during or after
    // Attach; every timer stops at Remove.
    Result<StopTimer> StartTimer(std::chrono::nanoseconds interval, std::function<void()> callback) const;
    // [main] Runs callback whenever fd can be read (on Linux, the X
    // connection's descriptor), through the IRunLoop of the host's frame,
    // while the view is attached; there is no fallback, so without that
    // run loop it fails with vst3::ErrNotImplemented. Only during or after
    // Attach; every watch stops at Remove.
    Result<StopWatching> WatchFD(int fd, std::function<void()> callback) const;
    // [main] Tells the host the plug-in's state changed.
    Status MarkDirty() const;
    // [main] Keeps the view's editor and component alive while the result
    // is held (empty once the view is gone). A callback that the platform
    // makes holds it for its run, as the bridge's own timers do: the host
    // may release the view from inside an edit notification.
    std::shared_ptr<const void> KeepAlive() const { return bridge.lock(); }

private:
    std::weak_ptr<editorViewBridge> bridge;
};

// A processor that can make an editor.
class EditorProvider {
public:
    virtual ~EditorProvider() = default;
    // [main] A new editor for one view, or none.
    virtual std::unique_ptr<EditorView> CreateEditor(const EditorContext& context) = 0;
};

}  // namespace tessel::bridge
