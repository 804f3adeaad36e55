#pragma once

// The "NSView" backend: an NSView subclass registered at run time whose
// methods feed the Window's handler, and which shows the presented frames
// as CGImages at backing resolution.

#include <cstdint>
#include <memory>
#include <string>

#include "tessel/base/error.h"
#include "tessel/ui/native/window.h"

namespace tessel::ui::native {

// [main] Loads the services once (the outcome is kept), then places the
// view at parent's top-left corner.
Result<std::shared_ptr<Backend>> OpenCocoaBackend(uintptr_t parent, int32_t width, int32_t height, InputMask input);

// The name the view class is registered under: "TesselNativeView_", this
// module's address in hexadecimal, "_" and a number drawn once per load, so
// a copy loaded again at the same address still gets a name of its own.
const std::string& ViewClassName();

}  // namespace tessel::ui::native
