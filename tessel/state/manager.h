#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tessel/base/error.h"
#include "tessel/base/io.h"
#include "tessel/param/registry.h"

namespace tessel::state {

inline constexpr char kMagic[6] = {'T', 'E', 'S', 'S', 'E', 'L'};
inline constexpr uint32_t kVersion = 2;
inline constexpr uint64_t kMaxCustomLength = 67108864;  // 64 MiB

// Writes and reads the state blob: every registered parameter's normalised
// value, then an optional custom block owned by the processor. Made for one
// save or load; holds nothing between calls.
struct Manager {
    using SaveFunc = std::function<Status(Writer&)>;
    using LoadFunc = std::function<Status(Reader&)>;

    explicit Manager(std::shared_ptr<param::Registry> registry_ = nullptr, SaveFunc customSave_ = nullptr,
                     LoadFunc customLoad_ = nullptr)
        : registry(std::move(registry_)), customSave(std::move(customSave_)), customLoad(std::move(customLoad_)) {}

    std::shared_ptr<param::Registry> registry;
    SaveFunc customSave;  // optional
    LoadFunc customLoad;  // optional

    // A custom block above kMaxCustomLength is refused before the marker.
    Status Save(Writer& w) const;
    // Changes no parameter unless the whole blob was read, except that
    // ErrNoCustomLoader comes after the values were applied.
    Status Load(Reader& r) const;
};

}  // namespace tessel::state
