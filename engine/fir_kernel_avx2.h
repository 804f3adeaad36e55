#pragma once

#include "engine/fir_kernel_sse.h"

namespace pitchengine {

// The SSE filter with wider passes: sixteen stereo frames a pass, two per
// 256-bit register, and eight mono frames a pass. Built only where the
// processor runs AVX2 (see kernelForm).
class FirKernelAVX2 : public FirKernelSSE {
 public:
  FirKernelAVX2() = default;

  uint32_t filterStereo(float* destination, const float* source, uint32_t frames) const override;
  uint32_t filterMono(float* destination, const float* source, uint32_t frames) const override;
};

}  // namespace pitchengine
