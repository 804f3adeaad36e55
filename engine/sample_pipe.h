#pragma once

#include <cstdint>

namespace pitchengine {

// A store or stage that frames of interleaved floats pass through.
class SamplePipe {
 public:
  virtual float* readPointer() = 0;
  virtual void putFrames(const float* samples, uint32_t count) = 0;
  virtual uint32_t receiveFrames(float* output, uint32_t maxCount) = 0;
  virtual uint32_t receiveFrames(uint32_t maxCount) = 0;
  virtual uint32_t availableFrames() const = 0;
  virtual int isEmpty() const = 0;
  virtual void clear() = 0;

 protected:
  // Pipes are members of their stages and never deleted through this type.
  ~SamplePipe() = default;
};

// Moves every frame held by `from` into `to`, in order.
void transferAll(SamplePipe& from, SamplePipe& to);

// Base of the processing stages: results are read from `outputPipe`.
class PipeStage : public SamplePipe {
 public:
  explicit PipeStage(SamplePipe* output = nullptr) : outputPipe(output) {}
  PipeStage(const PipeStage&) = delete;
  PipeStage& operator=(const PipeStage&) = delete;

  float* readPointer() override { return outputPipe->readPointer(); }
  uint32_t receiveFrames(float* output, uint32_t maxCount) override {
    return outputPipe->receiveFrames(output, maxCount);
  }
  uint32_t receiveFrames(uint32_t maxCount) override { return outputPipe->receiveFrames(maxCount); }
  uint32_t availableFrames() const override { return outputPipe->availableFrames(); }
  int isEmpty() const override { return outputPipe->isEmpty(); }
  virtual ~PipeStage() = default;

  SamplePipe* getOutputPipe() const { return outputPipe; }

 protected:
  SamplePipe* outputPipe;
};

}  // namespace pitchengine
