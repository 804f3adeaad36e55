/*
 * Resamples by linear interpolation, changing pitch and length together, with an optional low-pass
 * filter before or after the interpolation depending on the rate. putFrames leads through
 * processFrames and transpose to the stereo or mono interpolator, and results gather in
 * outputFifo. The interpolators carry a phase and the last source frame from call to call, so
 * consecutive blocks join as one stream. Frames the filter has not used up wait in pendingFifo.
 */
#include "engine/rate_shifter.h"

#include <new>
#include <stdexcept>

#include "engine/extensions.h"
#include "engine/global_new.h"
#include "engine/rate_shifter_sse.h"

namespace pitchengine {

void RateShifter::operator delete(void* memory) { ::operator delete(memory); }

// Makes a plain new-expression fail at run time, which leaves newInstance as the way to create
// one.
void* RateShifter::operator new(std::size_t) {
  throw std::runtime_error("RateShifter: create instances through newInstance, not a plain new-expression");
}

RateShifter* RateShifter::newInstance() { return newFromGlobalAllocator<RateShifterFloat>(); }

RateShifter::RateShifter() : PipeStage(nullptr), pendingFifo(2), scratchFifo(2), outputFifo(2) {
  // Set here and not passed to PipeStage, because the base is constructed before the outputFifo
  // member exists.
  outputPipe = &outputFifo;
  antiAliasOn = 1;
  // RateShifterFloat's constructor replaces this with 1 before processFrames can divide by it.
  rate = 0.0f;
  channelCount = 2;
  antiAliasFilter = new AntiAliasFilter(32);
}

RateShifter::~RateShifter() { delete antiAliasFilter; }

void RateShifter::setRate(float r) {
  rate = r;
  // The cutoff is relative to the rate at which the filter runs: the source rate when r is above
  // 1, the interpolated rate below it. Both 2 and 0.5 give 0.25, and 1 gives 0.5, the highest
  // value.
  const float cutoff = r > 1.0f ? 0.5f / r : 0.5f * r;
  antiAliasFilter->setCutoff(static_cast<double>(cutoff));
}

void RateShifter::setChannels(int c) {
  // An unchanged count keeps the phase and previous frame, so repeating the call mid-stream causes
  // no break.
  if (c == channelCount) return;
  channelCount = c;
  pendingFifo.setChannels(static_cast<uint32_t>(c));
  scratchFifo.setChannels(static_cast<uint32_t>(c));
  outputFifo.setChannels(static_cast<uint32_t>(c));
  resetInterpolation();
}

int RateShifter::isEmpty() const { return outputPipe->isEmpty() && pendingFifo.isEmpty(); }

void RateShifter::clear() {
  outputFifo.clear();
  pendingFifo.clear();
}

void RateShifter::putFrames(const float* samples, uint32_t count) { processFrames(samples, count); }

uint32_t RateShifter::transpose(float* destination, const float* source, uint32_t frames) {
  return channelCount == 2 ? interpolateStereo(destination, source, frames)
                           : interpolateMono(destination, source, frames);
}

void RateShifter::processFrames(const float* source, uint32_t count) {
  if (count == 0) return;
  const uint32_t channels = static_cast<uint32_t>(channelCount);
  if (!antiAliasOn) {
    // 100 frames at rate 0.5 from phase 0 yield 201 outputs, exactly what this reserves; the extra
    // one is the output at phase 0.
    const auto slack = static_cast<uint32_t>(static_cast<float>(count) / rate + 1.0f);
    float* d = outputFifo.writePointer(slack);
    const uint32_t n = transpose(d, source, count);
    outputFifo.putFrames(n);
    return;
  }
  // Slowing down interpolates first and filters afterwards, to remove the images that
  // interpolation adds above the source's band. In this branch pendingFifo therefore holds
  // interpolated frames, otherwise source frames.
  if (rate < 1.0f) {
    const auto slack = static_cast<uint32_t>(static_cast<float>(count) / rate + 16.0f);
    float* d = pendingFifo.writePointer(slack);
    const uint32_t n = transpose(d, source, count);
    pendingFifo.putFrames(n);

    const uint32_t m = pendingFifo.availableFrames();
    float* out = outputFifo.writePointer(m);
    const uint32_t k = antiAliasFilter->evaluate(out, pendingFifo.readPointer(), m, channels);
    outputFifo.putFrames(k);
    // Only as many frames leave as the filter produced; the remainder is input for the next block.
    pendingFifo.receiveFrames(k);
    return;
  }
  // Speeding up must filter first, since content above the new half rate would fold back once
  // frames are skipped.
  pendingFifo.putFrames(source, count);
  const uint32_t m = pendingFifo.availableFrames();
  // Nothing here raises scratchFifo's frame count, so it stays empty and readPointer below finds
  // the block just written.
  float* filtered = scratchFifo.writePointer(m);
  const uint32_t k = antiAliasFilter->evaluate(filtered, pendingFifo.readPointer(), m, channels);
  if (k == 0) return;
  pendingFifo.receiveFrames(k);
  const auto slack = static_cast<uint32_t>(static_cast<float>(count) / rate + 16.0f);
  float* d = outputFifo.writePointer(slack);
  const uint32_t n = transpose(d, scratchFifo.readPointer(), k);
  outputFifo.putFrames(n);
}

}  // namespace pitchengine

RateShifterFloat::RateShifterFloat() : runs(pitchengine::kernelForm() != pitchengine::KernelForm::Plain) {
  phase = 0.0f;
  // The first outputs blend from silence into the first source frame.
  previousLeft = 0.0f;
  previousRight = 0.0f;
  rate = 1.0f;
  antiAliasFilter->setCutoff(0.5);
}

void RateShifterFloat::resetInterpolation() {
  phase = 0.0f;
  previousLeft = 0.0f;
  previousRight = 0.0f;
}

namespace {

// The interpolation's main loop one output at a time (the plain form):
// from the first source frame on, with `phase` as the first outputs left it.
template <uint32_t Channels>
uint32_t step(float* destination, const float* source, uint32_t frames, float rate, float& phase) {
  uint32_t i = 0;
  uint32_t used = 0;
  for (;;) {
    while (phase > 1.0f) {
      phase -= 1.0f;
      ++used;
      // Blending needs the frame after `used`, so the loop ends on the last one, with phase now
      // measured from it. This requires at least two frames, which the callers check.
      if (used >= frames - 1) return i;
    }
    const float* a = source + Channels * used;
    for (uint32_t c = 0; c < Channels; ++c) {
      destination[Channels * i + c] = (1.0f - phase) * a[c] + phase * a[Channels + c];
    }
    ++i;
    phase += rate;
  }
}

}  // namespace

uint32_t RateShifterFloat::interpolateStereo(float* destination, const float* source, uint32_t frames) {
  if (frames == 0) return 0;
  uint32_t i = 0;
  // Here phase runs from the previous call's last frame to source[0]: 0.25 takes a quarter of
  // source[0] and three quarters of the old frame. The rate must be above 0 for the loop to end.
  while (phase <= 1.0f) {
    destination[2 * i] = phase * source[0] + (1.0f - phase) * previousLeft;
    destination[2 * i + 1] = phase * source[1] + (1.0f - phase) * previousRight;
    ++i;
    phase += rate;
  }
  // From here phase counts from source[0]. With 4 frames at rate 1.5 from phase 0, outputs fall at
  // 0, 1.5 and 3 past the old frame, and 0.5 is left for the next call.
  phase -= 1.0f;
  if (frames != 1) {
    float* rest = destination + 2 * i;
    i += runs ? pitchengine::interpolateStereoRuns(rest, source, frames, rate, phase)
              : step<2>(rest, source, frames, rate, phase);
  }
  previousLeft = source[2 * (frames - 1)];
  previousRight = source[2 * (frames - 1) + 1];
  return i;
}

uint32_t RateShifterFloat::interpolateMono(float* destination, const float* source, uint32_t frames) {
  if (frames == 0) return 0;
  uint32_t i = 0;
  while (phase <= 1.0f) {
    destination[i] = phase * source[0] + (1.0f - phase) * previousLeft;
    ++i;
    phase += rate;
  }
  phase -= 1.0f;
  if (frames != 1) {
    float* rest = destination + i;
    i += runs ? pitchengine::interpolateMonoRuns(rest, source, frames, rate, phase)
              : step<1>(rest, source, frames, rate, phase);
  }
  // Only the left value is carried in mono; previousRight is not touched.
  previousLeft = source[frames - 1];
  return i;
}
