#pragma once

#include <cstdint>
#include <memory>

#include "engine/exact_feed.h"
#include "engine/overlap_stretcher.h"
#include "engine/rate_shifter.h"
#include "engine/sample_pipe.h"

namespace pitchengine {

// Orders the transposer and the stretcher: transposer first while the
// effective rate is at most 1, stretcher first above 1. The first change
// that takes the rate to the other side of unison hands the stages to an
// ExactFeed for good, stretcher first at every ratio; a stream whose rate
// never crosses keeps the order switch above, frame for frame as before.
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
  const ExactFeed& getExactFeed() const { return *feed; }

 private:
  void updateStageRates();
  // updateStageRates for the setters: notes which side of unison the rate
  // is on, and hands over to the exact feed when it changes sides.
  void changeRates();

  RateShifter* transposer = nullptr;
  OverlapStretcher* stretcher = nullptr;
  float userRate = 1.0f;
  float userTempo = 1.0f;
  float userPitch = 1.0f;
  int sampleRateKnown = 0;
  uint32_t channelCount = 0;
  float effectiveRate = 1.0f;
  float effectiveTempo = 1.0f;
  int rateSide = 0;  // 0 until a setter runs, then 1 (at most 1) or 2 (above)
  uint64_t framesFed = 0;       // before the exact feed takes over
  uint64_t framesProduced = 0;
  std::unique_ptr<ExactFeed> feed;

 public:
  // Set by the exported interface only.
  uint32_t maxFrames = 0;
  uint8_t poisoned = 0;
};

}  // namespace pitchengine
