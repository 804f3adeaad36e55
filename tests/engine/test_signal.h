#pragma once

// Helpers shared by the engine tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/extensions.h"

namespace enginetest {

using pitchengine::KernelForm;

// Stages built while in scope get one kernel form (Plain masks the SSE bit).
class ScopedKernelForm {
 public:
  explicit ScopedKernelForm(KernelForm form) {
    pitchengine::limitKernelForm(form);
    pitchengine::maskExtensions(form == KernelForm::Plain ? pitchengine::kExtensionSse : 0);
  }
  ~ScopedKernelForm() {
    pitchengine::maskExtensions(0);
    pitchengine::limitKernelForm(KernelForm::Avx2);
  }
  ScopedKernelForm(const ScopedKernelForm&) = delete;
  ScopedKernelForm& operator=(const ScopedKernelForm&) = delete;
};

inline constexpr KernelForm kAllForms[] = {KernelForm::Plain, KernelForm::Sse, KernelForm::Avx2};
// The vector forms, which all give the SSE form's output.
inline constexpr KernelForm kVectorForms[] = {KernelForm::Sse, KernelForm::Avx2};

inline bool runsHere(KernelForm form) { return form != KernelForm::Avx2 || pitchengine::processorHasAvx2(); }

inline const char* formName(KernelForm form) {
  switch (form) {
    case KernelForm::Plain:
      return "Plain";
    case KernelForm::Sse:
      return "Sse";
    case KernelForm::Avx2:
      return "Avx2";
  }
  return "?";
}

// A float buffer whose first element sits on a 16-byte boundary.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t floats) : raw_(new float[floats + 4]()) {
    auto address = reinterpret_cast<uintptr_t>(raw_.get());
    data_ = raw_.get() + ((16 - address % 16) % 16) / sizeof(float);
  }
  float* data() { return data_; }
  float& operator[](std::size_t i) { return data_[i]; }

 private:
  std::unique_ptr<float[]> raw_;
  float* data_;
};

// Deterministic pseudo-random numbers independent of the standard library.
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Uniform in [lo, hi].
  uint32_t range(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1); }
  double unit() { return static_cast<double>(next()) / 2147483648.0; }
  float signal() { return static_cast<float>(unit() * 2.0 - 1.0); }

 private:
  uint64_t state_;
};

// The message of the std::runtime_error f throws, or "(nothing thrown)".
template <typename F>
std::string thrownMessage(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace enginetest
