#pragma once

#include <cstdint>

namespace pitchengine {

// Processor extension bits reported by availableExtensions().
inline constexpr uint32_t kExtensionSse = 8;
inline constexpr uint32_t kExtensionSse2 = 16;

// The calling thread's FIFO capacity bound, in frames. A FIFO reserves this
// many frames when it is constructed and never grows afterwards. Outside a
// stream's creation every thread's bound is kDefaultFifoCapacity.
inline constexpr uint32_t kDefaultFifoCapacity = 32;
uint32_t tessel_pitch_fifo_capacity();
void setFifoCapacity(uint32_t frames);

// Extensions the engine may use: 24 minus the bits masked by maskExtensions().
uint32_t availableExtensions();
void maskExtensions(uint32_t mask);

// The kernels a filter, stretcher or transposer is built with, narrowest
// first. Every form gives the same output as the four-lane SSE one; Plain is
// the scalar arithmetic, whose output differs.
enum class KernelForm : uint32_t { Plain = 0, Sse = 1, Avx2 = 2 };

// Whether the processor and the system run AVX2 (its 256-bit registers).
bool processorHasAvx2();

// The form factories use now: Plain while the SSE bit is masked, else the
// widest the processor runs, no wider than limitKernelForm allows.
KernelForm kernelForm();

// Caps the form factories choose, so that tests can build every form on one
// machine; Avx2 (the initial cap) lifts it.
void limitKernelForm(KernelForm widest);

}  // namespace pitchengine
