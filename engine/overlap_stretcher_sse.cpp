#include "engine/overlap_stretcher_sse.h"

#include <xmmintrin.h>

#include <cstdint>

namespace pitchengine {
namespace {

// Scores the eight candidates at a, a + 4, ..., a + 28 (aligned, two stereo
// frames apart) into scores[0], scores[2], ..., scores[14].
void scoreEight(const float* a, const float* r, int floats, double* scores) {
  __m128 lanes[8];
  for (__m128& l : lanes) l = _mm_setzero_ps();
  for (int j = 0; j < floats; j += 4) {
    const __m128 ref = _mm_load_ps(r + j);
    for (int t = 0; t < 8; ++t) lanes[t] = _mm_add_ps(lanes[t], _mm_mul_ps(_mm_load_ps(a + 4 * t + j), ref));
  }
  alignas(16) float sums[4];
  for (int t = 0; t < 8; ++t) {
    _mm_store_ps(sums, lanes[t]);
    scores[2 * t] = laneScore(sums);
  }
}

}  // namespace

double OverlapStretcherSSE::correlateStereo(const float* a, const float* r) const {
  // Aligned loads only: an unaligned candidate is never read, just ruled out.
  if ((reinterpret_cast<uintptr_t>(a) & 15u) != 0) return kUnalignedScore;
  __m128 lanes = _mm_setzero_ps();
  const int floats = 2 * overlapLength;
  for (int j = 0; j < floats; j += 4) {
    lanes = _mm_add_ps(lanes, _mm_mul_ps(_mm_load_ps(a + j), _mm_load_ps(r + j)));
  }
  alignas(16) float sums[4];
  _mm_store_ps(sums, lanes);
  return laneScore(sums);
}

void OverlapStretcherSSE::scoreStereoCandidates(const float* in, int count, double* scores) const {
  for (int c = 0; c < count; ++c) scores[c] = kUnalignedScore;
  // A stereo candidate is 8 bytes after the one before, so the aligned ones
  // are every second from the first, and none when `in` is not 8-aligned.
  const auto address = reinterpret_cast<uintptr_t>(in);
  if (address % 8 != 0) return;
  int c = address % 16 == 0 ? 0 : 1;
  for (; c + 14 < count; c += 16) scoreEight(in + 2 * c, weightedReference, 2 * overlapLength, scores + c);
  for (; c < count; c += 2) scores[c] = OverlapStretcherSSE::correlateStereo(in + 2 * c, weightedReference);
}

}  // namespace pitchengine
