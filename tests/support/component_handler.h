#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/com.h"

namespace testhost {

enum class HandlerMethod {
    BeginEdit,
    PerformEdit,
    EndEdit,
    RestartComponent,
    SetDirty,
    RequestOpenEditor,
    StartGroupEdit,
    FinishGroupEdit,
};
inline constexpr size_t kHandlerMethodCount = 8;

// "beginEdit", "performEdit", ...
std::string_view HandlerMethodName(HandlerMethod method);

// One call the plug-in made; fields the method does not carry stay 0.
struct HandlerCall {
    HandlerMethod method = HandlerMethod::BeginEdit;
    vst3::ParamID id = 0;
    double value = 0;   // performEdit
    int32_t flags = 0;  // restartComponent
    bool state = false; // setDirty
    std::string name;   // requestOpenEditor; "" for null
};

// The host's IComponentHandler with IComponentHandler2. Records every call
// in order, from any thread.
class ComponentHandler {
public:
    explicit ComponentHandler(bool offerHandler2 = true);
    ComponentHandler(const ComponentHandler&) = delete;
    ComponentHandler& operator=(const ComponentHandler&) = delete;

    vst3::IComponentHandler* handler() { return &face1.iface; }
    vst3::IComponentHandler2* handler2() { return &face2.iface; }

    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    // Without it queryInterface does not answer IComponentHandler2.
    void setOfferHandler2(bool offer);
    // The result every later call of that method returns (kResultOk at first).
    void setResult(HandlerMethod method, vst3::tresult result);
    // Runs inside every recorded call, after the call is recorded, so a test
    // can call back into the plug-in. Calls the hook itself causes on the
    // same thread are recorded but do not run it again.
    void setHook(std::function<void(const HandlerCall&)> hook);

    std::vector<HandlerCall> calls() const;
    std::vector<HandlerCall> callsOf(HandlerMethod method) const;
    size_t count(HandlerMethod method) const;
    size_t size() const;
    // How often the plug-in asked for IComponentHandler2.
    int handler2Queries() const;
    void clear();

private:
    vst3::tresult record(HandlerCall call);
    vst3::tresult queryInterface(const vst3::char8* iid, void** obj);

    static vst3::tresult qi1(void* self, const vst3::char8* iid, void** obj);
    static vst3::tresult qi2(void* self, const vst3::char8* iid, void** obj);
    static uint32_t addRef1(void* self);
    static uint32_t addRef2(void* self);
    static uint32_t release1(void* self);
    static uint32_t release2(void* self);

    Face<vst3::IComponentHandler, ComponentHandler> face1;
    Face<vst3::IComponentHandler2, ComponentHandler> face2;
    RefCount refs;

    mutable std::mutex mu;
    bool offer2 = true;
    int queries2 = 0;
    std::array<vst3::tresult, kHandlerMethodCount> results{};
    std::function<void(const HandlerCall&)> hook;
    std::vector<HandlerCall> log;
};

}  // namespace testhost
