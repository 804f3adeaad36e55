#include "engine/rate_shifter_sse.h"

#include <emmintrin.h>

namespace pitchengine {
namespace {

constexpr uint32_t kRunFrames = 256;
// Outputs stepped one by one at the start of a planned stretch, and the
// longest cycle looked for in them.
constexpr uint32_t kProbeFrames = 8;
constexpr uint32_t kMaxPeriod = 4;
// A multiple of every period up to kMaxPeriod.
constexpr uint32_t kPatternFrames = 12;

// One run of outputs: each one's phase (the weight of the later source frame)
// and its earlier source frame.
struct Run {
  float weight[kRunFrames];
  uint32_t frame[kRunFrames];
};

// Continues the loop from the top (phase not yet reduced below 1, `used`
// source frames passed): plans up to kRunFrames outputs and returns how many.
// Sets `done` where the loop would finish, with phase and used as it would
// leave them.
uint32_t planRun(float& phase, uint32_t& used, float rate, uint32_t frames, Run& run, bool& done) {
  const uint32_t last = frames - 1;
  uint32_t n = 0;
  // For rates in [0.5, 2] and phases at the top in (0, 3] (in (0, 2] below
  // rate 1, where the loop never removes two frames), the loop removes
  // m = (phase > 1) + (phase > 2) whole frames before an output, and every
  // phase - 1 and phase - 2 is exact. The output's phase is then phase - m,
  // and the next top phase (phase - m) + rate, rounded once, which is phase +
  // (rate - m), since rate - 1 and (for rates of at least 1) rate - 2 are
  // exact too; it stays in the same range. The choice of m is a branch the
  // processor predicts well (the pattern repeats with the rate), which
  // leaves one addition a frame on the chain from phase to phase.
  if (rate >= 0.5f && rate <= 2.0f && phase > 0.0f && phase <= (rate >= 1.0f ? 3.0f : 2.0f)) {
    const float step0 = rate;
    const float step1 = rate - 1.0f;
    const float step2 = rate >= 1.0f ? rate - 2.0f : step1;
    float top = phase;
    uint32_t u = used;
    auto output = [&] {
      float step = step0;
      float whole = 0.0f;
      if (top > 2.0f) {
        step = step2;
        whole = 2.0f;
        u += 2;
      } else if (top > 1.0f) {
        step = step1;
        whole = 1.0f;
        u += 1;
      }
      run.weight[n] = top - whole;
      run.frame[n] = u;
      top += step;
      ++n;
    };
    while (n < kRunFrames) {
      // Outputs that cannot reach the last frame: each passes at most two.
      uint32_t safe = (last - u - 1) / 2;
      if (safe == 0) break;
      if (safe > kRunFrames - n) safe = kRunFrames - n;
      const uint32_t end = n + safe;
      // The next output depends on the top alone, so once the top comes
      // back to a value it had, the outputs since then repeat, each period
      // passing the same number of frames. Rates of exactly 1/2, 1 and 2
      // (an octave either way, or none) settle into such a cycle within a
      // few outputs; the others run the loop to the end.
      const uint32_t first = n;
      float seen[kProbeFrames];
      while (n < end && n - first < kProbeFrames) {
        seen[n - first] = top;
        output();
      }
      uint32_t period = 1;
      while (period <= kMaxPeriod && !(n < end && seen[kProbeFrames - period] == top)) ++period;
      if (period > kMaxPeriod) {
        while (n < end) output();
        continue;
      }
      const uint32_t cycle = n - period;
      const uint32_t passed = u - run.frame[cycle - 1];
      const uint32_t repeats = end - n;
      // The cycle written out to a whole pattern, so that the copies below
      // are plain stores.
      float weight[kPatternFrames];
      uint32_t frame[kPatternFrames];
      for (uint32_t i = 0, j = 0, add = passed; i < kPatternFrames; ++i) {
        weight[i] = run.weight[cycle + j];
        frame[i] = run.frame[cycle + j] + add;
        if (++j == period) {
          j = 0;
          add += passed;
        }
      }
      const uint32_t patternPasses = kPatternFrames / period * passed;
      uint32_t m = 0;
      for (uint32_t add = 0; m + kPatternFrames <= repeats; m += kPatternFrames, add += patternPasses) {
        for (uint32_t i = 0; i < kPatternFrames; ++i) {
          run.weight[n + m + i] = weight[i];
          run.frame[n + m + i] = frame[i] + add;
        }
      }
      const uint32_t add = m / kPatternFrames * patternPasses;
      for (uint32_t i = 0; m < repeats; ++i, ++m) {
        run.weight[n + m] = weight[i];
        run.frame[n + m] = frame[i] + add;
      }
      n = end;
      u = run.frame[end - 1];
      top = seen[kProbeFrames - period + repeats % period];
    }
    phase = top;
    used = u;
  }
  // The loop itself, for the last outputs and for any other rate.
  while (n < kRunFrames) {
    while (phase > 1.0f) {
      phase -= 1.0f;
      ++used;
      if (used >= last) {
        done = true;
        return n;
      }
    }
    run.weight[n] = phase;
    run.frame[n] = used;
    ++n;
    phase += rate;
  }
  return n;
}

// (1 - phase) x frame + phase x next frame, per channel: the products and
// their sum in single precision.
void mixStereo(float* destination, const float* source, const Run& run, uint32_t count) {
  const __m128 one = _mm_set1_ps(1.0f);
  uint32_t t = 0;
  for (; t + 4 <= count; t += 4) {
    const __m128 later = _mm_loadu_ps(run.weight + t);
    const __m128 earlier = _mm_sub_ps(one, later);
    const __m128 low = _mm_unpacklo_ps(earlier, later);   // e0 l0 e1 l1
    const __m128 high = _mm_unpackhi_ps(earlier, later);  // e2 l2 e3 l3
    const __m128 w0 = _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 w1 = _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128 w2 = _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 w3 = _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 2, 2));
    // Each load holds frames u and u + 1: left, right, left, right.
    const __m128 p0 = _mm_mul_ps(_mm_loadu_ps(source + 2 * run.frame[t]), w0);
    const __m128 p1 = _mm_mul_ps(_mm_loadu_ps(source + 2 * run.frame[t + 1]), w1);
    const __m128 p2 = _mm_mul_ps(_mm_loadu_ps(source + 2 * run.frame[t + 2]), w2);
    const __m128 p3 = _mm_mul_ps(_mm_loadu_ps(source + 2 * run.frame[t + 3]), w3);
    float* d = destination + 2 * t;
    _mm_storeu_ps(d, _mm_add_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 0, 1, 0)),
                                _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 2, 3, 2))));
    _mm_storeu_ps(d + 4, _mm_add_ps(_mm_shuffle_ps(p2, p3, _MM_SHUFFLE(1, 0, 1, 0)),
                                    _mm_shuffle_ps(p2, p3, _MM_SHUFFLE(3, 2, 3, 2))));
  }
  for (; t < count; ++t) {
    const float w = run.weight[t];
    const float* a = source + 2 * run.frame[t];
    destination[2 * t] = (1.0f - w) * a[0] + w * a[2];
    destination[2 * t + 1] = (1.0f - w) * a[1] + w * a[3];
  }
}

void mixMono(float* destination, const float* source, const Run& run, uint32_t count) {
  const __m128 one = _mm_set1_ps(1.0f);
  uint32_t t = 0;
  for (; t + 4 <= count; t += 4) {
    const __m128 later = _mm_loadu_ps(run.weight + t);
    const __m128 earlier = _mm_sub_ps(one, later);
    // Each 64-bit load holds frames u and u + 1.
    const __m128i f0 = _mm_loadu_si64(source + run.frame[t]);
    const __m128i f1 = _mm_loadu_si64(source + run.frame[t + 1]);
    const __m128i f2 = _mm_loadu_si64(source + run.frame[t + 2]);
    const __m128i f3 = _mm_loadu_si64(source + run.frame[t + 3]);
    const __m128 f01 = _mm_castsi128_ps(_mm_unpacklo_epi64(f0, f1));
    const __m128 f23 = _mm_castsi128_ps(_mm_unpacklo_epi64(f2, f3));
    const __m128 a = _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storeu_ps(destination + t, _mm_add_ps(_mm_mul_ps(earlier, a), _mm_mul_ps(later, b)));
  }
  for (; t < count; ++t) {
    const float w = run.weight[t];
    const uint32_t u = run.frame[t];
    destination[t] = (1.0f - w) * source[u] + w * source[u + 1];
  }
}

template <uint32_t Channels>
uint32_t interpolateRuns(float* destination, const float* source, uint32_t frames, float rate, float& phase) {
  Run run;
  uint32_t used = 0;
  uint32_t written = 0;
  bool done = false;
  while (!done) {
    const uint32_t n = planRun(phase, used, rate, frames, run, done);
    if constexpr (Channels == 2) {
      mixStereo(destination + 2 * written, source, run, n);
    } else {
      mixMono(destination + written, source, run, n);
    }
    written += n;
  }
  return written;
}

}  // namespace

uint32_t interpolateStereoRuns(float* destination, const float* source, uint32_t frames, float rate, float& phase) {
  return interpolateRuns<2>(destination, source, frames, rate, phase);
}

uint32_t interpolateMonoRuns(float* destination, const float* source, uint32_t frames, float rate, float& phase) {
  return interpolateRuns<1>(destination, source, frames, rate, phase);
}

}  // namespace pitchengine
