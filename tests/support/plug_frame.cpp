/*
 * Plays the host's run loop and plug-in frame for a test, recording what the plug-in asks for and
 * answering with results the test can set. Each run loop table entry packs its arguments into one
 * record and passes it to call, which logs it and updates the timer and handler lists. The test
 * then drives the callbacks itself through fire, fireEventHandlers or dispatchReady. A mutex in
 * each object guards its lists and settings, and it is released before a handler or hook runs,
 * because these may call back into the same object and the mutex is not recursive.
 */
#include "tests/support/plug_frame.h"

#include <poll.h>

#include <algorithm>

namespace testhost {

using namespace tessel::vst3;

namespace {

RunLoop& loopOf(void* self) { return Face<IRunLoop, RunLoop>::of(self); }
PlugFrame& frameOf(void* self) { return Face<IPlugFrame, PlugFrame>::of(self); }

}  // namespace

const IRunLoopVtbl RunLoop::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& l = loopOf(self);
        return AnswerQuery(l.refs, iid, kIRunLoopIID, l.iface(), obj);
    },
    [](void* self) { return loopOf(self).refs.addRef(); },
    [](void* self) { return loopOf(self).refs.release(); },
    [](void* self, IEventHandler* handler, FileDescriptor fd) {
        return loopOf(self).call({RunLoopMethod::RegisterEventHandler, handler, 0, fd});
    },
    [](void* self, IEventHandler* handler) {
        return loopOf(self).call({RunLoopMethod::UnregisterEventHandler, handler, 0, 0});
    },
    [](void* self, ITimerHandler* handler, TimerInterval ms) {
        return loopOf(self).call({RunLoopMethod::RegisterTimer, handler, ms, 0});
    },
    [](void* self, ITimerHandler* handler) {
        return loopOf(self).call({RunLoopMethod::UnregisterTimer, handler, 0, 0});
    },
};

RunLoop::RunLoop() {
    face.iface.vtbl = &kTable;
    face.owner = this;
    results.fill(kResultOk);
}

// The call is logged first, so refused calls show up in calls() too. A result set by the test
// comes next and hides the null handler check; only a call that passes both changes a list.
tresult RunLoop::call(RunLoopCall c) {
    std::lock_guard lock(mu);
    log.push_back(c);
    // Indexed by the enum's value, so results needs one slot for each RunLoopMethod; a new method
    // means a larger array.
    tresult result = results[size_t(c.method)];
    if (result != kResultOk) return result;
    if (c.handler == nullptr) return kInvalidArgument;
    switch (c.method) {
        case RunLoopMethod::RegisterTimer:
            // Duplicates are kept: a handler registered twice runs twice per fire, and each
            // unregister call removes one entry, the oldest first.
            registered.push_back({static_cast<ITimerHandler*>(c.handler), c.interval});
            return kResultOk;
        case RunLoopMethod::UnregisterTimer: {
            auto it = std::find_if(registered.begin(), registered.end(),
                                   [&](const TimerRegistration& r) { return r.handler == c.handler; });
            if (it == registered.end()) return kResultFalse;
            registered.erase(it);
            return kResultOk;
        }
        case RunLoopMethod::RegisterEventHandler:
            handlers.emplace_back(static_cast<IEventHandler*>(c.handler), c.fd);
            return kResultOk;
        case RunLoopMethod::UnregisterEventHandler: {
            // Matches on the handler alone, since the unregister call carries no descriptor. A
            // handler registered for descriptors 4 and then 5 loses 4 on the first call and 5 on
            // the second.
            auto it = std::find_if(handlers.begin(), handlers.end(),
                                   [&](const auto& h) { return h.first == c.handler; });
            if (it == handlers.end()) return kResultFalse;
            handlers.erase(it);
            return kResultOk;
        }
    }
    return kResultFalse;
}

void RunLoop::setResult(RunLoopMethod method, tresult result) {
    std::lock_guard lock(mu);
    results[size_t(method)] = result;
}

std::vector<RunLoopCall> RunLoop::calls() const {
    std::lock_guard lock(mu);
    return log;
}

std::vector<TimerRegistration> RunLoop::timers() const {
    std::lock_guard lock(mu);
    return registered;
}

size_t RunLoop::timerCount() const {
    std::lock_guard lock(mu);
    return registered.size();
}

size_t RunLoop::eventHandlerCount() const {
    std::lock_guard lock(mu);
    return handlers.size();
}

// Intervals are ignored: one call runs each timer once, however long or short its period. Handlers
// without a table or an onTimer entry are skipped and not counted.
int RunLoop::fire() {
    std::vector<TimerRegistration> now = timers();
    int ran = 0;
    for (const auto& r : now) {
        if (r.handler->vtbl != nullptr && r.handler->vtbl->onTimer != nullptr) {
            r.handler->vtbl->onTimer(r.handler);
            ++ran;
        }
    }
    return ran;
}

int RunLoop::fireEventHandlers() {
    std::vector<std::pair<IEventHandler*, int32_t>> now;
    {
        // The lock covers only the copy; holding it further would deadlock a handler that
        // registers or unregisters from onFDIsSet.
        std::lock_guard lock(mu);
        now = handlers;
    }
    int ran = 0;
    for (const auto& [handler, fd] : now) {
        if (handler->vtbl != nullptr && handler->vtbl->onFDIsSet != nullptr) {
            handler->vtbl->onFDIsSet(handler, fd);
            ++ran;
        }
    }
    return ran;
}

int RunLoop::dispatchReady(std::chrono::milliseconds timeout) {
    std::vector<std::pair<IEventHandler*, int32_t>> now;
    {
        std::lock_guard lock(mu);
        now = handlers;
    }
    std::vector<pollfd> fds;
    // Built in the order of now, so fds[i] always describes now[i] in the loop below.
    for (const auto& h : now) fds.push_back({h.second, POLLIN, 0});
    // With no handlers this returns at once instead of sleeping for the timeout. A timeout (0) and
    // a poll error (negative) both count as nothing run.
    if (fds.empty() || poll(fds.data(), fds.size(), int(timeout.count())) <= 0) return 0;
    int ran = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        // poll reports POLLHUP and POLLERR without being asked, so a handler also runs when the
        // other end of its pipe or socket has closed.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        {
            // An earlier handler may have unregistered this one.
            std::lock_guard lock(mu);
            // Compares handler and descriptor together, so a handler still registered for another
            // descriptor does not pass for this one.
            if (std::find(handlers.begin(), handlers.end(), now[i]) == handlers.end()) continue;
        }
        now[i].first->vtbl->onFDIsSet(now[i].first, now[i].second);
        ++ran;
    }
    return ran;
}

const IPlugFrameVtbl PlugFrame::kTable = {
    [](void* self, const char8* iid, void** obj) { return frameOf(self).queryInterface(iid, obj); },
    [](void* self) { return frameOf(self).refs.addRef(); },
    [](void* self) { return frameOf(self).refs.release(); },
    [](void* self, IPlugView* view, ViewRect* rect) { return frameOf(self).resizeView(view, rect); },
};

PlugFrame::PlugFrame(bool withRunLoop) {
    face.iface.vtbl = &kTable;
    face.owner = this;
    if (withRunLoop) loop = std::make_unique<RunLoop>();
}

// The output is nulled before the other checks, so a failed query does not leave the caller with
// an old pointer.
tresult PlugFrame::queryInterface(const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIPlugFrameIID)) {
        *obj = iface();
        refs.addRef();
        return kResultOk;
    }
    if (loop && SameUID(iid, kIRunLoopIID)) {
        *obj = loop->iface();
        // The reference is counted on the run loop, not on the frame, so the caller's release
        // through the returned pointer balances it.
        AddRef(loop->iface());
        return kResultOk;
    }
    return kNoInterface;
}

// A null rect is still logged, with a default rectangle, but is refused before the hook runs. The
// result is read together with the hook, so a hook that calls setResizeResult affects only later
// calls. The hook runs even when the result is a failure, and gets the recorded copy of the
// rectangle.
tresult PlugFrame::resizeView(IPlugView* view, ViewRect* rect) {
    std::function<void(IPlugView*, const ViewRect&)> h;
    tresult result;
    ResizeCall c;
    c.view = view;
    if (rect != nullptr) c.rect = *rect;
    {
        std::lock_guard lock(mu);
        log.push_back(c);
        result = resizeResult;
        h = hook;
    }
    if (rect == nullptr) return kInvalidArgument;
    if (h) h(view, c.rect);
    return result;
}

void PlugFrame::setResizeResult(tresult result) {
    std::lock_guard lock(mu);
    resizeResult = result;
}

// An empty function turns the hook off.
void PlugFrame::setResizeHook(std::function<void(IPlugView*, const ViewRect&)> h) {
    std::lock_guard lock(mu);
    hook = std::move(h);
}

std::vector<ResizeCall> PlugFrame::resizes() const {
    std::lock_guard lock(mu);
    return log;
}

}  // namespace testhost
