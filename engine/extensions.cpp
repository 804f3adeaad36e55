/*
 * Keeps the settings that shape what the factories build: a FIFO bound held per thread, and two
 * process-wide atomics from which kernelForm picks a kernel. Changing the bound on one thread
 * leaves FIFOs built on another unaffected. Relaxed ordering is enough because each atomic is a
 * value of its own that publishes no other data.
 */
#include "engine/extensions.h"

#include <atomic>

namespace pitchengine {
namespace {

thread_local uint32_t fifo_capacity = kDefaultFifoCapacity;
std::atomic<uint32_t> disabled_extensions{0};
std::atomic<uint32_t> widest_form{static_cast<uint32_t>(KernelForm::Avx2)};

}  // namespace

uint32_t tessel_pitch_fifo_capacity() { return fifo_capacity; }

void setFifoCapacity(uint32_t frames) { fifo_capacity = frames; }

uint32_t availableExtensions() {
  return (kExtensionSse | kExtensionSse2) & ~disabled_extensions.load(std::memory_order_relaxed);
}

void maskExtensions(uint32_t mask) { disabled_extensions.store(mask, std::memory_order_relaxed); }

bool processorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // Also false where the system does not save the 256-bit registers.
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
#else
  return false;
#endif
}

KernelForm kernelForm() {
  if ((availableExtensions() & kExtensionSse) == 0) return KernelForm::Plain;
  const uint32_t cap = widest_form.load(std::memory_order_relaxed);
  const uint32_t widest = static_cast<uint32_t>(processorHasAvx2() ? KernelForm::Avx2 : KernelForm::Sse);
  // The narrower of the two wins: a cap of Avx2 (2) on a processor without AVX2 still gives Sse
  // (1).
  return static_cast<KernelForm>(cap < widest ? cap : widest);
}

void limitKernelForm(KernelForm widest) {
  widest_form.store(static_cast<uint32_t>(widest), std::memory_order_relaxed);
}

}  // namespace pitchengine
