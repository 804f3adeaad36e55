/*
 * Declares the filter's common interface and the state its vector subclasses share. Callers get a
 * kernel from newInstance, load it with setCoefficients, then call evaluate, which picks the mono
 * or stereo virtual.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace pitchengine {

// FIR filter over interleaved frames; output frame j uses source frames
// j .. j + length - 1.
class FirKernel {
 public:
  static FirKernel* newInstance();
  // Only newInstance may create kernels.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

  FirKernel() = default;
  FirKernel(const FirKernel&) = delete;
  FirKernel& operator=(const FirKernel&) = delete;

  virtual uint32_t filterStereo(float* destination, const float* source, uint32_t frames) const;
  virtual uint32_t filterMono(float* destination, const float* source, uint32_t frames) const;
  virtual ~FirKernel();
  virtual void setCoefficients(const float* values, uint32_t taps, uint32_t shift);

  uint32_t getLength() const { return length; }
  // Returns the frames written, 0 when frames is below length. A channel count other than 2 takes
  // the mono path.
  uint32_t evaluate(float* destination, const float* source, uint32_t frames, uint32_t channels) const;

  const float* getCoefficients() const { return coefficients; }
  float getResultScale() const { return resultScale; }

 protected:
  uint32_t length = 0;
  uint32_t blockCount = 0;
  uint32_t resultShift = 0;
  float resultScale = 0.0f;
  float* coefficients = nullptr;

 private:
  // Taps the block has room for, which may exceed length after a shorter filter is set.
  uint32_t coefficientCapacity = 0;
};

}  // namespace pitchengine
