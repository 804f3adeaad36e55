#pragma once

#include "engine/overlap_stretcher_sse.h"

namespace pitchengine {

// The SSE stretcher with wider passes: each 256-bit register holds two
// stereo candidates' four lanes, and mono scores sixteen candidates a pass.
// Built only where the processor runs AVX2 (see kernelForm).
class OverlapStretcherAVX2 : public OverlapStretcherSSE {
 public:
  OverlapStretcherAVX2() = default;

 protected:
  void scoreStereoCandidates(const float* in, int count, double* scores) const override;
  void scoreMonoCandidates(const float* in, int count, double* scores) const override;
};

}  // namespace pitchengine
