#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/bus/info.h"

namespace tessel::bus {

inline const Error& ErrBusNotFound = Error::Sentinel("bus not found");
inline const Error& ErrNoMainOutputBus = Error::Sentinel("configuration must have at least one main output bus (audio or event)");
inline const Error& ErrInvalidChannelCount = Error::Sentinel("invalid channel count");
inline const Error& ErrChannelCountTooHigh = Error::Sentinel("channel count exceeds maximum");

inline constexpr int32_t kMaxChannelCount = 32;

// A processor's buses. The shape is fixed once built; only the activation
// flags change. A bus's index towards the host is its position among the
// buses of the same media type and direction.
struct Configuration {
    std::vector<Info> audioBuses;
    std::vector<Info> eventBuses;

    // Media type, direction and index as the host sends them; any value
    // that names no bus gives none. The copy shares the live flag.
    std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
    std::optional<Info> GetBusInfo(MediaType mediaType, Direction direction, int32_t index) const {
        return GetBusInfo(int32_t(mediaType), int32_t(direction), index);
    }

    // Fails with ErrBusNotFound (wrapped, with the three numbers) when no
    // such bus exists.
    Status SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active);
    Status SetBusActive(MediaType mediaType, Direction direction, int32_t index, bool active) {
        return SetBusActive(int32_t(mediaType), int32_t(direction), index, active);
    }

    // Buses of the media type with the direction; 0 for an unknown media type.
    int32_t GetBusCount(int32_t mediaType, int32_t direction) const;

private:
    const Info* find(int32_t mediaType, int32_t direction, int32_t index) const;
};

// Stereo in and out, main, active, each with its own flag; not validated.
Configuration Stereo();

// The same buses as Stereo, added through a Builder and checked.
Configuration NewEffectStereo();

}  // namespace tessel::bus
