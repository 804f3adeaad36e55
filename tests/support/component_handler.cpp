/*
 * Implements a host-side edit handler that logs the calls a plug-in makes and answers them with
 * results the test picks. The plug-in reaches it through two faces, each with its own function
 * table; the entries find the owning object from the face address, pack their arguments into a
 * HandlerCall and pass it to record(). record() logs the call, looks up the result and then runs
 * the test's hook. Both faces share one reference count. The log, results, hook and query counter
 * are guarded by mu, which is not held while the hook runs.
 */
#include "tests/support/component_handler.h"

namespace testhost {

using namespace tessel::vst3;

namespace {

// Hook calls on this thread that have not returned yet.
thread_local int hookDepth = 0;

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. A value
// outside the enum falls through to "?".
std::string_view HandlerMethodName(HandlerMethod method) {
    switch (method) {
        case HandlerMethod::BeginEdit: return "beginEdit";
        case HandlerMethod::PerformEdit: return "performEdit";
        case HandlerMethod::EndEdit: return "endEdit";
        case HandlerMethod::RestartComponent: return "restartComponent";
        case HandlerMethod::SetDirty: return "setDirty";
        case HandlerMethod::RequestOpenEditor: return "requestOpenEditor";
        case HandlerMethod::StartGroupEdit: return "startGroupEdit";
        case HandlerMethod::FinishGroupEdit: return "finishGroupEdit";
    }
    return "?";
}

// The two faces lie at different addresses inside the handler, so self must be read as the face
// type whose table was called. That is why each face has its own set of three entry functions,
// although they end in the same queryInterface and the same refs.
tresult ComponentHandler::qi1(void* self, const char8* iid, void** obj) {
    return Face<IComponentHandler, ComponentHandler>::of(self).queryInterface(iid, obj);
}
tresult ComponentHandler::qi2(void* self, const char8* iid, void** obj) {
    return Face<IComponentHandler2, ComponentHandler>::of(self).queryInterface(iid, obj);
}
uint32_t ComponentHandler::addRef1(void* self) {
    return Face<IComponentHandler, ComponentHandler>::of(self).refs.addRef();
}
uint32_t ComponentHandler::addRef2(void* self) {
    return Face<IComponentHandler2, ComponentHandler>::of(self).refs.addRef();
}
uint32_t ComponentHandler::release1(void* self) {
    return Face<IComponentHandler, ComponentHandler>::of(self).refs.release();
}
uint32_t ComponentHandler::release2(void* self) {
    return Face<IComponentHandler2, ComponentHandler>::of(self).refs.release();
}

namespace {

using Self = ComponentHandler;
template <class I>
Self& of(void* self) {
    return Face<I, Self>::of(self);
}

}  // namespace

ComponentHandler::ComponentHandler(bool offerHandler2) : offer2(offerHandler2) {
    // The tables are static and constant, so all handlers share them and the object is told apart
    // by self alone. Entries are positional: their order must follow the function order of the
    // Vtbl struct. Lambdas without captures convert to plain function pointers, and being written
    // inside a member function they may call the private record().
    static constexpr IComponentHandlerVtbl table1 = {
        &ComponentHandler::qi1,
        &ComponentHandler::addRef1,
        &ComponentHandler::release1,
        [](void* self, ParamID id) {
            HandlerCall c;
            c.method = HandlerMethod::BeginEdit;
            c.id = id;
            return of<IComponentHandler>(self).record(std::move(c));
        },
        [](void* self, ParamID id, ParamValue value) {
            HandlerCall c;
            c.method = HandlerMethod::PerformEdit;
            c.id = id;
            c.value = value;
            return of<IComponentHandler>(self).record(std::move(c));
        },
        [](void* self, ParamID id) {
            HandlerCall c;
            c.method = HandlerMethod::EndEdit;
            c.id = id;
            return of<IComponentHandler>(self).record(std::move(c));
        },
        [](void* self, int32 flags) {
            HandlerCall c;
            c.method = HandlerMethod::RestartComponent;
            c.flags = flags;
            return of<IComponentHandler>(self).record(std::move(c));
        },
    };
    static constexpr IComponentHandler2Vtbl table2 = {
        &ComponentHandler::qi2,
        &ComponentHandler::addRef2,
        &ComponentHandler::release2,
        [](void* self, TBool state) {
            HandlerCall c;
            c.method = HandlerMethod::SetDirty;
            c.state = state != 0;
            return of<IComponentHandler2>(self).record(std::move(c));
        },
        [](void* self, FIDString name) {
            HandlerCall c;
            c.method = HandlerMethod::RequestOpenEditor;
            // A std::string must not be built from a null pointer, so null is replaced before the
            // assignment.
            c.name = name != nullptr ? name : "";
            return of<IComponentHandler2>(self).record(std::move(c));
        },
        [](void* self) {
            HandlerCall c;
            c.method = HandlerMethod::StartGroupEdit;
            return of<IComponentHandler2>(self).record(std::move(c));
        },
        [](void* self) {
            HandlerCall c;
            c.method = HandlerMethod::FinishGroupEdit;
            return of<IComponentHandler2>(self).record(std::move(c));
        },
    };
    // The faces point back at this object, which is why the handler can be neither copied nor
    // moved: a copy's faces would still lead to the first one.
    face1.iface.vtbl = &table1;
    face1.owner = this;
    face2.iface.vtbl = &table2;
    face2.owner = this;
    // Filled explicitly, so the starting answer does not depend on the value that results{} gives
    // its elements.
    results.fill(kResultOk);
}

// Asking either face for FUnknown gives face1, so the plug-in sees one identity for the object. A
// reference is added only when an interface is handed out; on failure *obj is null and the count
// is unchanged.
tresult ComponentHandler::queryInterface(const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, kIComponentHandlerIID)) {
        *obj = &face1.iface;
    } else if (SameUID(iid, kIComponentHandler2IID)) {
        std::lock_guard lock(mu);
        // Counted before offer2 is looked at, so a refused request is counted too.
        ++queries2;
        if (offer2) *obj = &face2.iface;
    }
    if (*obj == nullptr) return kNoInterface;
    refs.addRef();
    return kResultOk;
}

// Every table entry that is not part of FUnknown ends here. Under the lock it fetches the result,
// appends the call and copies the hook; the hook runs afterwards.
tresult ComponentHandler::record(HandlerCall call) {
    std::function<void(const HandlerCall&)> h;
    tresult result;
    {
        std::lock_guard lock(mu);
        // Read before the hook runs, so a setResult() made inside the hook takes effect from the
        // next call, not this one.
        result = results[size_t(call.method)];
        log.push_back(call);
        // hookDepth belongs to the thread, not to one handler. While a hook runs, calls on the
        // same thread to another handler are logged there but do not run that handler's hook
        // either. A call from a different thread still runs its hook.
        if (hookDepth == 0) h = hook;
    }
    if (h) {
        ++hookDepth;
        // Called on the copy with mu released: the hook may make the plug-in call this handler
        // again, or replace the hook itself, and both take mu, which is not recursive.
        h(call);
        --hookDepth;
    }
    return result;
}

void ComponentHandler::setOfferHandler2(bool offer) {
    std::lock_guard lock(mu);
    offer2 = offer;
}

void ComponentHandler::setResult(HandlerMethod method, tresult result) {
    std::lock_guard lock(mu);
    results[size_t(method)] = result;
}

void ComponentHandler::setHook(std::function<void(const HandlerCall&)> h) {
    std::lock_guard lock(mu);
    hook = std::move(h);
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<HandlerCall> ComponentHandler::calls() const {
    std::lock_guard lock(mu);
    return log;
}

std::vector<HandlerCall> ComponentHandler::callsOf(HandlerMethod method) const {
    std::lock_guard lock(mu);
    std::vector<HandlerCall> out;
    for (const auto& c : log) {
        if (c.method == method) out.push_back(c);
    }
    return out;
}

size_t ComponentHandler::count(HandlerMethod method) const {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (const auto& c : log) n += c.method == method ? 1 : 0;
    return n;
}

size_t ComponentHandler::size() const {
    std::lock_guard lock(mu);
    return log.size();
}

int ComponentHandler::handler2Queries() const {
    std::lock_guard lock(mu);
    return queries2;
}

// Forgets what was recorded but keeps the set-up: results, hook and the offer of the second
// interface stay as they were.
void ComponentHandler::clear() {
    std::lock_guard lock(mu);
    log.clear();
    queries2 = 0;
}

}  // namespace testhost
