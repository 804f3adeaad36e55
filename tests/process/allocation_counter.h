#pragma once

#include <cstddef>

namespace tessel::testutil {

// Counts global operator new calls made while a scope is open (any thread).
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    size_t count() const;
};

}  // namespace tessel::testutil
