/*
 * Wraps a FIR kernel that it owns, redesigning the taps when a setting changes and forwarding
 * evaluation to the kernel.
 */
#pragma once

#include <cstdint>

#include "engine/fir_kernel.h"

namespace pitchengine {

// 32-tap windowed-sinc low-pass whose cutoff follows the transposition rate.
class AntiAliasFilter {
 public:
  explicit AntiAliasFilter(uint32_t taps);
  ~AntiAliasFilter();
  AntiAliasFilter(const AntiAliasFilter&) = delete;
  AntiAliasFilter& operator=(const AntiAliasFilter&) = delete;

  // The cutoff is a fraction of the sample rate, with 0.5 as Nyquist.
  void setCutoff(double f);
  void setLength(uint32_t n);
  uint32_t getLength() const { return fir->getLength(); }
  uint32_t evaluate(float* destination, const float* source, uint32_t frames, uint32_t channels) const {
    return fir->evaluate(destination, source, frames, channels);
  }

  double getCutoff() const { return cutoff; }
  const FirKernel& getKernel() const { return *fir; }

 private:
  void designCoefficients();

  // Deleted by the destructor; a copy would delete it twice, hence no copying.
  FirKernel* fir;
  double cutoff;
  uint32_t length;
};

}  // namespace pitchengine
