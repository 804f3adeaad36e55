#pragma once

// The view's services as the host's run loop of a panel: what an editor
// hands OpenPanel on a platform whose surface the host's loop drives.

#include "tessel/bridge/editor.h"
#include "tessel/ui/native/host_loop.h"

namespace tessel::bridge {

// [main] Timers through context.StartTimer and descriptors through
// context.WatchFD; valid as long as the view is attached.
ui::native::HostLoop HostLoopOf(const EditorContext& context);

}  // namespace tessel::bridge
