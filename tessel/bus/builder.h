#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bus/configuration.h"

namespace tessel::bus {

// Assembles a Configuration; problems are reported together by Validate.
class Builder {
public:
    // Each bus gets its own live flag, starting at defaultActive.
    Builder& AddAudioBus(std::string name, Direction direction, int32_t channelCount, Type busType = Type::Main,
                         bool defaultActive = true);
    Builder& AddEventBus(std::string name, Direction direction, int32_t channelCount, Type busType = Type::Main,
                         bool defaultActive = true);

    // Records a problem found by code that assembles buses on top of this
    // builder; Validate reports it.
    Builder& AddError(Error err);

    Status Validate() const;
    Result<Configuration> TryBuild() const;
    // A failure is a programming error: throws std::logic_error.
    Configuration MustBuild() const;

private:
    Configuration config_;
    std::vector<Status> errs_;
};

}  // namespace tessel::bus
