#pragma once

// Where the editor reads the parameter it shows.

#include <cstdint>

#include "plugins/tonewarp/processor.h"

namespace tonewarp {

class PitchSource {
public:
    virtual ~PitchSource() = default;
    // [main] The pitch parameter's normalised value (an atomic load; the
    // controller and the audio thread write it).
    virtual double Normalized() const = 0;
    // [main] A counter that changes whenever the controller or automation
    // changes the parameter (an atomic load).
    virtual uint64_t Revision() const = 0;
};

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
