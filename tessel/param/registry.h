#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/param/parameter.h"

namespace tessel::param {

// The parameters of one plug-in, in registration order. The lock guards
// membership only; values are read and written through the parameters
// without it.
class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Stops at the first duplicate ID; parameters before it stay registered.
    // A null parameter is a programming error (std::invalid_argument).
    Status Add(std::shared_ptr<Parameter> param);
    Status Add(std::initializer_list<std::shared_ptr<Parameter>> params);
    Status Add(const std::vector<std::shared_ptr<Parameter>>& params);

    std::pair<std::shared_ptr<Parameter>, bool> GetOK(uint32_t id) const;
    // (0, false) for an ID that is not registered.
    std::pair<double, bool> GetNormalized(uint32_t id) const;
    // None when index is out of range.
    std::shared_ptr<Parameter> GetByIndex(int32_t index) const;
    int32_t Count() const;
    // A snapshot in registration order; allocates.
    std::vector<std::shared_ptr<Parameter>> All() const;

private:
    template <typename It>
    Status add(It first, It last);

    std::unordered_map<uint32_t, std::shared_ptr<Parameter>> params;
    std::vector<uint32_t> order;
    mutable std::shared_mutex mu;
};

}  // namespace tessel::param
