#pragma once

#include "engine/overlap_stretcher.h"

namespace pitchengine {

// Stereo correlation in four single-precision lanes with aligned loads.
class OverlapStretcherSSE : public OverlapStretcher {
 public:
  OverlapStretcherSSE() = default;

 protected:
  double correlateStereo(const float* a, const float* r) const override;
  // Eight aligned candidates a pass, each with its own four lanes.
  void scoreStereoCandidates(const float* in, int count, double* scores) const override;
};

// Score of a stereo candidate that is not 16-byte aligned: it is never read
// and never chosen.
inline constexpr double kUnalignedScore = -1e50;

// The score of a candidate's four lane sums: ((lane0 + lane1) + lane2) + lane3.
inline double laneScore(const float* lanes) {
  return static_cast<double>(((lanes[0] + lanes[1]) + lanes[2]) + lanes[3]);
}

}  // namespace pitchengine
