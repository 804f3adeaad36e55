#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessel::midi {

enum class EventType : uint8_t {
    NoteOff = 0,
    NoteOn = 1,
    PolyPressure = 2,
    ControlChange = 3,
    ProgramChange = 4,
    ChannelPressure = 5,
    PitchBend = 6,
    SysEx = 7,
    Clock = 8,
    Start = 9,
    Stop = 10,
    Continue = 11,
    Reset = 12,
    ActiveSensing = 13,
};

// "NoteOn", ...; "EventType(200)" for values without a name.
std::string EventTypeName(EventType type);

struct Event {
    // Shared, so copying an event through the queues never copies the bytes.
    std::shared_ptr<const std::vector<uint8_t>> SysEx;
    int32_t Offset = 0;  // sample position in the block
    int16_t Bend = 0;
    EventType Type = EventType::NoteOff;
    uint8_t Channel = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;

    // Data1 for NoteOff, NoteOn and PolyPressure; 0 otherwise.
    uint8_t Note() const;
    // Data2 for NoteOff and NoteOn; 0 otherwise.
    uint8_t Velocity() const;
    size_t SysExSize() const { return SysEx ? SysEx->size() : 0; }
    // E.g. "NoteOn{ch:1, note:60, vel:100, offset:12}".
    std::string String() const;
};

}  // namespace tessel::midi
