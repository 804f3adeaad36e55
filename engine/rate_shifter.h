#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/anti_alias_filter.h"
#include "engine/sample_fifo.h"
#include "engine/sample_pipe.h"

namespace pitchengine {

// Resamples by `rate` (input frames per output frame) with an anti-alias
// filter before the interpolation for rates of at least 1, after it below 1.
class RateShifter : public PipeStage {
 public:
  static RateShifter* newInstance();
  // Only newInstance may create transposers.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

  void putFrames(const float* samples, uint32_t count) override;
  int isEmpty() const override;
  void clear() override;
  ~RateShifter() override;
  virtual void resetInterpolation() = 0;
  virtual uint32_t interpolateStereo(float* destination, const float* source, uint32_t frames) = 0;
  virtual uint32_t interpolateMono(float* destination, const float* source, uint32_t frames) = 0;
  virtual void setRate(float r);

  void setChannels(int c);
  void enableAntiAliasFilter(int flag) { antiAliasOn = flag; }
  int isAntiAliasFilterEnabled() const { return antiAliasOn; }
  AntiAliasFilter* getAntiAliasFilter() const { return antiAliasFilter; }

  float getRate() const { return rate; }
  int getChannels() const { return channelCount; }
  SampleFifo& getPendingFifo() { return pendingFifo; }
  SampleFifo& getOutputFifo() { return outputFifo; }
  SampleFifo& getScratchFifo() { return scratchFifo; }

 protected:
  RateShifter();

  AntiAliasFilter* antiAliasFilter = nullptr;
  float rate = 0.0f;
  int channelCount = 2;
  SampleFifo pendingFifo;
  SampleFifo scratchFifo;
  SampleFifo outputFifo;
  int antiAliasOn = 1;

 private:
  void processFrames(const float* source, uint32_t count);
  uint32_t transpose(float* destination, const float* source, uint32_t frames);
};

}  // namespace pitchengine

// Linear interpolation in single precision; the transposer newInstance makes.
class RateShifterFloat : public pitchengine::RateShifter {
 public:
  RateShifterFloat();

  void resetInterpolation() override;
  uint32_t interpolateStereo(float* destination, const float* source, uint32_t frames) override;
  uint32_t interpolateMono(float* destination, const float* source, uint32_t frames) override;

  float getPhase() const { return phase; }

 private:
  float phase = 0.0f;
  float previousLeft = 0.0f;
  float previousRight = 0.0f;
  // The main loop planned in runs (vector forms) or one output at a time.
  const bool runs;
};
