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

uint32_t FirKernelSSE::filterStereo(float* destination, const float* source, uint32_t frames) const {
  const uint32_t extra = frames - length;
  const uint32_t count = extra < 2 ? 0 : (extra & ~1u);
  for (uint32_t j = 0; j < count; j += 2) {
    const float* s = source + 2 * j;
    __m128 a = _mm_setzero_ps();
    __m128 b = _mm_setzero_ps();
    for (uint32_t k = 0; k < length; k += 2) {
      const __m128 c = _mm_load_ps(pairedCoefficients + 2 * k);
      a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(s + 2 * k), c));
      b = _mm_add_ps(b, _mm_mul_ps(c, _mm_loadu_ps(s + 2 * k + 2)));
    }
    alignas(16) float la[4];
    alignas(16) float lb[4];
    _mm_store_ps(la, a);
    _mm_store_ps(lb, b);
    float* d = destination + 2 * j;
    d[0] = la[0] + la[2];
    d[1] = la[1] + la[3];
    d[2] = lb[0] + lb[2];
    d[3] = lb[1] + lb[3];
  }
  return count;
}

}  // namespace pitchengine
