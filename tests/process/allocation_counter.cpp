/*
 * Replaces the global new and delete operators so that tests can count allocations. The allocating
 * operators go through one helper, which bumps a shared atomic counter while a flag is set;
 * opening a scope zeroes the counter and sets the flag, and closing it clears the flag. Scopes
 * share this state, so they must not nest or overlap: an inner one would zero the outer count and
 * stop it early.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<size_t> allocations{0};

void* allocate(size_t size, size_t align) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // new must return a non-null pointer even for 0 bytes, which malloc(0) need not do.
    if (size == 0) size = 1;
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t size) { return allocate(size, 0); }
void* operator new[](size_t size) { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t align) { return allocate(size, size_t(align)); }
void* operator new[](size_t size, std::align_val_t align) { return allocate(size, size_t(align)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace tessel::testutil {

AllocationScope::AllocationScope() {
    allocations.store(0);
    counting.store(true);
}
AllocationScope::~AllocationScope() { counting.store(false); }
size_t AllocationScope::count() const { return allocations.load(); }

}  // namespace tessel::testutil
