// Replacement global allocation functions for the test executable, and the
// counter they feed.

#include "tests/support/alloc_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces sanitizers through macros and Clang through __has_feature, so both are tested. The
// second test is nested because a preprocessor without __has_feature could not parse the call.
#define TESTHOST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TESTHOST_SANITIZED 1
#endif
#endif
#ifndef TESTHOST_SANITIZED
// Defined as 0 rather than left out, because countsMalloc() and sanitizerHooks() use it as a
// value.
#define TESTHOST_SANITIZED 0
#endif

#if !TESTHOST_SANITIZED
extern "C" {
// glibc's allocator under its internal names. The replacements below must call these, since
// calling malloc from malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}
#endif

namespace {

// Read with relaxed order, so another thread may notice the switch slightly late; its calls right
// at the edges of the window may fall on either side.
std::atomic<bool> countAllThreads{false};
// Plain TLS of the executable: reading it never allocates.
thread_local bool countThisThread = false;

// Global and zeroed by each start(), so two live counters would wipe each other's figures.
// Constant initialisation makes them usable by allocations that run before main.
std::atomic<uint64_t> newCount{0};
std::atomic<uint64_t> mallocCount{0};
std::atomic<uint64_t> freeCount{0};

// Runs inside the allocation functions, so it must not allocate itself.
inline bool counting() { return countThisThread || countAllThreads.load(std::memory_order_relaxed); }

#if TESTHOST_SANITIZED

// The sanitizer's allocator owns malloc and operator new (its runtime may
// even define the operators itself), so the counter listens to the
// allocator's hooks instead of replacing anything: every heap allocation
// of any kind counts once.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                        void (*freeHook)(const volatile void*));

void onMalloc(const volatile void*, size_t) {
    if (counting()) newCount.fetch_add(1, std::memory_order_relaxed);
}

void onFree(const volatile void* p) {
    if (p != nullptr && counting()) freeCount.fetch_add(1, std::memory_order_relaxed);
}

// The initialiser does the work: it installs the hooks during static initialisation, and the value
// itself is not read.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);

#else

// Bypasses the replaced malloc, so one operator new adds to newCount alone and allocations(),
// which sums both counts, does not see it twice.
inline void* rawMalloc(size_t size) { return __libc_malloc(size); }
inline void rawFree(void* p) { __libc_free(p); }

void* countedNew(size_t size) {
    if (counting()) newCount.fetch_add(1, std::memory_order_relaxed);
    // operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null, so one byte is requested.
    if (size == 0) size = 1;
    void* p = rawMalloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* countedNewNoThrow(size_t size) noexcept {
    if (counting()) newCount.fetch_add(1, std::memory_order_relaxed);
    return rawMalloc(size == 0 ? 1 : size);
}

// Reports failure as null, so that the throwing and the nothrow operators can share it; the
// throwing ones turn null into bad_alloc.
void* countedAlignedNew(size_t size, std::align_val_t al) noexcept {
    if (counting()) newCount.fetch_add(1, std::memory_order_relaxed);
    // posix_memalign rejects alignments below the size of a pointer, so a request for 4 becomes 8
    // on a 64-bit system.
    size_t align = std::max(size_t(al), sizeof(void*));
    void* p = nullptr;
    // glibc's posix_memalign memory is freed by free (and __libc_free).
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) return nullptr;
    return p;
}

// One function serves all the delete forms because plain and aligned blocks both go back through
// glibc's free. The size and alignment arguments are not needed for that.
void countedDelete(void* p) noexcept {
    if (p == nullptr) return;
    if (counting()) freeCount.fetch_add(1, std::memory_order_relaxed);
    rawFree(p);
}

#endif

}  // namespace

namespace testhost {

// The counts are zeroed before the switch goes on; the other way round, early allocations of other
// threads could be erased.
void AllocationCounter::start() {
    newCount.store(0);
    mallocCount.store(0);
    freeCount.store(0);
    running = true;
    if (scope == Scope::AllThreads) {
        countAllThreads.store(true);
    } else {
        countThisThread = true;
    }
}

void AllocationCounter::stop() {
    // The destructor calls stop() too. Without this check, a counter that is not running could
    // switch off counting that another one had started.
    if (!running) return;
    running = false;
    if (scope == Scope::AllThreads) {
        countAllThreads.store(false);
    } else {
        // This flag belongs to the calling thread, so stop() has to run on the thread that called
        // start(); elsewhere it would leave the first thread counting.
        countThisThread = false;
    }
}

// The figures stay readable after stop(), until the next start() clears them.
uint64_t AllocationCounter::allocations() const { return newCount.load() + mallocCount.load(); }
uint64_t AllocationCounter::news() const { return newCount.load(); }
uint64_t AllocationCounter::mallocs() const { return mallocCount.load(); }
uint64_t AllocationCounter::deallocations() const { return freeCount.load(); }

bool AllocationCounter::countsMalloc() { return !TESTHOST_SANITIZED; }
bool AllocationCounter::sanitizerHooks() { return TESTHOST_SANITIZED != 0; }

}  // namespace testhost

#if !TESTHOST_SANITIZED
void* operator new(size_t size) { return countedNew(size); }
void* operator new[](size_t size) { return countedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return countedNewNoThrow(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return countedNewNoThrow(size); }
void* operator new(size_t size, std::align_val_t al) {
    void* p = countedAlignedNew(size, al);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size, std::align_val_t al) {
    void* p = countedAlignedNew(size, al);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return countedAlignedNew(size, al);
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return countedAlignedNew(size, al);
}

void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, size_t) noexcept { countedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete(p); }

// The C allocator of the whole executable (and the libraries it loads)
// passes through here to glibc's own functions.
extern "C" {

void* malloc(size_t size) noexcept {
    if (counting()) mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) noexcept {
    // One call counts once, whatever n is: calloc(100, 8) adds 1, not 100.
    if (counting()) mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) noexcept {
    // Counts as one allocation even if the block is resized in place, and no deallocation is
    // recorded for the old block, so the two totals need not balance.
    if (counting()) mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void free(void* p) noexcept {
    if (p != nullptr && counting()) freeCount.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

}  // extern "C"
#endif
