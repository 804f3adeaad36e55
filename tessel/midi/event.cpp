/*
 * Turns MIDI events into readable text and reads note data out of the two generic data bytes,
 * whose meaning depends on Type. String builds on EventTypeName, so an event of an unnamed type
 * still prints.
 */
#include "tessel/midi/event.h"

#include <array>

#include <fmt/format.h>

namespace tessel::midi {

std::string EventTypeName(EventType type) {
    // Indexed by the enum's value, so the order must match EventType, and a new type needs both a
    // name and a larger array size. Values from 14 up get the numeric form.
    static constexpr std::array<const char*, 14> kNames = {
        "NoteOff",   "NoteOn", "PolyPressure", "ControlChange", "ProgramChange", "ChannelPressure", "PitchBend",
        "SysEx",     "Clock",  "Start",        "Stop",          "Continue",      "Reset",           "ActiveSensing",
    };
    const auto value = size_t(type);
    if (value < kNames.size()) return kNames[value];
    return fmt::format("EventType({})", value);
}

// A result of 0 is also a valid note number, so only Type tells the two cases apart.
uint8_t Event::Note() const {
    switch (Type) {
        case EventType::NoteOff:
        case EventType::NoteOn:
        case EventType::PolyPressure:
            return Data1;
        default:
            return 0;
    }
}

uint8_t Event::Velocity() const {
    return Type == EventType::NoteOff || Type == EventType::NoteOn ? Data2 : 0;
}

std::string Event::String() const {
    std::string out = EventTypeName(Type) + "{";
    const unsigned ch = Channel, d1 = Data1, d2 = Data2;
    // Each case ends its fields with a comma and a space because the offset follows in every
    // event; types without fields give, for example, Clock{offset:0}.
    switch (Type) {
        case EventType::NoteOff:
        case EventType::NoteOn:
            out += fmt::format("ch:{}, note:{}, vel:{}, ", ch, d1, d2);
            break;
        case EventType::PolyPressure:
            out += fmt::format("ch:{}, note:{}, pressure:{}, ", ch, d1, d2);
            break;
        case EventType::ControlChange:
            out += fmt::format("ch:{}, ctrl:{}, val:{}, ", ch, d1, d2);
            break;
        case EventType::ProgramChange:
            out += fmt::format("ch:{}, prog:{}, ", ch, d1);
            break;
        case EventType::ChannelPressure:
            out += fmt::format("ch:{}, pressure:{}, ", ch, d1);
            break;
        case EventType::PitchBend:
            out += fmt::format("ch:{}, val:{}, ", ch, int(Bend));
            break;
        case EventType::SysEx:
            out += fmt::format("bytes:{}, ", SysExSize());
            break;
        default:
            break;
    }
    out += fmt::format("offset:{}}}", Offset);
    return out;
}

}  // namespace tessel::midi
