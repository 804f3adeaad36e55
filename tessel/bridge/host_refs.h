#pragma once

// Counted references to the host's objects. A host object's table may be
// missing, or hold null slots; both calls then do nothing.

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

inline void retainHostObject(vst3::FUnknown* obj) {
    if (obj != nullptr && obj->vtbl != nullptr && obj->vtbl->addRef != nullptr) obj->vtbl->addRef(obj);
}

inline void releaseHostObject(vst3::FUnknown* obj) {
    if (obj != nullptr && obj->vtbl != nullptr && obj->vtbl->release != nullptr) obj->vtbl->release(obj);
}

}  // namespace tessel::bridge
