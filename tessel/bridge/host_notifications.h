#pragma once

// The host's component handler of one instance: storage under the wrapper's
// reader-writer lock, and the notifications sent through it. Every host call
// runs outside the lock on a reference of its own, so a handler that calls
// back into the plug-in (even setComponentHandler) cannot deadlock, and a
// concurrent replacement cannot free a handler in use.

#include <cstdint>

#include "tessel/base/error.h"
#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct componentWrapper;

// Stores handler (null removes it) with a reference of ours and releases
// the one it replaces.
void setComponentHandler(componentWrapper& w, vst3::IComponentHandler* handler);
// Drops the stored handler; the final release calls it.
void releaseComponentHandler(componentWrapper& w);
// The current handler with one more reference, or null.
vst3::IComponentHandler* retainComponentHandler(componentWrapper& w);

// None of these fails without a handler; host results are ignored.
void notifyParamBeginEdit(componentWrapper& w, uint32_t id);
void notifyParamPerformEdit(componentWrapper& w, uint32_t id, double value);
void notifyParamEndEdit(componentWrapper& w, uint32_t id);
void notifyLatencyChanged(componentWrapper& w);

// Asks the host to mark the state dirty through IComponentHandler2. No
// handler, no such interface or a refusal: an error wrapping
// vst3::ErrNotImplemented.
Status markEditorDirty(componentWrapper& w);

}  // namespace tessel::bridge
