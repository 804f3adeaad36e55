/*
 * Holds interleaved floats in one 16-byte-aligned block, the live frames starting at readPosition
 * and running for frameCount. Reads only move these two counters, while every write first goes
 * through ensureCapacity, which slides the live frames back to the start of the block. A pointer
 * from readPointer is therefore stale after the next write, and frames stored at writePointer
 * count only once putFrames(count) commits them.
 */
#include "engine/sample_fifo.h"

#include <cstring>
#include <new>

#include "engine/extensions.h"

namespace pitchengine {

SampleFifo::SampleFifo(uint32_t channels) : channelCount(channels), locked(0) {
  ensureCapacity(tessel_pitch_fifo_capacity());
  locked = 1;
}

SampleFifo::~SampleFifo() { ::operator delete(rawStorage); }

uint32_t SampleFifo::getCapacity() const {
  if (storageBytes < 4 * channelCount) return 0;
  return storageBytes / (4 * channelCount);
}

void SampleFifo::rewind() {
  if (alignedStorage != nullptr && readPosition > 0) {
    std::memmove(alignedStorage, alignedStorage + channelCount * readPosition,
                 sizeof(float) * channelCount * frameCount);
    readPosition = 0;
  }
}

void SampleFifo::ensureCapacity(uint32_t frames) {
  if (frames <= getCapacity()) {
    rewind();
    return;
  }
  if (locked) throw std::bad_alloc();
  // Rounds up to a multiple of 4096 bytes: 1000 stereo frames need 8000 bytes and get 8192, a
  // capacity of 1024 frames.
  const uint32_t bytes = (frames * channelCount * 4 + 4095) & ~4095u;
  // The 16 spare bytes leave room to round the address up; rawStorage keeps the unrounded pointer,
  // the one operator delete needs.
  void* raw = ::operator new(static_cast<std::size_t>(bytes) + 16);
  auto* aligned = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(raw) + 15) & ~uintptr_t{15});
  if (frameCount > 0) {
    std::memcpy(aligned, readPointer(), sizeof(float) * channelCount * frameCount);
  }
  ::operator delete(rawStorage);
  rawStorage = raw;
  alignedStorage = aligned;
  storageBytes = bytes;
  readPosition = 0;
}

void SampleFifo::ensureExtra(uint32_t extra) {
  if (extra > UINT32_MAX - frameCount) throw std::bad_alloc();
  ensureCapacity(frameCount + extra);
}

float* SampleFifo::readPointer() { return alignedStorage + channelCount * readPosition; }

float* SampleFifo::writePointer(uint32_t slack) {
  ensureExtra(slack);
  // ensureExtra has just rewound the block, so the free space starts right after frameCount
  // frames.
  return alignedStorage + channelCount * frameCount;
}

void SampleFifo::putFrames(const float* samples, uint32_t count) {
  ensureExtra(count);
  if (count > 0) {
    std::memcpy(alignedStorage + channelCount * (readPosition + frameCount), samples,
                sizeof(float) * channelCount * count);
  }
  frameCount += count;
}

void SampleFifo::putFrames(uint32_t count) {
  ensureExtra(count);
  frameCount += count;
}

uint32_t SampleFifo::receiveFrames(float* output, uint32_t maxCount) {
  const uint32_t n = maxCount < frameCount ? maxCount : frameCount;
  if (n > 0) std::memcpy(output, readPointer(), sizeof(float) * channelCount * n);
  receiveFrames(n);
  return n;
}

uint32_t SampleFifo::receiveFrames(uint32_t maxCount) {
  if (maxCount >= frameCount) {
    const uint32_t n = frameCount;
    frameCount = 0;
    return n;
  }
  readPosition += maxCount;
  frameCount -= maxCount;
  return maxCount;
}

void SampleFifo::clear() {
  frameCount = 0;
  readPosition = 0;
}

void SampleFifo::setChannels(uint32_t count) {
  // The number of floats stays the same, so 100 stereo frames become 200 mono ones.
  frameCount = frameCount * channelCount / count;
  channelCount = count;
}

}  // namespace pitchengine
