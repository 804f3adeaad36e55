// Counts every call to the global allocator around the audio calls. The
// allocation functions of this binary are replaced: operator new in all its
// forms always, and malloc/calloc/realloc unless a sanitizer owns them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/extensions.h"
#include "engine/tessel_pitch.h"
#include "tests/support/signals.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang announces its sanitizers through __has_feature, GCC through the __SANITIZE_ macros tested
// further down. Either way the malloc replacements are left out, because the sanitizer runtime
// needs to own malloc, and mallocCounted() then returns false.
#define ENGINE_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_TEST_SANITIZED 1
#endif

namespace {

// Gates both counters, so that set-up, clean-up and gtest's own allocations stay out of the
// totals. All these atomics are constant-initialized, so an operator new that runs before main
// already finds them ready.
std::atomic<bool> counting{false};
// Outside sanitized builds one operator new raises both counters, because countedNew gets its
// memory from the replaced malloc. The tests read them with exchange(0), which leaves them at zero
// for the next test.
std::atomic<long> newCalls{0};
std::atomic<long> mallocCalls{0};

// When non-negative, the operator new call with this index (counted from
// when it was set) fails with std::bad_alloc.
std::atomic<long> failAt{-1};
// Advances only while failAt is non-negative, so it has to be zeroed before failAt is set.
std::atomic<long> newIndex{0};

// Runs first in every counted form of operator new. With failAt at 2, the calls that see index 0
// and 1 pass and the third one throws.
void noteNew() {
  if (counting.load(std::memory_order_relaxed)) newCalls.fetch_add(1, std::memory_order_relaxed);
  const long target = failAt.load(std::memory_order_relaxed);
  if (target >= 0 && newIndex.fetch_add(1, std::memory_order_relaxed) == target) {
    // Disarms before throwing, so just one allocation fails and those made afterwards work again.
    // The -1 also tells the exhaustion test that its target was reached.
    failAt = -1;
    throw std::bad_alloc();
  }
}

}  // namespace

#ifndef ENGINE_TEST_SANITIZED
extern "C" {
// glibc's own entry points to its allocator. The replacements forward to these, since calling
// malloc from inside malloc would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
// Replaced together with the allocating functions so that their blocks go back to the same
// allocator. Frees are not counted: the zeros the tests ask for are about obtaining memory, not
// releasing it.
void free(void* p) { __libc_free(p); }
// aligned_alloc and posix_memalign both come through here and are counted here alone, so each of
// them adds one.
void* memalign(std::size_t alignment, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  // posix_memalign reports failure through its return value and leaves *out untouched.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}  // extern "C"
#endif

namespace {

// noteNew may throw, so it runs before any memory is obtained and a forced failure leaks nothing.
void* countedNew(std::size_t size) {
  noteNew();
  // operator new must return a non-null pointer even for size 0, while malloc(0) may return null,
  // which the next line would take for exhaustion.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* countedAlignedNew(std::size_t size, std::size_t alignment) {
  noteNew();
  // Rounds up to a multiple of the alignment, as aligned_alloc traditionally requires: 100 bytes
  // at alignment 64 give 163 / 64 * 64 = 128. Size 0 rounds to 0 and is raised to one alignment
  // unit below.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
// Catches a forced failure as well as a real one, so callers of the nothrow form see null in both
// cases.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedNew(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedNew(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return countedAlignedNew(size, static_cast<std::size_t>(a));
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return countedAlignedNew(size, static_cast<std::size_t>(a));
  } catch (...) {
    return nullptr;
  }
}
// Every form of delete can end in free, because free takes blocks from malloc and aligned_alloc
// alike and needs neither size nor alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Keeps the compiler from eliding the probe allocations below.
void* volatile escaped = nullptr;

// Where this is false mallocCalls never moves, so tests must not draw conclusions from it.
bool mallocCounted() {
#ifdef ENGINE_TEST_SANITIZED
  return false;
#else
  return true;
#endif
}

// The counters must see allocations at all, or a zero proves nothing.
TEST(EngineRealtime, CountersSeeAllocations) {
  counting = true;
  auto* p = new std::vector<int>(100);
  escaped = std::malloc(64);
  counting = false;
  std::free(escaped);
  delete p;
  EXPECT_GE(newCalls.exchange(0), 1);
  if (mallocCounted()) {
    // One call is the direct malloc; the rest come from operator new, which itself goes through
    // malloc.
    EXPECT_GE(mallocCalls.exchange(0), 2);
  }
}

struct RealtimeCase {
  uint32_t rate;
  uint32_t channels;
  uint32_t block;
};

void PrintTo(const RealtimeCase& c, std::ostream* os) { *os << c.rate << " Hz " << c.channels << " ch block " << c.block; }

class EngineRealtimeRun : public ::testing::TestWithParam<RealtimeCase> {};

TEST_P(EngineRealtimeRun, NoAllocationAfterCreate) {
  const RealtimeCase c = GetParam();
  void* h = tessel_pitch_create(c.rate, c.channels, c.block);
  ASSERT_NE(h, nullptr);
  // Ten seconds plus one spare block, because the last block may start before the end and run past
  // it. At 44100 Hz and 512 frames, block 861 starts at 440832 and ends at 441344, beyond 441000.
  const std::vector<float> source = testhost::sine(440.0, c.rate, c.rate * 10 + c.block, static_cast<int>(c.channels));
  std::vector<float> block(static_cast<std::size_t>(c.block) * c.channels);
  // Failures are tallied and checked after the loop: a failing gtest assertion builds a message,
  // and its allocations would be blamed on the engine.
  long failures = 0;
  long returned = 0;

  newCalls = 0;
  mallocCalls = 0;
  counting = true;
  std::size_t index = 0;
  for (uint32_t done = 0; done < c.rate * 10; done += c.block, ++index) {
    // A new pitch in every block: a sweep over both octaves, crossing 1 in
    // both directions, as automation would move it.
    const double t = static_cast<double>(done) / c.rate;
    // The two amplitudes add up to 1, so the exponent stays within -1..1 and the ratio within
    // 0.5..2.
    const auto ratio = static_cast<float>(std::exp2(0.99 * std::sin(2.0 * M_PI * t / 3.0) + 0.01 * std::sin(t * 50.0)));
    if (tessel_pitch_pitch(h, ratio) != 1) ++failures;
    if (index % 97 == 0) {
      // 97 is odd, so the multiples alternate in parity: index 0 writes 0, 97 writes 60, 194
      // writes 0 again.
      if (tessel_pitch_set_setting(h, 3, index % 2 ? 60 : 0) != 1) ++failures;
      if (tessel_pitch_get_setting(h, 3) < 0) ++failures;
    }
    const float* from = source.data() + static_cast<std::size_t>(done) * c.channels;
    std::copy(from, from + block.size(), block.begin());
    const int32_t n = tessel_pitch_process(h, block.data(), c.block);
    if (n < 0) ++failures;
    returned += n;
  }
  // Counting stops before the destroy and the assertions, which are not part of the audio path.
  counting = false;
  const long news = newCalls.exchange(0);
  const long mallocs = mallocCalls.exchange(0);
  tessel_pitch_destroy(h);

  EXPECT_EQ(failures, 0);
  // Shows that the engine really produced audio; a stream that returned nothing could pass the
  // zero checks without doing the work.
  EXPECT_GT(returned, static_cast<long>(c.rate) * 9);
  EXPECT_EQ(news, 0) << "operator new called on the audio path";
  if (mallocCounted()) {
    EXPECT_EQ(mallocs, 0) << "malloc family called on the audio path";
  }
}

TEST(EngineRealtime, MallocIsCountedInThisBuild) {
  if (!mallocCounted()) {
    GTEST_SKIP() << "the sanitizer runtime owns malloc in this build; only operator new is counted";
  }
  counting = true;
  escaped = std::calloc(4, 4);
  counting = false;
  std::free(escaped);
  // Exactly one, because calloc forwards straight to glibc without passing through the replaced
  // malloc.
  EXPECT_EQ(mallocCalls.exchange(0), 1);
}

// The ten seconds come to 862, 7500 and 118 blocks, so even the largest block size reaches index
// 97 and changes the setting twice.
INSTANTIATE_TEST_SUITE_P(Streams, EngineRealtimeRun,
                         ::testing::Values(RealtimeCase{44100, 2, 512}, RealtimeCase{48000, 2, 64},
                                           RealtimeCase{48000, 1, 4096}));

// Memory running out at any point of a create gives null, releases what was
// built (the leak checker of sanitized builds watches this) and restores the
// thread's FIFO bound.
TEST(EngineRealtime, CreateSurvivesExhaustionAtEveryAllocation) {
  // A successful create is measured first. Its number of operator new calls bounds the loop below,
  // which fails each of them in turn.
  newCalls = 0;
  counting = true;
  void* probe = tessel_pitch_create(44100, 2, 512);
  counting = false;
  const long allocations = newCalls.exchange(0);
  ASSERT_NE(probe, nullptr);
  tessel_pitch_destroy(probe);
  // Guards against a loop that runs too few times to prove anything.
  ASSERT_GE(allocations, 10);

  for (long n = 0; n < allocations; ++n) {
    newIndex = 0;
    failAt = n;
    void* h = tessel_pitch_create(44100, 2, 512);
    // exchange returns -1 only if noteNew fired and disarmed itself. If the create made fewer than
    // n + 1 calls it returns n, and still disarms so that later allocations are unaffected.
    const bool failed = failAt.exchange(-1) == -1;
    EXPECT_TRUE(failed) << n;
    EXPECT_EQ(h, nullptr) << n;
    EXPECT_EQ(pitchengine::tessel_pitch_fifo_capacity(), 32u) << n;
    // With the expected null this does nothing; should a create succeed after all, its stream is
    // released.
    tessel_pitch_destroy(h);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
