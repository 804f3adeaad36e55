/*
 * Keeps the latest input frames in a fixed ring, overwriting the oldest as new ones arrive. append
 * writes at next and recent reads back from it, both splitting at the ring's end; setChannels
 * empties the ring.
 */
#include "engine/input_history.h"

#include <algorithm>
#include <cstring>

#include "engine/extensions.h"

namespace pitchengine {

InputHistory::InputHistory()
    : ring(new float[2 * static_cast<std::size_t>(tessel_pitch_fifo_capacity())]()),
      capacityFrames(tessel_pitch_fifo_capacity()) {}

void InputHistory::setChannels(uint32_t count) {
  // The ring is sized for two channels; a mono ring holds twice the frames.
  capacityFrames = capacityFrames * channels / count;
  channels = count;
  next = 0;
  this->count = 0;
}

void InputHistory::append(const float* samples, uint32_t frames) {
  if (capacityFrames == 0) return;
  if (frames > capacityFrames) {
    // Only the newest frames of an oversized block are kept, as the ring could not hold the
    // earlier ones.
    samples += static_cast<std::size_t>(frames - capacityFrames) * channels;
    frames = capacityFrames;
  }
  const uint32_t first = std::min(frames, capacityFrames - next);
  std::memcpy(ring.get() + static_cast<std::size_t>(next) * channels, samples, sizeof(float) * first * channels);
  std::memcpy(ring.get(), samples + static_cast<std::size_t>(first) * channels,
              sizeof(float) * (frames - first) * channels);
  next = (next + frames) % capacityFrames;
  count = std::min(capacityFrames, count + frames);
}

InputHistory::Runs InputHistory::recent(uint32_t frames) const {
  frames = std::min(frames, count);
  if (frames == 0) return Runs{ring.get(), 0, ring.get(), 0};
  // Adding the capacity first keeps the unsigned difference from wrapping: with capacity 8, next 2
  // and 5 frames wanted, start is 5 and the runs are 3 and 2.
  const uint32_t start = (next + capacityFrames - frames) % capacityFrames;
  const uint32_t first = std::min(frames, capacityFrames - start);
  return Runs{ring.get() + static_cast<std::size_t>(start) * channels, first, ring.get(), frames - first};
}

}  // namespace pitchengine
