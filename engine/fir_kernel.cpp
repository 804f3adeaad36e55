/*
 * Runs a FIR filter in scalar arithmetic, and lets kernelForm decide whether a caller gets this
 * form or a vector subclass. setCoefficients has to come first, since it fixes the length and
 * scale that evaluate and the filter loops read. The coefficients are stored as given here, and
 * each finished sum is divided by two to the power of the shift.
 */
#include "engine/fir_kernel.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/extensions.h"
#include "engine/fir_kernel_avx2.h"
#include "engine/fir_kernel_sse.h"
#include "engine/global_new.h"

namespace pitchengine {

// newFromGlobalAllocator takes the memory from the global operator new, so a delete-expression has
// to return it there.
void FirKernel::operator delete(void* memory) { ::operator delete(memory); }

void* FirKernel::operator new(std::size_t) {
  throw std::runtime_error("FirKernel: create instances through newInstance, not a plain new-expression");
}

FirKernel* FirKernel::newInstance() {
  switch (kernelForm()) {
    case KernelForm::Avx2:
      return newFromGlobalAllocator<FirKernelAVX2>();
    case KernelForm::Sse:
      return newFromGlobalAllocator<FirKernelSSE>();
    case KernelForm::Plain:
      break;
  }
  return newFromGlobalAllocator<FirKernel>();
}

FirKernel::~FirKernel() { ::operator delete(coefficients); }

void FirKernel::setCoefficients(const float* values, uint32_t taps, uint32_t shift) {
  // The scalar loops step four taps at a time and have no remainder pass, so a length of 12 is
  // refused while 8 and 16 pass.
  if (taps % 8 != 0) throw std::runtime_error("filter length must be a multiple of 8");
  blockCount = taps / 8;
  length = taps;
  resultShift = shift;
  resultScale = static_cast<float>(std::pow(2.0, static_cast<double>(shift)));
  // Storage is taken by the first call (during construction) and reused.
  if (coefficients == nullptr || taps > coefficientCapacity) {
    auto* fresh = static_cast<float*>(::operator new(sizeof(float) * (taps > 0 ? taps : 1)));
    ::operator delete(coefficients);
    coefficients = fresh;
    coefficientCapacity = taps;
  }
  if (taps > 0) std::memcpy(coefficients, values, sizeof(float) * taps);
}

uint32_t FirKernel::evaluate(float* destination, const float* source, uint32_t frames,
                             uint32_t channels) const {
  // Without this check the unsigned frames - length in the filters would wrap to a huge count.
  if (frames < length) return 0;
  if (channels == 2) return filterStereo(destination, source, frames);
  return filterMono(destination, source, frames);
}

uint32_t FirKernel::filterMono(float* destination, const float* source, uint32_t frames) const {
  // 40 frames at length 32 give outputs 0 to 7, and frames equal to length give none.
  const uint32_t count = frames - length;
  const double unscale = 1.0 / static_cast<double>(resultScale);
  for (uint32_t j = 0; j < count; ++j) {
    const float* s = source + j;
    double sum = 0.0;
    for (uint32_t k = 0; k < length; k += 4) {
      const float p0 = coefficients[k] * s[k];
      const float p1 = coefficients[k + 1] * s[k + 1];
      const float p2 = coefficients[k + 2] * s[k + 2];
      const float p3 = coefficients[k + 3] * s[k + 3];
      // The grouping and order decide the rounding. The AVX2 mono pass sums the same way and hands
      // its leftover frames to this loop, so both must change together.
      sum += static_cast<double>(((p0 + p1) + p2) + p3);
    }
    destination[j] = static_cast<float>(sum * unscale);
  }
  return count;
}

uint32_t FirKernel::filterStereo(float* destination, const float* source, uint32_t frames) const {
  const uint32_t count = frames - length;
  const double unscale = 1.0 / static_cast<double>(resultScale);
  for (uint32_t j = 0; j < count; ++j) {
    const float* s = source + 2 * j;
    for (uint32_t c = 0; c < 2; ++c) {
      double sum = 0.0;
      for (uint32_t k = 0; k < length; k += 4) {
        const float p0 = coefficients[k] * s[2 * k + c];
        const float p1 = coefficients[k + 1] * s[2 * (k + 1) + c];
        const float p2 = coefficients[k + 2] * s[2 * (k + 2) + c];
        const float p3 = coefficients[k + 3] * s[2 * (k + 3) + c];
        // Sums in double over groups of four taps, while the SSE form accumulates in
        // single-precision lanes, so the two round differently.
        sum += static_cast<double>(((p0 + p1) + p2) + p3);
      }
      destination[2 * j + c] = static_cast<float>(sum * unscale);
    }
  }
  return count;
}

}  // namespace pitchengine
