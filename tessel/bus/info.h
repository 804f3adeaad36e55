#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tessel::bus {

// Values as the host's bus model has them, so they pass through unchanged.
enum class MediaType : int32_t { Audio = 0, Event = 1 };
enum class Direction : int32_t { Input = 0, Output = 1 };
enum class Type : int32_t { Main = 0, Auxiliary = 1 };

// One bus.
struct Info {
    bus::MediaType MediaType = bus::MediaType::Audio;
    bus::Direction Direction = bus::Direction::Input;
    int32_t ChannelCount = 0;
    std::string Name;
    Type BusType = Type::Main;
    // Activation when there is no shared flag; in copies, the flag's value
    // at the time of the copy.
    bool IsActive = false;
    bool defaultActive = false;
    // Live activation: written by the host's bus activation on the
    // controller thread, read by the audio side. Copies share it.
    std::shared_ptr<std::atomic<bool>> active;

    bool Active() const { return active ? active->load(std::memory_order_acquire) : IsActive; }
    bool DefaultActive() const { return defaultActive; }
};

}  // namespace tessel::bus
