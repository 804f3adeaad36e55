#include "tessel/bridge/component_registry.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tessel/base/immortal.h"
#include "tessel/bridge/component_impl.h"

namespace tessel::bridge {

componentWrapper::componentWrapper(std::unique_ptr<componentImpl> impl) : component(std::move(impl)) {}
componentWrapper::~componentWrapper() = default;

namespace {

// A published array; never changed once readers can see it.
struct componentTable {
    std::vector<componentWrapper*> entries;
};

// Reclamation of replaced arrays: a reader announces itself in `readers`
// before it loads the array and withdraws after its last access. A writer
// that, after publishing a new array, sees no reader knows every reader to
// come loads the new one, so all older arrays can go. Otherwise they wait
// for a later write (or the end of the process). All operations are
// sequentially consistent, which this argument needs.
struct registry {
    std::atomic<componentTable*> table{nullptr};
    std::atomic<uint32_t> readers{0};

    std::mutex componentsMu;
    uintptr_t nextID = 1;
    std::unordered_map<uintptr_t, std::unique_ptr<componentWrapper>> owners;
    std::vector<std::unique_ptr<componentTable>> retired;
    std::unique_ptr<componentTable> current;

    // Under componentsMu.
    void store(uintptr_t index, componentWrapper* w) {
        auto next = std::make_unique<componentTable>();
        const size_t oldLen = current ? current->entries.size() : 0;
        next->entries.resize(std::max<size_t>(oldLen, index + 1), nullptr);
        if (current) std::copy(current->entries.begin(), current->entries.end(), next->entries.begin());
        next->entries[index] = w;
        table.store(next.get());
        if (current) retired.push_back(std::move(current));
        current = std::move(next);
        if (readers.load() == 0) retired.clear();
    }
};

// Never destroyed: a host may release its last instance from its own
// static destructors, after ours have run.
registry& theRegistry() {
    static Immortal<registry> r;
    return *r;
}

}  // namespace

uintptr_t registerComponent(std::unique_ptr<componentWrapper> wrapper) {
    registry& r = theRegistry();
    std::lock_guard<std::mutex> lock(r.componentsMu);
    const uintptr_t id = r.nextID++;
    wrapper->id = id;
    componentWrapper* w = wrapper.get();
    r.owners.emplace(id, std::move(wrapper));
    r.store(id, w);
    return id;
}

std::unique_ptr<componentWrapper> unregisterComponent(uintptr_t id) {
    registry& r = theRegistry();
    std::lock_guard<std::mutex> lock(r.componentsMu);
    if (!r.current || id == 0 || id >= r.current->entries.size() || r.current->entries[id] == nullptr) return nullptr;
    r.store(id, nullptr);
    auto it = r.owners.find(id);
    std::unique_ptr<componentWrapper> w = std::move(it->second);
    r.owners.erase(it);
    return w;
}

componentWrapper* lookupComponent(uintptr_t id) {
    if (id == 0) return nullptr;
    registry& r = theRegistry();
    r.readers.fetch_add(1);
    componentWrapper* w = nullptr;
    if (const componentTable* t = r.table.load(); t != nullptr && id < t->entries.size()) w = t->entries[id];
    r.readers.fetch_sub(1);
    return w;
}

}  // namespace tessel::bridge
