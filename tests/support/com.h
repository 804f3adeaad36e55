#pragma once

// The plumbing every host object of the test host shares: faces with a
// back reference, a reference count the plug-in may move, and helpers to
// call the plug-in through its raw function tables.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/types.h"

namespace testhost {

namespace vst3 = tessel::vst3;

// The count of a host object. The test owns the object, so reaching 0
// never frees it; a release below 0 is remembered instead of wrapping, so
// an over-release by the plug-in shows up in the test.
class RefCount {
public:
    uint32_t addRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() {
        uint32_t n = count.load(std::memory_order_relaxed);
        while (true) {
            if (n == 0) {
                underflow.store(true, std::memory_order_relaxed);
                return 0;
            }
            if (count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return n - 1;
        }
    }
    uint32_t value() const { return count.load(std::memory_order_acquire); }
    bool overReleased() const { return underflow.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> count{1};
    std::atomic<bool> underflow{false};
};

// One interface of a host object: the table pointer the plug-in sees,
// followed by the object that answers. Standard layout, so the `self` the
// plug-in passes (the address of `iface`) is the address of the face.
template <class Interface, class Owner>
struct Face {
    Interface iface{};
    Owner* owner = nullptr;

    static Owner& of(void* self) { return *reinterpret_cast<Face*>(self)->owner; }
};

// Clears one slot of a function table, so the plug-in meets a null
// function pointer there.
template <class Vtbl>
void ClearSlot(Vtbl& table, size_t slot) {
    assert((slot + 1) * sizeof(void*) <= sizeof(Vtbl));
    std::memset(reinterpret_cast<unsigned char*>(&table) + slot * sizeof(void*), 0, sizeof(void*));
}

// queryInterface of a host object with one interface besides FUnknown.
inline vst3::tresult AnswerQuery(RefCount& refs, const vst3::char8* iid, const vst3::UID& own, void* face,
                                 void** out) {
    if (out == nullptr) return vst3::kInvalidArgument;
    *out = nullptr;
    if (iid == nullptr) return vst3::kInvalidArgument;
    if (!vst3::SameUID(iid, vst3::kFUnknownIID) && !vst3::SameUID(iid, own)) return vst3::kNoInterface;
    *out = face;
    refs.addRef();
    return vst3::kResultOk;
}

inline const vst3::char8* IidArg(const vst3::UID& iid) { return reinterpret_cast<const vst3::char8*>(iid.data()); }

// Calls a method through an interface pointer's own table:
// TESTHOST_CALL(component, setActive, 1).
#define TESTHOST_CALL(obj, method, ...) ((obj)->vtbl->method((obj)__VA_OPT__(, ) __VA_ARGS__))

// The interface `iid` of obj with one reference, or null when obj is null
// or does not answer it.
template <class T>
T* query(void* obj, const vst3::UID& iid) {
    if (obj == nullptr) return nullptr;
    void* out = nullptr;
    if (vst3::QueryInterface(obj, iid, &out) != vst3::kResultOk) return nullptr;
    return static_cast<T*>(out);
}

// The current count of a plug-in object, read as addRef then release (both
// return the new count).
inline uint32_t RefCountOf(void* obj) {
    vst3::AddRef(obj);
    return vst3::Release(obj);
}

// Owns one reference to an interface and releases it when dropped.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds.
    explicit Ref(T* p) : ptr(p) {}
    // Adds a reference of its own.
    static Ref retain(T* p) {
        if (p != nullptr) vst3::AddRef(p);
        return Ref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) reset(std::exchange(other.ptr, nullptr));
        return *this;
    }
    ~Ref() { reset(); }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(ptr, nullptr); }
    void reset(T* p = nullptr) {
        T* old = std::exchange(ptr, p);
        if (old != nullptr) vst3::Release(old);
    }

private:
    T* ptr = nullptr;
};

template <class T>
Ref<T> queryRef(void* obj, const vst3::UID& iid) {
    return Ref<T>(query<T>(obj, iid));
}

}  // namespace testhost
