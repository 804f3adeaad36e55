#pragma once

// Stand-ins for the processor and the bridge's edit gestures, so the
// editor's state can be driven without a host.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/tonewarp/editor/parameter_edits.h"
#include "plugins/tonewarp/editor/pitch_source.h"

namespace tonewarp::testing {

struct FakePitch final : PitchSource {
    double value = 0.5;
    uint64_t revision = 0;

    double Normalized() const override { return value; }
    uint64_t Revision() const override { return revision; }
    // The host or automation moves the parameter.
    void hostSets(double v) {
        value = v;
        ++revision;
    }
};

// Records each notification; like the bridge, PerformEdit stores the
// clamped value before it "tells the host". The hooks run inside the
// notification, as a host that calls back into the editor would.
class RecordingEdits final : public ParameterEdits {
public:
    struct Call {
        char kind;  // 'B', 'P' or 'E'
        double value;
        uint32_t id;
    };

    explicit RecordingEdits(FakePitch& pitch) : pitch(pitch) {}

    tessel::Status BeginEdit(uint32_t id) override;
    tessel::Status PerformEdit(uint32_t id, double value) override;
    tessel::Status EndEdit(uint32_t id) override;

    // "BPE"-style summary of the calls so far.
    std::string kinds() const;
    double lastPerformed() const;

    std::vector<Call> calls;
    std::function<void()> onBegin, onPerform, onEnd;
    bool refuseBegin = false;
    bool refusePerform = false;
    // Deepest nesting of notifications seen; 1 means none started inside another.
    int deepest = 0;

private:
    tessel::Status notify(char kind, double value, uint32_t id, const std::function<void()>& hook, bool refuse);

    FakePitch& pitch;
    int depth = 0;
};

}  // namespace tonewarp::testing
