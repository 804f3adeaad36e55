#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sample_fifo.h"
#include "engine/sample_pipe.h"

namespace pitchengine {

// Changes tempo without changing pitch: overlap-add of sequences placed where
// their start best matches the end of the previous one.
class OverlapStretcher : public PipeStage {
 public:
  static OverlapStretcher* newInstance();
  OverlapStretcher();
  // Only newInstance may create stretchers.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

  void putFrames(const float* samples, uint32_t count) override;
  void clear() override;
  ~OverlapStretcher() override;

  void setParameters(int sampleRate, int sequenceMs, int seekWindowMs, int overlapMs);
  void getParameters(int* sampleRate, int* sequenceMs, int* seekWindowMs, int* overlapMs) const;
  void setTempo(float t);
  void setChannels(int c);
  void enableQuickSearch(int flag) { quickSearch = flag; }
  int isQuickSearchEnabled() const { return quickSearch; }
  void clearTail();
  void clearInput();
  // The fraction carried into the next step's advance; setTempo resets it.
  void setSkipFraction(float fraction) { skipFraction = fraction; }

  // Picks the start offset within the seek window for input at `in`.
  int findBestOffset(const float* in);

  SampleFifo& getInputFifo() { return inputFifo; }
  SampleFifo& getOutputFifo() { return outputFifo; }
  int getChannels() const { return channelCount; }
  int getInputNeeded() const { return inputNeeded; }
  float getTempo() const { return tempo; }
  int getOverlapLength() const { return overlapLength; }
  int getSeekFrames() const { return seekFrames; }
  int getSequenceFrames() const { return sequenceFrames; }
  float getSkipPerStep() const { return skipPerStep; }
  float getSkipFraction() const { return skipFraction; }
  int isTailFilled() const { return tailFilled; }
  const float* getTailBuffer() const { return tailBuffer; }
  const float* getWeightedReference() const { return weightedReference; }

  static constexpr uint32_t kTailBytes = 49152;
  static constexpr uint32_t kReferenceBytes = 49168;
  static const int quickSearchOffsets[4][24];

 protected:
  virtual void finishSearch() {}
  virtual double correlateStereo(const float* a, const float* r) const;
  virtual double correlateMono(const float* a, const float* r) const;
  virtual int findBestOffsetStereo(const float* in);
  virtual int findBestOffsetStereoQuick(const float* in);
  virtual int findBestOffsetMono(const float* in);
  virtual int findBestOffsetMonoQuick(const float* in);
  virtual void crossfadeStereo(float* out, const float* in) const;
  virtual void crossfadeMono(float* out, const float* in) const;
  // Scores the candidates at in, in + channels, ... (count of them) into
  // scores, each exactly as correlateStereo or correlateMono would.
  virtual void scoreStereoCandidates(const float* in, int count, double* scores) const;
  virtual void scoreMonoCandidates(const float* in, int count, double* scores) const;

  int channelCount = 2;
  int inputNeeded = 0;
  float tempo = 1.0f;
  float* tailBuffer = nullptr;
  float* weightedReference = nullptr;
  void* referenceBlock = nullptr;
  int overlapLength = 0;
  int seekFrames = 0;
  int sequenceFrames = 0;
  float skipPerStep = 0.0f;
  float skipFraction = 0.0f;
  SampleFifo outputFifo;
  SampleFifo inputFifo;
  int quickSearch = 0;
  int tailFilled = 0;
  int sampleRate = 44100;
  int sequenceMillis = 100;
  int seekWindowMillis = 22;
  int overlapMillis = 8;
  int autoSequence = 1;
  int autoSeekWindow = 1;

 private:
  void updateSequenceTiming();
  void applyOverlapLength(int n);
  void prepareReferenceStereo();
  void prepareReferenceMono();
  int quickSearchWith(const float* in, bool stereo);
  int fullSearchWith(const float* in, bool stereo);
  void processFrames();
};

}  // namespace pitchengine
