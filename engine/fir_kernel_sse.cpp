#include "engine/fir_kernel_sse.h"

#include <xmmintrin.h>

#include <cstdint>
#include <new>

namespace pitchengine {

FirKernelSSE::~FirKernelSSE() { ::operator delete(pairedBlock); }

void FirKernelSSE::setCoefficients(const float* values, uint32_t taps, uint32_t shift) {
  FirKernel::setCoefficients(values, taps, shift);
  const uint32_t floats = 2 * taps + 4;
  if (pairedBlock == nullptr || taps > pairedCapacity) {
    void* fresh = ::operator new(sizeof(float) * floats);
    ::operator delete(pairedBlock);
    pairedBlock = fresh;
    pairedCapacity = taps;
  }
  pairedCoefficients =
      reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(pairedBlock) + 15) & ~uintptr_t{15});
  for (uint32_t i = 0; i < taps; ++i) {
    const float v = values[i] / resultScale;
    pairedCoefficients[2 * i] = v;
    pairedCoefficients[2 * i + 1] = v;
  }
}

namespace {

// Output frame f of the stereo filter accumulates, for every pair of taps
// (k, k + 1) in order, source frames f + k and f + k + 1 times the paired
// coefficients (c_k, c_k, c_(k+1), c_(k+1)); left is lane 0 + lane 2, right
// lane 1 + lane 3. The passes below differ only in how many frames they run
// side by side.

// Writes frames f and f + 1 from their lanes.
inline void storeTwoFrames(float* destination, __m128 a, __m128 b) {
  const __m128 first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
  const __m128 second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
  _mm_storeu_ps(destination, _mm_add_ps(first, second));
}

void filterEightFrames(float* destination, const float* source, const float* paired, uint32_t taps) {
  __m128 lanes[8];
  for (__m128& l : lanes) l = _mm_setzero_ps();
  for (uint32_t k = 0; k < taps; k += 2) {
    const __m128 c = _mm_load_ps(paired + 2 * k);
    const float* s = source + 2 * k;
    for (int f = 0; f < 8; ++f) lanes[f] = _mm_add_ps(lanes[f], _mm_mul_ps(_mm_loadu_ps(s + 2 * f), c));
  }
  for (int f = 0; f < 8; f += 2) storeTwoFrames(destination + 2 * f, lanes[f], lanes[f + 1]);
}

void filterTwoFrames(float* destination, const float* source, const float* paired, uint32_t taps) {
  __m128 a = _mm_setzero_ps();
  __m128 b = _mm_setzero_ps();
  for (uint32_t k = 0; k < taps; k += 2) {
    const __m128 c = _mm_load_ps(paired + 2 * k);
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(source + 2 * k), c));
    b = _mm_add_ps(b, _mm_mul_ps(c, _mm_loadu_ps(source + 2 * k + 2)));
  }
  storeTwoFrames(destination, a, b);
}

}  // namespace

uint32_t FirKernelSSE::filterStereo(float* destination, const float* source, uint32_t frames) const {
  const uint32_t extra = frames - length;
  const uint32_t count = extra < 2 ? 0 : (extra & ~1u);
  uint32_t j = 0;
  for (; j + 8 <= count; j += 8) filterEightFrames(destination + 2 * j, source + 2 * j, pairedCoefficients, length);
  for (; j < count; j += 2) filterTwoFrames(destination + 2 * j, source + 2 * j, pairedCoefficients, length);
  return count;
}

}  // namespace pitchengine
