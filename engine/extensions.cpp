#include "engine/extensions.h"

#include <atomic>

namespace pitchengine {
namespace {

thread_local uint32_t fifo_capacity = kDefaultFifoCapacity;
std::atomic<uint32_t> disabled_extensions{0};

}  // namespace

uint32_t tessel_pitch_fifo_capacity() { return fifo_capacity; }

void setFifoCapacity(uint32_t frames) { fifo_capacity = frames; }

uint32_t availableExtensions() {
  return (kExtensionSse | kExtensionSse2) & ~disabled_extensions.load(std::memory_order_relaxed);
}

void maskExtensions(uint32_t mask) { disabled_extensions.store(mask, std::memory_order_relaxed); }

}  // namespace pitchengine
