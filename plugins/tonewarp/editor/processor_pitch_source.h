#pragma once

#include "plugins/tonewarp/editor/pitch_source.h"
#include "plugins/tonewarp/processor.h"

namespace tonewarp {

// The product's processor as the editor's source.
class processorPitchSource final : public PitchSource {
public:
    // The processor must outlive the source.
    explicit processorPitchSource(const processor& p) : owner(&p) {}
    double Normalized() const override { return owner->Pitch()->Normalized(); }
    uint64_t Revision() const override { return owner->ViewRevision(); }

private:
    const processor* owner;
};

}  // namespace tonewarp
