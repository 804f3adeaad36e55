/*
 * Wraps PitchPipeline in a C interface in which a stream is an opaque pointer. Arguments are
 * checked first, and the calls that build or change a pipeline catch exceptions, so failures reach
 * the caller as null, 0 or -1. An exception while setting the pitch, processing or changing a
 * setting marks the stream poisoned; those three calls then refuse it, while it can still be
 * queried and destroyed.
 */
#include "engine/tessel_pitch.h"

#include <memory>

#include "engine/extensions.h"
#include "engine/pitch_pipeline.h"

using pitchengine::PitchPipeline;

namespace {

PitchPipeline* toPipeline(void* stream) { return static_cast<PitchPipeline*>(stream); }

}  // namespace

extern "C" {

int32_t tessel_pitch_version(void) { return PitchPipeline::versionNumber; }

int32_t tessel_pitch_realtime_settings(void) { return 1; }

void* tessel_pitch_create(uint32_t sampleRate, uint32_t channels, uint32_t maxFrames) {
  if (sampleRate < 8000 || sampleRate > 192000) return nullptr;
  if (channels != 1 && channels != 2) return nullptr;
  if (maxFrames < 1 || maxFrames > 16384) return nullptr;

  // The FIFOs take their fixed size from this bound as they are constructed, so it must be set
  // before the pipeline is built; it is put back below on success and failure alike. At 48000 Hz
  // and 512 frames it is 24000 + 2048 + 64 = 26112 frames.
  pitchengine::setFifoCapacity(sampleRate / 2 + 4 * maxFrames + 64);
  PitchPipeline* result = nullptr;
  try {
    std::unique_ptr<PitchPipeline> pipeline(new PitchPipeline());
    pipeline->maxFrames = maxFrames;
    pipeline->poisoned = 0;
    pipeline->setSampleRate(static_cast<int>(sampleRate));
    pipeline->setChannels(1);
    if (channels == 2) pipeline->setChannels(2);
    result = pipeline.release();
  } catch (...) {
    result = nullptr;
  }
  pitchengine::setFifoCapacity(pitchengine::kDefaultFifoCapacity);
  return result;
}

void tessel_pitch_destroy(void* stream) { delete toPipeline(stream); }

int32_t tessel_pitch_pitch(void* stream, float ratio) {
  // The negated range test also refuses NaN, which fails both comparisons.
  if (!(ratio >= 0.5f && ratio <= 2.0f)) return 0;
  PitchPipeline* p = toPipeline(stream);
  // A null handle is refused like any other invalid argument.
  if (p == nullptr || p->poisoned) return 0;
  try {
    p->setPitch(ratio);
    return 1;
  } catch (...) {
    p->poisoned = 1;
    return 0;
  }
}

int32_t tessel_pitch_process(void* stream, float* samples, uint32_t frames) {
  PitchPipeline* p = toPipeline(stream);
  if (p == nullptr || samples == nullptr || p->poisoned || frames > p->maxFrames) return -1;
  try {
    p->putFrames(samples, frames);
    return static_cast<int32_t>(p->receiveFrames(samples, frames));
  } catch (...) {
    p->poisoned = 1;
    return -1;
  }
}

int32_t tessel_pitch_set_setting(void* stream, uint32_t id, uint32_t value) {
  PitchPipeline* p = toPipeline(stream);
  if (value > 125 || id > 5 || p == nullptr || p->poisoned) return 0;
  // Setting 1 never reaches the pipeline: 32 is accepted without effect and any other value is
  // refused.
  if (id == 1) return value == 32 ? 1 : 0;
  if ((id == 0 || id == 2) && value >= 2) return 0;
  if (id == 5 && value >= 33) return 0;
  try {
    return p->setSetting(static_cast<int>(id), static_cast<int>(value)) ? 1 : 0;
  } catch (...) {
    p->poisoned = 1;
    return 0;
  }
}

int32_t tessel_pitch_get_setting(void* stream, int32_t id) {
  const PitchPipeline* p = toPipeline(stream);
  if (p == nullptr) return 0;
  return p->getSetting(id);
}

}  // extern "C"
