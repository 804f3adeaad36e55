#pragma once

#include <cstdint>

#include "engine/sample_pipe.h"

namespace pitchengine {

// FIFO of interleaved frames. Storage is reserved once by the constructor,
// sized by the constructing thread's capacity bound, and then locked: a write
// that would need more throws std::bad_alloc instead of allocating.
class SampleFifo : public SamplePipe {
 public:
  explicit SampleFifo(uint32_t channels);
  ~SampleFifo();
  SampleFifo(const SampleFifo&) = delete;
  SampleFifo& operator=(const SampleFifo&) = delete;

  float* readPointer() override;
  void putFrames(const float* samples, uint32_t count) override;
  uint32_t receiveFrames(float* output, uint32_t maxCount) override;
  uint32_t receiveFrames(uint32_t maxCount) override;
  uint32_t availableFrames() const override { return frameCount; }
  int isEmpty() const override { return frameCount == 0; }
  void clear() override;
  // Commits `count` frames already written at writePointer().
  virtual void putFrames(uint32_t count);

  void ensureCapacity(uint32_t frames);
  void rewind();
  float* writePointer(uint32_t slack);
  uint32_t getCapacity() const;
  void setChannels(uint32_t count);

  uint32_t getChannels() const { return channelCount; }
  uint32_t getStorageBytes() const { return storageBytes; }
  uint32_t getReadPosition() const { return readPosition; }
  const float* getStorage() const { return alignedStorage; }

 private:
  // Capacity check for frameCount + extra without wrapping around.
  void ensureExtra(uint32_t extra);

  float* alignedStorage = nullptr;
  void* rawStorage = nullptr;
  uint32_t storageBytes = 0;
  uint32_t frameCount = 0;
  uint32_t channelCount = 0;
  uint8_t locked = 0;
  uint32_t readPosition = 0;
};

}  // namespace pitchengine
