#include "engine/fir_kernel_avx2.h"

#include <immintrin.h>

#include <cstdint>

// AVX2 without FMA: a fused multiply-add would round once where the SSE form
// rounds twice.
#define PITCHENGINE_AVX2 __attribute__((target("avx2")))

namespace pitchengine {
namespace {

// Sixteen stereo frames from f: register 2i holds frames f + 4i (low half)
// and f + 4i + 2 (high half), register 2i + 1 frames f + 4i + 1 and
// f + 4i + 3, each with the lanes and the order of the SSE form.
PITCHENGINE_AVX2 void filterSixteenFrames(float* destination, const float* source, const float* paired,
                                          uint32_t taps) {
  __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps(), l2 = _mm256_setzero_ps(), l3 = _mm256_setzero_ps();
  __m256 l4 = _mm256_setzero_ps(), l5 = _mm256_setzero_ps(), l6 = _mm256_setzero_ps(), l7 = _mm256_setzero_ps();
  for (uint32_t k = 0; k < taps; k += 2) {
    const __m256 c = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(paired + 2 * k));
    const float* s = source + 2 * k;
    l0 = _mm256_add_ps(l0, _mm256_mul_ps(_mm256_loadu_ps(s), c));
    l1 = _mm256_add_ps(l1, _mm256_mul_ps(_mm256_loadu_ps(s + 2), c));
    l2 = _mm256_add_ps(l2, _mm256_mul_ps(_mm256_loadu_ps(s + 8), c));
    l3 = _mm256_add_ps(l3, _mm256_mul_ps(_mm256_loadu_ps(s + 10), c));
    l4 = _mm256_add_ps(l4, _mm256_mul_ps(_mm256_loadu_ps(s + 16), c));
    l5 = _mm256_add_ps(l5, _mm256_mul_ps(_mm256_loadu_ps(s + 18), c));
    l6 = _mm256_add_ps(l6, _mm256_mul_ps(_mm256_loadu_ps(s + 24), c));
    l7 = _mm256_add_ps(l7, _mm256_mul_ps(_mm256_loadu_ps(s + 26), c));
  }
  // Left is lane 0 + lane 2 and right lane 1 + lane 3 of each frame's four.
  const __m256 pairs[4][2] = {{l0, l1}, {l2, l3}, {l4, l5}, {l6, l7}};
  for (int i = 0; i < 4; ++i) {
    const __m256 first = _mm256_shuffle_ps(pairs[i][0], pairs[i][1], _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 second = _mm256_shuffle_ps(pairs[i][0], pairs[i][1], _MM_SHUFFLE(3, 2, 3, 2));
    _mm256_storeu_ps(destination + 8 * i, _mm256_add_ps(first, second));
  }
}

// Eight mono frames from f, each with its own double sum of the four-tap
// group totals ((p0 + p1) + p2) + p3, added in tap order.
PITCHENGINE_AVX2 void filterEightMono(float* destination, const float* source, const float* coefficients,
                                      uint32_t taps, double unscale) {
  __m256d low = _mm256_setzero_pd();
  __m256d high = _mm256_setzero_pd();
  for (uint32_t k = 0; k < taps; k += 4) {
    const float* s = source + k;
    const __m256 p0 = _mm256_mul_ps(_mm256_broadcast_ss(coefficients + k), _mm256_loadu_ps(s));
    const __m256 p1 = _mm256_mul_ps(_mm256_broadcast_ss(coefficients + k + 1), _mm256_loadu_ps(s + 1));
    const __m256 p2 = _mm256_mul_ps(_mm256_broadcast_ss(coefficients + k + 2), _mm256_loadu_ps(s + 2));
    const __m256 p3 = _mm256_mul_ps(_mm256_broadcast_ss(coefficients + k + 3), _mm256_loadu_ps(s + 3));
    const __m256 group = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p0, p1), p2), p3);
    low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(group)));
    high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(group, 1)));
  }
  const __m256d scale = _mm256_set1_pd(unscale);
  _mm_storeu_ps(destination, _mm256_cvtpd_ps(_mm256_mul_pd(low, scale)));
  _mm_storeu_ps(destination + 4, _mm256_cvtpd_ps(_mm256_mul_pd(high, scale)));
}

}  // namespace

PITCHENGINE_AVX2 uint32_t FirKernelAVX2::filterStereo(float* destination, const float* source,
                                                      uint32_t frames) const {
  const uint32_t extra = frames - length;
  const uint32_t count = extra < 2 ? 0 : (extra & ~1u);
  uint32_t j = 0;
  for (; j + 16 <= count; j += 16) {
    filterSixteenFrames(destination + 2 * j, source + 2 * j, getPairedCoefficients(), length);
  }
  // The SSE passes finish the rest; they keep the odd leftover frame too.
  return j + FirKernelSSE::filterStereo(destination + 2 * j, source + 2 * j, frames - j);
}

PITCHENGINE_AVX2 uint32_t FirKernelAVX2::filterMono(float* destination, const float* source,
                                                    uint32_t frames) const {
  const uint32_t count = frames - length;
  const double unscale = 1.0 / static_cast<double>(resultScale);
  uint32_t j = 0;
  for (; j + 8 <= count; j += 8) filterEightMono(destination + j, source + j, coefficients, length, unscale);
  FirKernel::filterMono(destination + j, source + j, frames - j);
  return count;
}

}  // namespace pitchengine
