#pragma once

// Module state that is built on first use and never destroyed.
//
// A host may call into the module after the module's static destructors
// have run: it releases the plug-ins it still holds from its own static
// destructors or atexit handlers, or after ModuleExit. Whatever such a call
// can reach (the instance registry, the class list, sentinel errors, the
// locks around them) lives in an Immortal: its destructor is trivial, so no
// exit handler ever tears the value down. On Linux the module is linked
// -z nodelete, so a dlclose never unmaps what lives here either.

#include <new>
#include <utility>

namespace tessel {

template <typename T>
class Immortal {
public:
    template <typename... Args>
    explicit Immortal(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace tessel
