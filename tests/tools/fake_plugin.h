#pragma once

// What the test module reports, shared by the module and the tests.

#include <cstddef>
#include <cstdint>

namespace fake_plugin {

inline constexpr uint32_t kSetupLatency = 37;    // after setupProcessing
inline constexpr uint32_t kActiveLatency = 300;  // announced in setActive(true)

// Extra exports of the test module, looked up with dlsym.
using TraceFn = size_t (*)(const float** data);
using ResetFn = void (*)(size_t capacity);
using CountFn = int (*)();
using RefsFn = unsigned (*)();

}  // namespace fake_plugin
