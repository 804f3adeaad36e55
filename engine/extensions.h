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

}  // namespace pitchengine
