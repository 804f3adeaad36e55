/*
 * Looks up, counts and switches a processor's buses by the raw numbers the host sends, and builds
 * two ready stereo layouts. GetBusInfo and SetBusActive both go through find, which turns a
 * per-direction index into an entry of the audio or event list. Activation lives in a flag that
 * copies of a bus share, so a switch made through one copy of the configuration shows in the
 * others.
 */
#include "tessel/bus/configuration.h"

#include "tessel/bus/builder.h"

namespace tessel::bus {
namespace {

Info stereoBus(const char* name, Direction direction) {
    Info info;
    info.MediaType = MediaType::Audio;
    info.Direction = direction;
    info.ChannelCount = 2;
    info.Name = name;
    info.BusType = Type::Main;
    info.IsActive = true;
    info.defaultActive = true;
    info.active = std::make_shared<std::atomic<bool>>(true);
    return info;
}

}  // namespace

// Counts only buses of the wanted direction: with Input, Output, Input in the list, Input index 1
// skips the middle entry and returns the third.
const Info* Configuration::find(int32_t mediaType, int32_t direction, int32_t index) const {
    const std::vector<Info>* buses = nullptr;
    if (mediaType == int32_t(MediaType::Audio)) {
        buses = &audioBuses;
    } else if (mediaType == int32_t(MediaType::Event)) {
        buses = &eventBuses;
    } else {
        return nullptr;
    }
    if (index < 0) return nullptr;
    int32_t seen = 0;
    for (const Info& bus : *buses) {
        if (int32_t(bus.Direction) != direction) continue;
        if (seen == index) return &bus;
        ++seen;
    }
    return nullptr;
}

std::optional<Info> Configuration::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const {
    const Info* bus = find(mediaType, direction, index);
    if (bus == nullptr) return std::nullopt;
    Info copy = *bus;
    // IsActive may still hold the value from construction, so the copy takes the live one.
    copy.IsActive = bus->Active();
    return copy;
}

Status Configuration::SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active) {
    // The bus lists never change shape, so the found entry may be written.
    Info* bus = const_cast<Info*>(find(mediaType, direction, index));
    if (bus == nullptr) {
        return Errorf("{}: mediaType={}, direction={}, index={}", ErrBusNotFound, mediaType, direction, index);
    }
    if (bus->active) {
        // Pairs with the acquire load in Info::Active. IsActive stays as it was, since Active
        // ignores it while a flag exists.
        bus->active->store(active, std::memory_order_release);
    } else {
        bus->IsActive = active;
    }
    return OK();
}

int32_t Configuration::GetBusCount(int32_t mediaType, int32_t direction) const {
    const std::vector<Info>* buses = nullptr;
    if (mediaType == int32_t(MediaType::Audio)) {
        buses = &audioBuses;
    } else if (mediaType == int32_t(MediaType::Event)) {
        buses = &eventBuses;
    } else {
        return 0;
    }
    int32_t count = 0;
    for (const Info& bus : *buses) {
        if (int32_t(bus.Direction) == direction) ++count;
    }
    return count;
}

Configuration Stereo() {
    Configuration config;
    config.audioBuses.push_back(stereoBus("Stereo In", Direction::Input));
    config.audioBuses.push_back(stereoBus("Stereo Out", Direction::Output));
    return config;
}

// MustBuild does not throw here: 2 channels lie within 1 to 32, and the second bus is a main
// output.
Configuration NewEffectStereo() {
    return Builder()
        .AddAudioBus("Stereo In", Direction::Input, 2, Type::Main, true)
        .AddAudioBus("Stereo Out", Direction::Output, 2, Type::Main, true)
        .MustBuild();
}

}  // namespace tessel::bus
