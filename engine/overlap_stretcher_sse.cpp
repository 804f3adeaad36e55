#include "engine/overlap_stretcher_sse.h"

#include <xmmintrin.h>

#include <cstdint>

namespace pitchengine {

double OverlapStretcherSSE::correlateStereo(const float* a, const float* r) const {
  // Aligned loads only: an unaligned candidate is never read, just ruled out.
  if ((reinterpret_cast<uintptr_t>(a) & 15u) != 0) return -1e50;
  __m128 lanes = _mm_setzero_ps();
  const int floats = 2 * overlapLength;
  for (int j = 0; j < floats; j += 4) {
    lanes = _mm_add_ps(lanes, _mm_mul_ps(_mm_load_ps(a + j), _mm_load_ps(r + j)));
  }
  alignas(16) float sum[4];
  _mm_store_ps(sum, lanes);
  const float score = ((sum[0] + sum[1]) + sum[2]) + sum[3];
  return static_cast<double>(score);
}

}  // namespace pitchengine
