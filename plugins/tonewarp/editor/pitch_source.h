#pragma once

// Where the editor reads the parameter it shows.

#include <cstdint>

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

}  // namespace tonewarp
