#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/support/com.h"

namespace testhost {

enum class RunLoopMethod { RegisterEventHandler, UnregisterEventHandler, RegisterTimer, UnregisterTimer };

struct RunLoopCall {
    RunLoopMethod method = RunLoopMethod::RegisterTimer;
    void* handler = nullptr;  // ITimerHandler* or IEventHandler*
    uint64_t interval = 0;    // registerTimer
    int32_t fd = 0;           // registerEventHandler
};

struct TimerRegistration {
    vst3::ITimerHandler* handler = nullptr;
    uint64_t interval = 0;
};

// The host's Linux IRunLoop. Records every call and keeps the registered
// timers, which fire() runs on the calling thread. It takes no reference
// to the handlers.
class RunLoop {
public:
    RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    vst3::IRunLoop* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    // The result of every later call of that method; a failing register
    // call records but does not register.
    void setResult(RunLoopMethod method, vst3::tresult result);

    std::vector<RunLoopCall> calls() const;
    std::vector<TimerRegistration> timers() const;
    size_t timerCount() const;
    size_t eventHandlerCount() const;
    // Calls onTimer of every registered timer once (of a copy of the list,
    // so a handler may unregister itself); returns how many ran.
    int fire();
    // Calls onFDIsSet(fd) of every registered event handler; returns how
    // many ran.
    int fireEventHandlers();
    // As a host's loop does: waits up to timeout for a registered
    // descriptor to become readable, then calls onFDIsSet of the handlers
    // whose descriptors are; returns how many ran.
    int dispatchReady(std::chrono::milliseconds timeout);

private:
    static const vst3::IRunLoopVtbl kTable;
    vst3::tresult call(RunLoopCall c);

    Face<vst3::IRunLoop, RunLoop> face;
    RefCount refs;
    mutable std::mutex mu;
    std::array<vst3::tresult, 4> results{};
    std::vector<RunLoopCall> log;
    std::vector<TimerRegistration> registered;
    std::vector<std::pair<vst3::IEventHandler*, int32_t>> handlers;
};

struct ResizeCall {
    vst3::IPlugView* view = nullptr;
    vst3::ViewRect rect{};
};

// The host's IPlugFrame; built with a run loop it also answers IRunLoop
// (with that RunLoop's face), as a Linux host does.
class PlugFrame {
public:
    explicit PlugFrame(bool withRunLoop = false);
    PlugFrame(const PlugFrame&) = delete;
    PlugFrame& operator=(const PlugFrame&) = delete;

    vst3::IPlugFrame* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }
    // Null without a run loop.
    RunLoop* runLoop() { return loop.get(); }

    void setResizeResult(vst3::tresult result);
    // Runs inside resizeView after it is recorded (e.g. to call the view's
    // onSize as a host does).
    void setResizeHook(std::function<void(vst3::IPlugView*, const vst3::ViewRect&)> hook);
    std::vector<ResizeCall> resizes() const;

private:
    static const vst3::IPlugFrameVtbl kTable;
    vst3::tresult queryInterface(const vst3::char8* iid, void** obj);
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* rect);

    Face<vst3::IPlugFrame, PlugFrame> face;
    RefCount refs;
    std::unique_ptr<RunLoop> loop;
    mutable std::mutex mu;
    vst3::tresult resizeResult = vst3::kResultOk;
    std::function<void(vst3::IPlugView*, const vst3::ViewRect&)> hook;
    std::vector<ResizeCall> log;
};

}  // namespace testhost
