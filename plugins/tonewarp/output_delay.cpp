/*
 * Keeps a bounded run of stereo frames between a producer and a consumer, in a ring of interleaved
 * samples. The state is the pair readPos and held: pushes add at readPos plus held and grow held,
 * while pulls and skips advance readPos and shrink it. Reset must come first, since a new object
 * has zero capacity and drops whatever is pushed. Pull also splits the frames into two channels,
 * through loops picked by what the processor supports.
 */
#include "plugins/tonewarp/output_delay.h"

#include <algorithm>
#include <cstddef>

namespace tonewarp {

namespace {

// Plain loops the compiler turns into vector shuffles, inlined once into a
// baseline form and once into an AVX2 form (half the instructions), which
// is chosen when the module loads.
[[gnu::always_inline]] inline void deinterleaveLoop(const float* __restrict from, float* __restrict left,
                                                    float* __restrict right, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        left[i] = from[2 * i];
        right[i] = from[2 * i + 1];
    }
}

[[gnu::always_inline]] inline void interleaveLoop(const float* __restrict left, const float* __restrict right,
                                                  float* __restrict to, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        to[2 * i] = left[i];
        to[2 * i + 1] = right[i];
    }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void deinterleaveAvx2(const float* from, float* left, float* right, size_t frames) {
    deinterleaveLoop(from, left, right, frames);
}

[[gnu::target("avx2")]] void interleaveAvx2(const float* left, const float* right, float* to, size_t frames) {
    interleaveLoop(left, right, to, frames);
}

bool detectAvx2() {
    // Needed because this runs during static initialization, possibly before the runtime has
    // filled in the processor data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Reads as false until its initializer has run, so an earlier call takes the baseline loops and
// gets the same result.
const bool kAvx2 = detectAvx2();
#endif

void deinterleave(const float* from, float* left, float* right, size_t frames) {
#if defined(__x86_64__)
    if (kAvx2) return deinterleaveAvx2(from, left, right, frames);
#endif
    deinterleaveLoop(from, left, right, frames);
}

}  // namespace

void Interleave(const float* left, const float* right, float* to, size_t frames) {
#if defined(__x86_64__)
    if (kAvx2) return interleaveAvx2(left, right, to, frames);
#endif
    interleaveLoop(left, right, to, frames);
}

void OutputDelay::Reset(int32_t primed, int32_t maxBlock) {
    const uint32_t p = primed > 0 ? static_cast<uint32_t>(primed) : 0;
    const uint32_t b = maxBlock > 0 ? static_cast<uint32_t>(maxBlock) : 0;
    // The extra block lets a caller push a whole block before pulling it: with 3000 primed and
    // blocks of 512, held peaks at 3512.
    capacity = p + b;
    ring.assign(size_t(capacity) * 2, 0.0f);
    readPos = 0;
    held = p;
}

uint32_t OutputDelay::Push(const float* interleaved, uint32_t frames) {
    const uint32_t room = capacity - held;
    const uint32_t take = std::min(frames, room);
    uint32_t write = readPos + held;
    // readPos stays below a nonzero capacity and held never exceeds it, so one subtraction wraps.
    // With capacity 8, readPos 5 and held 1, write is 6; pushing 4 frames puts 2 at the end and 2
    // at the start.
    if (write >= capacity) write -= capacity;
    const uint32_t first = std::min(take, capacity - write);
    std::copy(interleaved, interleaved + size_t(first) * 2, ring.begin() + std::ptrdiff_t(write) * 2);
    std::copy(interleaved + size_t(first) * 2, interleaved + size_t(take) * 2, ring.begin());
    held += take;
    return frames - take;
}

uint32_t OutputDelay::PushSilence(uint32_t frames) {
    const uint32_t take = std::min(frames, capacity - held);
    uint32_t write = readPos + held;
    if (write >= capacity) write -= capacity;
    const uint32_t first = std::min(take, capacity - write);
    std::fill_n(ring.begin() + std::ptrdiff_t(write) * 2, size_t(first) * 2, 0.0f);
    std::fill_n(ring.begin(), size_t(take - first) * 2, 0.0f);
    held += take;
    return frames - take;
}

uint32_t OutputDelay::PushUnread(uint32_t frames) {
    const uint32_t take = std::min(frames, capacity - held);
    // The slots keep whatever samples they had, so these frames must leave through Skip; Pull
    // would play old audio.
    held += take;
    return frames - take;
}

uint32_t OutputDelay::Pull(float* left, float* right, uint32_t frames) {
    const uint32_t take = std::min(frames, held);
    // At most two contiguous runs: up to the end of the ring, then from its start.
    const uint32_t first = std::min(take, capacity - readPos);
    deinterleave(ring.data() + size_t(readPos) * 2, left, right, first);
    deinterleave(ring.data(), left + first, right + first, take - first);
    readPos += take;
    if (readPos >= capacity) readPos -= capacity;
    held -= take;
    std::fill(left + take, left + frames, 0.0f);
    std::fill(right + take, right + frames, 0.0f);
    return frames - take;
}

uint32_t OutputDelay::Skip(uint32_t frames) {
    const uint32_t take = std::min(frames, held);
    readPos += take;
    if (readPos >= capacity) readPos -= capacity;
    held -= take;
    return frames - take;
}

}  // namespace tonewarp
