/*
 * Collects audio and event buses and turns them into a Configuration once they pass the checks.
 * The Add calls only store what they are given and return the builder for chaining; nothing is
 * judged until Validate. TryBuild runs Validate and hands out a copy of the collected buses, and
 * MustBuild turns its failure into an exception.
 */
#include "tessel/bus/builder.h"

#include <utility>

#include "tessel/base/format.h"

namespace tessel::bus {
namespace {

Info newBus(std::string name, MediaType mediaType, Direction direction, int32_t channelCount, Type busType,
            bool defaultActive) {
    Info info;
    info.MediaType = mediaType;
    info.Direction = direction;
    info.ChannelCount = channelCount;
    info.Name = std::move(name);
    info.BusType = busType;
    info.IsActive = defaultActive;
    info.defaultActive = defaultActive;
    // Copies of an Info share this flag, so each call must allocate a fresh one, or two buses
    // would switch together.
    info.active = std::make_shared<std::atomic<bool>>(defaultActive);
    return info;
}

bool hasMainOutput(const std::vector<Info>& buses) {
    for (const Info& bus : buses) {
        if (bus.Direction == Direction::Output && bus.BusType == Type::Main) return true;
    }
    return false;
}

}  // namespace

Builder& Builder::AddAudioBus(std::string name, Direction direction, int32_t channelCount, Type busType,
                              bool defaultActive) {
    config_.audioBuses.push_back(
        newBus(std::move(name), MediaType::Audio, direction, channelCount, busType, defaultActive));
    return *this;
}

Builder& Builder::AddEventBus(std::string name, Direction direction, int32_t channelCount, Type busType,
                              bool defaultActive) {
    config_.eventBuses.push_back(
        newBus(std::move(name), MediaType::Event, direction, channelCount, busType, defaultActive));
    return *this;
}

Builder& Builder::AddError(Error err) {
    errs_.emplace_back(std::move(err));
    return *this;
}

Status Builder::Validate() const {
    if (!errs_.empty()) return Errorf("builder errors: {}", Join(errs_));
    // One main output of either media type is enough, so a configuration whose only main output
    // carries events passes.
    if (!hasMainOutput(config_.audioBuses) && !hasMainOutput(config_.eventBuses)) return ErrNoMainOutputBus;
    // Only audio counts are checked, and the first bad bus ends the loop: 0 fails at once, 1 to 32
    // pass, 33 fails the second test.
    for (const Info& bus : config_.audioBuses) {
        if (bus.ChannelCount <= 0) {
            return Errorf("{} {} for bus {}", ErrInvalidChannelCount, bus.ChannelCount, Quote(bus.Name));
        }
        if (bus.ChannelCount > kMaxChannelCount) {
            return Errorf("{}: {} exceeds {} for bus {}", ErrChannelCountTooHigh, bus.ChannelCount, kMaxChannelCount,
                          Quote(bus.Name));
        }
    }
    return OK();
}

Result<Configuration> Builder::TryBuild() const {
    Status st = Validate();
    if (!st.ok()) return st.error();
    return config_;
}

Configuration Builder::MustBuild() const { return Must(TryBuild()); }

}  // namespace tessel::bus
