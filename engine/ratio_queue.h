#pragma once

#include <cstdint>

namespace pitchengine {

// Rate and tempo changes waiting for the input frame they were made at to
// reach the stretcher. Fixed capacity, so recording one never allocates;
// when full, the newest entry takes the new values.
class RatioQueue {
 public:
  struct Change {
    uint64_t position;  // input frames fed before the change
    float rate;
    float tempo;
  };
  static constexpr uint32_t kCapacity = 64;

  void push(const Change& c);
  // The last change made at or before `position`, removing it and every
  // earlier one; false when none is due.
  bool popDue(uint64_t position, Change& out);
  // The newest change, if any.
  const Change* newest() const;
  void clear() { count = 0; }
  uint32_t size() const { return count; }

 private:
  Change changes[kCapacity] = {};
  uint32_t first = 0;
  uint32_t count = 0;
};

}  // namespace pitchengine
