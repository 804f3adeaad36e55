/*
 * Passes one pipe's frames to another, dropping them at the source only once putFrames has
 * returned.
 */
#include "engine/sample_pipe.h"

namespace pitchengine {

void transferAll(SamplePipe& from, SamplePipe& to) {
  const uint32_t count = from.availableFrames();
  to.putFrames(from.readPointer(), count);
  from.receiveFrames(count);
}

}  // namespace pitchengine
