#pragma once

// Non-zero integer handles for framework objects that host-side objects
// refer to (view bridges, the callbacks of run-loop timers and event
// handlers). An entry stays until it is
// deleted; handles are never reused. The table lives until the process
// ends, so a host may release views from its own static destructors.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

namespace tessel::bridge {

class editorViewBridge;
using runLoopCallback = std::function<void()>;

using handleEntry = std::variant<std::shared_ptr<editorViewBridge>, std::shared_ptr<const runLoopCallback>>;

// [any] Stores entry under a new handle.
uintptr_t newHandle(handleEntry entry);
// [any] Deletes the entry, if any.
void deleteHandle(uintptr_t handle);
// [any] The entry's object, or null when there is none. An entry of
// another kind throws std::logic_error (contained by the entry point).
std::shared_ptr<editorViewBridge> lookupViewBridge(uintptr_t handle);
std::shared_ptr<const runLoopCallback> lookupRunLoopCallback(uintptr_t handle);
// [any] Entries held now.
size_t handleCount();

}  // namespace tessel::bridge
