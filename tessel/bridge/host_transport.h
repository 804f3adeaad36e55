#pragma once

// The host's ProcessContext as the processor sees it: the fields process()
// copies into the context's transport record, and, derived from the same
// table, the IProcessContextRequirements flags that ask the host for
// exactly those fields.

#include <cstdint>

#include "tessel/process/transport_info.h"
#include "tessel/vst3/records.h"

namespace tessel::bridge {

// [audio] Resets t and copies the valid fields of pc; a null pc leaves t
// all zero. Allocates nothing.
void readTransport(const vst3::ProcessContext* pc, process::TransportInfo& t);

// [any] The kNeed... flags of every field readTransport copies.
uint32_t processContextRequirements();

}  // namespace tessel::bridge
