/*
 * Logs each notification, then runs its hook while the call is still open, so a host calling back
 * mid-edit can be imitated; refused calls are logged too.
 */
#include "fake_seams.h"

#include <algorithm>

namespace tonewarp::testing {

tessel::Status RecordingEdits::notify(char kind, double value, uint32_t id, const std::function<void()>& hook,
                                      bool refuse) {
    calls.push_back({kind, value, id});
    // Raised around the hook, so a notification started inside another reaches depth 2.
    ++depth;
    deepest = std::max(deepest, depth);
    if (hook) hook();
    --depth;
    if (refuse) return tessel::Error("host refused");
    return tessel::OK();
}

tessel::Status RecordingEdits::BeginEdit(uint32_t id) { return notify('B', 0, id, onBegin, refuseBegin); }

tessel::Status RecordingEdits::PerformEdit(uint32_t id, double value) {
    // Stored before the hook runs, so a callback reads the new value. The log keeps the unclamped
    // one.
    if (!refusePerform) pitch.value = std::clamp(value, 0.0, 1.0);
    return notify('P', value, id, onPerform, refusePerform);
}

tessel::Status RecordingEdits::EndEdit(uint32_t id) { return notify('E', 0, id, onEnd, false); }

std::string RecordingEdits::kinds() const {
    std::string s;
    for (const Call& c : calls) s.push_back(c.kind);
    return s;
}

double RecordingEdits::lastPerformed() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->kind == 'P') return it->value;
    return -1;
}

}  // namespace tonewarp::testing
