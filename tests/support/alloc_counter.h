#pragma once

#include <cstdint>

namespace testhost {

// Counts heap allocations between start() and stop(): global operator new
// and new[] (every form), their deletes, and malloc/calloc/realloc/free
// (direct posix_memalign/aligned_alloc calls are not seen).
// Under AddressSanitizer or ThreadSanitizer the sanitizer's allocator hooks
// do the counting: every allocation is then counted by news(), and malloc
// is not told apart (countsMalloc() is false). By default only calls on the thread that called
// start() count, so another thread of the test does not disturb the
// figure. One counter is live at a time.
//
// Needs the `test_alloc_counter` object library linked into the test
// executable: the replacement operators must live there.
class AllocationCounter {
public:
    enum class Scope { CurrentThread, AllThreads };

    explicit AllocationCounter(Scope scope = Scope::CurrentThread) : scope(scope) {}
    ~AllocationCounter() { stop(); }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Zeroes the counts and starts counting.
    void start();
    void stop();

    // operator new/new[] calls plus malloc/calloc/realloc calls.
    uint64_t allocations() const;
    // operator new/new[]; under sanitizers every allocation.
    uint64_t news() const;
    // malloc/calloc/realloc; 0 under sanitizers.
    uint64_t mallocs() const;
    // operator delete/delete[] calls plus free calls (null ones excluded).
    uint64_t deallocations() const;

    // Whether malloc calls are counted apart from operator new: false under
    // AddressSanitizer and ThreadSanitizer, whose malloc must not be
    // replaced.
    static bool countsMalloc();
    // Whether the counts come from the sanitizer's allocator hooks.
    static bool sanitizerHooks();

private:
    Scope scope;
    bool running = false;
};

}  // namespace testhost
