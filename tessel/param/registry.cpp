/*
 * Holds parameters by ID in a map, with a separate list of IDs for registration order. Adding
 * takes the lock exclusively and lookups share it. Parameters leave as shared pointers, so callers
 * can use them after the lock is released.
 */
#include "tessel/param/registry.h"

#include <mutex>
#include <stdexcept>

#include "tessel/param/errors.h"

namespace tessel::param {

template <typename It>
Status Registry::add(It first, It last) {
    // Held for the whole batch, so a reader sees either none of it or everything that was
    // accepted.
    std::unique_lock lock(mu);
    for (It it = first; it != last; ++it) {
        const std::shared_ptr<Parameter>& p = *it;
        if (!p) throw std::invalid_argument("param: nil parameter added to registry");
        if (params.contains(p->ID)) return Errorf("{}: {}", ErrDuplicateID, p->ID);
        params.emplace(p->ID, p);
        order.push_back(p->ID);
    }
    return Status();
}

Status Registry::Add(std::shared_ptr<Parameter> p) { return Add({std::move(p)}); }

Status Registry::Add(std::initializer_list<std::shared_ptr<Parameter>> ps) { return add(ps.begin(), ps.end()); }

Status Registry::Add(const std::vector<std::shared_ptr<Parameter>>& ps) { return add(ps.begin(), ps.end()); }

std::pair<std::shared_ptr<Parameter>, bool> Registry::GetOK(uint32_t id) const {
    std::shared_lock lock(mu);
    const auto it = params.find(id);
    if (it == params.end()) return {nullptr, false};
    return {it->second, true};
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const {
    // GetOK has already released the lock here; the value itself is an atomic read.
    const auto [p, found] = GetOK(id);
    if (!found) return {0, false};
    return {p->Normalized(), true};
}

std::shared_ptr<Parameter> Registry::GetByIndex(int32_t index) const {
    std::shared_lock lock(mu);
    if (index < 0 || static_cast<size_t>(index) >= order.size()) return nullptr;
    // An ID enters params before order and is not removed here, so at() finds it.
    return params.at(order[static_cast<size_t>(index)]);
}

int32_t Registry::Count() const {
    std::shared_lock lock(mu);
    return static_cast<int32_t>(order.size());
}

std::vector<std::shared_ptr<Parameter>> Registry::All() const {
    std::shared_lock lock(mu);
    std::vector<std::shared_ptr<Parameter>> out;
    out.reserve(order.size());
    for (uint32_t id : order) out.push_back(params.at(id));
    return out;
}

}  // namespace tessel::param
