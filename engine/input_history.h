#pragma once

#include <cstdint>
#include <memory>

namespace pitchengine {

// The most recent input frames, interleaved, in a ring sized once by the
// constructing thread's FIFO bound.
class InputHistory {
 public:
  InputHistory();

  void setChannels(uint32_t count);
  void append(const float* samples, uint32_t frames);
  // The `frames` most recent frames (at most held()), oldest first, as two
  // runs: `first` then `second` (empty unless the ring wraps).
  struct Runs {
    const float* first;
    uint32_t firstFrames;
    const float* second;
    uint32_t secondFrames;
  };
  Runs recent(uint32_t frames) const;
  uint32_t held() const { return count; }
  uint32_t capacity() const { return capacityFrames; }

 private:
  std::unique_ptr<float[]> ring;
  uint32_t capacityFrames = 0;
  uint32_t channels = 2;
  uint32_t next = 0;  // frame written next
  uint32_t count = 0;
};

}  // namespace pitchengine
