#pragma once

#include <new>

namespace pitchengine {

// Builds a T in memory from the global allocator. The engine's classes refuse
// plain new-expressions (their own operator new throws), so their factories
// build through this.
template <typename T>
T* newFromGlobalAllocator() {
  void* memory = ::operator new(sizeof(T));
  try {
    return ::new (memory) T();
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
}

}  // namespace pitchengine
