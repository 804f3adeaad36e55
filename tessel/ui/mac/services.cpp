/*
 * Keeps the pointer that decides which Services the layers reach, and the per-layer state found by
 * key address.
 */
#include "tessel/ui/mac/services.h"

#include <atomic>

#include "tessel/ui/mac/runtime_services.h"

namespace tessel::ui::mac {

namespace {

std::atomic<Services*> installed{nullptr};

// Never destroyed: timers and views may call back during static
// destruction.
Services& runtime() {
    static Services* s = new RuntimeServices();
    return *s;
}

}  // namespace

// make() runs under the lock, so a state's constructor must not ask these services for layer
// state. References survive growth of the vector, which moves just the shared pointers.
void* Services::stateOf(const void* key, std::shared_ptr<void> (*make)()) {
    std::lock_guard<std::mutex> lock(stateMu);
    for (auto& [k, state] : states) {
        if (k == key) return state.get();
    }
    states.emplace_back(key, make());
    return states.back().second.get();
}

Services& Current() {
    Services* s = installed.load(std::memory_order_acquire);
    return s != nullptr ? *s : runtime();
}

ScopedServices::ScopedServices(Services& services) : previous(installed.exchange(&services)) {}

// Nested scopes must end in reverse order, or a stale pointer is put back.
ScopedServices::~ScopedServices() { installed.store(previous); }

}  // namespace tessel::ui::mac
