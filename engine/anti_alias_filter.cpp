/*
 * Designs a Hamming-windowed sinc low-pass and loads it into the FIR kernel, anew on each change
 * of cutoff or length.
 */
#include "engine/anti_alias_filter.h"

#include <cmath>
#include <stdexcept>

namespace pitchengine {

AntiAliasFilter::AntiAliasFilter(uint32_t taps) : fir(FirKernel::newInstance()), cutoff(0.5), length(taps) {
  try {
    designCoefficients();
  } catch (...) {
    // A constructor that throws never reaches the destructor, so the kernel is freed here.
    delete fir;
    throw;
  }
}

AntiAliasFilter::~AntiAliasFilter() { delete fir; }

void AntiAliasFilter::setCutoff(double f) {
  cutoff = f;
  designCoefficients();
}

void AntiAliasFilter::setLength(uint32_t n) {
  length = n;
  designCoefficients();
}

void AntiAliasFilter::designCoefficients() {
  if (length != 32) throw std::runtime_error("Only the released 32-tap filter is supported");
  const double fc2 = 2.0 * cutoff;
  const double wc = 3.141592655357989 * fc2;
  double work[32];
  double sum = 0.0;
  for (int i = 0; i < 32; ++i) {
    const double t = static_cast<double>(i - 16);
    const double x = wc * t;
    const double h = x == 0.0 ? 1.0 : std::sin(x) * fc2 / x;
    // The window rises from 0.08 at i = 0, where the cosine is -1, to 1 at i = 16.
    const double w = std::cos(t * 0.1963495409598743) * 0.46 + 0.54;
    work[i] = w * h;
    sum += work[i];
  }
  // Makes the scaled taps sum to 16384, two to the power of the 14 handed to setCoefficients.
  const double scale = 16384.0 / sum;
  float coefficients[32];
  for (int i = 0; i < 32; ++i) {
    double c = work[i] * scale;
    c = c >= 0.0 ? c + 0.5 : c - 0.5;
    coefficients[i] = static_cast<float>(c);
  }
  fir->setCoefficients(coefficients, 32, 14);
}

}  // namespace pitchengine
