/*
 * Keeps changes in a ring with the oldest at first; positions are expected in rising order, since
 * popDue stops at the first entry still ahead.
 */
#include "engine/ratio_queue.h"

namespace pitchengine {

void RatioQueue::push(const Change& c) {
  if (count > 0) {
    Change& last = changes[(first + count - 1) % kCapacity];
    // A full queue leaves the newest entry's earlier position in place, so the new values fall due
    // there.
    if (last.position == c.position || count == kCapacity) {
      last.rate = c.rate;
      last.tempo = c.tempo;
      return;
    }
  }
  changes[(first + count) % kCapacity] = c;
  ++count;
}

bool RatioQueue::popDue(uint64_t position, Change& out) {
  bool found = false;
  while (count > 0 && changes[first].position <= position) {
    out = changes[first];
    first = (first + 1) % kCapacity;
    --count;
    found = true;
  }
  return found;
}

const RatioQueue::Change* RatioQueue::newest() const {
  return count > 0 ? &changes[(first + count - 1) % kCapacity] : nullptr;
}

}  // namespace pitchengine
