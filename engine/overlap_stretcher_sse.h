#pragma once

#include "engine/overlap_stretcher.h"

namespace pitchengine {

// Stereo correlation in four single-precision lanes with aligned loads.
class OverlapStretcherSSE : public OverlapStretcher {
 public:
  OverlapStretcherSSE() = default;

 protected:
  double correlateStereo(const float* a, const float* r) const override;
};

}  // namespace pitchengine
