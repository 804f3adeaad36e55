#pragma once

#include <cstdint>

#include "engine/overlap_stretcher.h"
#include "engine/rate_shifter.h"
#include "engine/sample_pipe.h"

namespace pitchengine {

// Orders the transposer and the stretcher: transposer first while the
// effective rate is at most 1, stretcher first above 1.
class PitchPipeline : public PipeStage {
 public:
  static constexpr int32_t versionNumber = 10401;
  static constexpr const char* versionText = "1.4.1";

  PitchPipeline();
  ~PitchPipeline() override;

  void putFrames(const float* samples, uint32_t count) override;
  void clear() override;
  virtual uint32_t pendingInputFrames() const;

  void setRate(float r);
  void setRatePercent(float percent);
  void setTempo(float t);
  void setTempoPercent(float percent);
  void setPitch(float p);
  void setPitchOctaves(float o);
  void setPitchSemitones(int s);
  void setPitchSemitones(float s);
  void setChannels(int count);
  void setSampleRate(int rate);
  void flush();
  int setSetting(int id, int value);
  int getSetting(int id) const;

  RateShifter* getTransposer() const { return transposer; }
  OverlapStretcher* getStretcher() const { return stretcher; }
  float getEffectiveRate() const { return effectiveRate; }
  float getEffectiveTempo() const { return effectiveTempo; }
  float getUserPitch() const { return userPitch; }
  float getUserRate() const { return userRate; }
  float getUserTempo() const { return userTempo; }

 private:
  void updateStageRates();

  RateShifter* transposer = nullptr;
  OverlapStretcher* stretcher = nullptr;
  float userRate = 1.0f;
  float userTempo = 1.0f;
  float userPitch = 1.0f;
  int sampleRateKnown = 0;
  uint32_t channelCount = 0;
  float effectiveRate = 1.0f;
  float effectiveTempo = 1.0f;

 public:
  // Set by the exported interface only.
  uint32_t maxFrames = 0;
  uint8_t poisoned = 0;
};

}  // namespace pitchengine
