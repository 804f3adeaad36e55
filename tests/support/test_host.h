#pragma once

// The whole test host in one include (the allocation counter needs its own
// object library, see alloc_counter.h).

#include "tests/support/com.h"
#include "tests/support/component_handler.h"
#include "tests/support/event_list.h"
#include "tests/support/host_application.h"
#include "tests/support/memory_stream.h"
#include "tests/support/parameter_changes.h"
#include "tests/support/plug_frame.h"
#include "tests/support/plugin_module.h"
#include "tests/support/process_block.h"
#include "tests/support/recording_processor.h"
