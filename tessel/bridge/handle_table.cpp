#include "tessel/bridge/handle_table.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace tessel::bridge {

namespace {

struct table {
    std::mutex mu;
    uintptr_t last = 0;
    std::unordered_map<uintptr_t, handleEntry> entries;
};

// Never destroyed.
table& theTable() {
    static table* t = new table;
    return *t;
}

template <class T>
std::shared_ptr<T> lookup(uintptr_t handle, const char* kind) {
    table& t = theTable();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return nullptr;
    if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
    throw std::logic_error("handle " + std::to_string(handle) + " does not hold a " + kind);
}

}  // namespace

uintptr_t newHandle(handleEntry entry) {
    table& t = theTable();
    std::lock_guard<std::mutex> lock(t.mu);
    const uintptr_t h = ++t.last;
    t.entries.emplace(h, std::move(entry));
    return h;
}

void deleteHandle(uintptr_t handle) {
    handleEntry gone;
    table& t = theTable();
    {
        std::lock_guard<std::mutex> lock(t.mu);
        auto it = t.entries.find(handle);
        if (it == t.entries.end()) return;
        gone = std::move(it->second);
        t.entries.erase(it);
    }
    // The object may go with its entry; not under the lock.
}

std::shared_ptr<editorViewBridge> lookupViewBridge(uintptr_t handle) {
    return lookup<editorViewBridge>(handle, "view bridge");
}

std::shared_ptr<const runLoopCallback> lookupRunLoopCallback(uintptr_t handle) {
    return lookup<const runLoopCallback>(handle, "run-loop callback");
}

size_t handleCount() {
    table& t = theTable();
    std::lock_guard<std::mutex> lock(t.mu);
    return t.entries.size();
}

}  // namespace tessel::bridge
