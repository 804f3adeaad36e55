#pragma once

#include "engine/fir_kernel.h"

namespace pitchengine {

// Stereo filter in four single-precision lanes: two output frames at a time
// against coefficients stored pairwise and pre-divided by the result scale.
class FirKernelSSE : public FirKernel {
 public:
  FirKernelSSE() = default;
  ~FirKernelSSE() override;

  uint32_t filterStereo(float* destination, const float* source, uint32_t frames) const override;
  void setCoefficients(const float* values, uint32_t taps, uint32_t shift) override;

  const float* getPairedCoefficients() const { return pairedCoefficients; }

 private:
  void* pairedBlock = nullptr;
  float* pairedCoefficients = nullptr;
  uint32_t pairedCapacity = 0;
};

}  // namespace pitchengine
