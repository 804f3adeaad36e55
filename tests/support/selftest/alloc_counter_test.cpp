/*
 * Checks AllocationCounter against work whose allocations are known beforehand. A test brackets
 * that work with start() and stop() and compares the totals afterwards. Set-up that allocates
 * comes before start() and the gtest checks come after stop(), so neither adds to the figures.
 * Each heap block goes through Escape, because an optimiser may otherwise drop a new or malloc
 * whose result is unused.
 */
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace testhost {
namespace {

// Keeps the optimiser from removing an allocation it can see through.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

TEST(SupportAllocationCounter, CatchesAVectorPushBack) {
    std::vector<int> v;
    AllocationCounter counter;
    counter.start();
    // An empty vector that has never grown has no room, so this first push_back has to allocate.
    v.push_back(1);
    Escape(v.data());
    counter.stop();
    EXPECT_GE(counter.news(), 1u);
    EXPECT_GE(counter.allocations(), 1u);
}

TEST(SupportAllocationCounter, CountsNothingWithoutAllocation) {
    std::vector<int> v;
    v.reserve(16);
    AllocationCounter counter;
    counter.start();
    // reserve(16) has already made room for all sixteen values, so no push_back here reallocates.
    // A loop bound above the reserved size would break the zero expected below.
    for (int i = 0; i < 16; ++i) v.push_back(i);
    Escape(v.data());
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(counter.deallocations(), 0u);
}

TEST(SupportAllocationCounter, CountsDeletes) {
    auto p = std::make_unique<int>(3);
    Escape(p.get());
    AllocationCounter counter;
    counter.start();
    // The block was allocated before start(), so the window holds just its delete: one
    // deallocation and no allocation.
    p.reset();
    counter.stop();
    EXPECT_EQ(counter.deallocations(), 1u);
    EXPECT_EQ(counter.allocations(), 0u);
}

TEST(SupportAllocationCounter, CatchesMallocCallocAndRealloc) {
    AllocationCounter counter;
    counter.start();
    void* a = std::malloc(24);
    Escape(a);
    void* b = std::calloc(3, 8);
    Escape(b);
    a = std::realloc(a, 4096);
    Escape(a);
    counter.stop();
    std::free(a);
    std::free(b);
    if (AllocationCounter::countsMalloc()) {
        // One malloc, one calloc and one realloc make three. The news count stays at zero because
        // none of them passes through operator new.
        EXPECT_EQ(counter.mallocs(), 3u);
        EXPECT_EQ(counter.news(), 0u);
    } else {
        // The sanitizer's hooks see each of them (realloc as a new block).
        EXPECT_GE(counter.allocations(), 3u);
    }
}

TEST(SupportAllocationCounter, StopsCountingAtStop) {
    AllocationCounter counter;
    counter.start();
    counter.stop();
    auto p = std::make_unique<int>(1);
    Escape(p.get());
    EXPECT_EQ(counter.allocations(), 0u);
}

// The thread of the counter alone counts by default; AllThreads counts the
// others too.
TEST(SupportAllocationCounter, ScopeDecidesWhetherOtherThreadsCount) {
    for (auto scope : {AllocationCounter::Scope::CurrentThread, AllocationCounter::Scope::AllThreads}) {
        // Start the thread before counting so its own set-up is outside.
        std::atomic<int> phase{0};
        // The phase variable runs the handshake: 0 makes the thread wait, 1 lets it allocate, 2
        // reports that it has finished.
        std::thread other([&] {
            while (phase.load() == 0) std::this_thread::yield();
            for (int i = 0; i < 10; ++i) {
                auto p = std::make_unique<int>(i);
                Escape(p.get());
            }
            phase.store(2);
        });
        AllocationCounter counter(scope);
        counter.start();
        // Releasing the thread only after start(), and waiting for 2 before stop(), puts all ten
        // of its allocations inside the window.
        phase.store(1);
        while (phase.load() != 2) std::this_thread::yield();
        counter.stop();
        other.join();
        if (scope == AllocationCounter::Scope::CurrentThread) {
            EXPECT_EQ(counter.allocations(), 0u);
        } else {
            EXPECT_GE(counter.news(), 10u);
        }
    }
}

}  // namespace
}  // namespace testhost
