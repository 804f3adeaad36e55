#include "engine/overlap_stretcher_avx2.h"

#include <immintrin.h>

#include <cstdint>

// AVX2 without FMA: a fused multiply-add would round once where the SSE form
// rounds twice.
#define PITCHENGINE_AVX2 __attribute__((target("avx2")))

namespace pitchengine {
namespace {

// Scores the sixteen aligned stereo candidates at a, a + 4, ..., a + 60 into
// scores[0], scores[2], ..., scores[30]. Register t holds candidates 2t (low
// half) and 2t + 1 (high half), each summing its own lanes in the SSE order.
PITCHENGINE_AVX2 void scoreSixteenStereo(const float* a, const float* r, int floats, double* scores) {
  __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps(), l2 = _mm256_setzero_ps(), l3 = _mm256_setzero_ps();
  __m256 l4 = _mm256_setzero_ps(), l5 = _mm256_setzero_ps(), l6 = _mm256_setzero_ps(), l7 = _mm256_setzero_ps();
  for (int j = 0; j < floats; j += 4) {
    const __m256 ref = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(r + j));
    const float* x = a + j;
    l0 = _mm256_add_ps(l0, _mm256_mul_ps(_mm256_loadu_ps(x), ref));
    l1 = _mm256_add_ps(l1, _mm256_mul_ps(_mm256_loadu_ps(x + 8), ref));
    l2 = _mm256_add_ps(l2, _mm256_mul_ps(_mm256_loadu_ps(x + 16), ref));
    l3 = _mm256_add_ps(l3, _mm256_mul_ps(_mm256_loadu_ps(x + 24), ref));
    l4 = _mm256_add_ps(l4, _mm256_mul_ps(_mm256_loadu_ps(x + 32), ref));
    l5 = _mm256_add_ps(l5, _mm256_mul_ps(_mm256_loadu_ps(x + 40), ref));
    l6 = _mm256_add_ps(l6, _mm256_mul_ps(_mm256_loadu_ps(x + 48), ref));
    l7 = _mm256_add_ps(l7, _mm256_mul_ps(_mm256_loadu_ps(x + 56), ref));
  }
  alignas(32) float sums[8][8];
  _mm256_store_ps(sums[0], l0);
  _mm256_store_ps(sums[1], l1);
  _mm256_store_ps(sums[2], l2);
  _mm256_store_ps(sums[3], l3);
  _mm256_store_ps(sums[4], l4);
  _mm256_store_ps(sums[5], l5);
  _mm256_store_ps(sums[6], l6);
  _mm256_store_ps(sums[7], l7);
  for (int t = 0; t < 8; ++t) {
    scores[4 * t] = laneScore(sums[t]);
    scores[4 * t + 2] = laneScore(sums[t] + 4);
  }
}

// Scores the sixteen mono candidates at a, a + 1, ..., a + 15: each keeps its
// own double sum of single-precision products, added in increasing i.
PITCHENGINE_AVX2 void scoreSixteenMono(const float* a, const float* r, int overlap, double* scores) {
  __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
  for (int i = 1; i < overlap; ++i) {
    const __m256 ref = _mm256_broadcast_ss(r + i);
    const __m256 p0 = _mm256_mul_ps(_mm256_loadu_ps(a + i), ref);
    const __m256 p1 = _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), ref);
    s0 = _mm256_add_pd(s0, _mm256_cvtps_pd(_mm256_castps256_ps128(p0)));
    s1 = _mm256_add_pd(s1, _mm256_cvtps_pd(_mm256_extractf128_ps(p0, 1)));
    s2 = _mm256_add_pd(s2, _mm256_cvtps_pd(_mm256_castps256_ps128(p1)));
    s3 = _mm256_add_pd(s3, _mm256_cvtps_pd(_mm256_extractf128_ps(p1, 1)));
  }
  _mm256_storeu_pd(scores, s0);
  _mm256_storeu_pd(scores + 4, s1);
  _mm256_storeu_pd(scores + 8, s2);
  _mm256_storeu_pd(scores + 12, s3);
}

}  // namespace

PITCHENGINE_AVX2 void OverlapStretcherAVX2::scoreStereoCandidates(const float* in, int count,
                                                                  double* scores) const {
  // Aligned candidates are every second one from the first aligned one; the
  // SSE form scores what is left after the wide passes, and everything when
  // `in` is not 8-aligned (then no candidate is aligned).
  for (int u = 0; u < count; ++u) scores[u] = kUnalignedScore;
  const auto address = reinterpret_cast<uintptr_t>(in);
  int c = 0;
  if (address % 8 == 0) {
    for (c = address % 16 == 0 ? 0 : 1; c + 30 < count; c += 32) {
      scoreSixteenStereo(in + 2 * c, weightedReference, 2 * overlapLength, scores + c);
    }
  }
  OverlapStretcherSSE::scoreStereoCandidates(in + 2 * c, count - c, scores + c);
}

PITCHENGINE_AVX2 void OverlapStretcherAVX2::scoreMonoCandidates(const float* in, int count,
                                                                double* scores) const {
  int c = 0;
  for (; c + 16 <= count; c += 16) scoreSixteenMono(in + c, weightedReference, overlapLength, scores + c);
  OverlapStretcher::scoreMonoCandidates(in + c, count - c, scores + c);
}

}  // namespace pitchengine
