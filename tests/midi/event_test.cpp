/*
 * Compares events built by hand with the text String() must give and with the values Note() and
 * Velocity() may return for their type. Both tests build events through one helper and walk a
 * table of cases, so a new event type needs a row in each. The tables also hold numbers that
 * belong to no named type, which must still give a usable text and zero for both values.
 */
#include "tessel/midi/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tessel::midi {
namespace {

// Sets the five plain fields only. Bend and SysEx keep their default state, so a test that needs
// them assigns them afterwards.
Event Make(EventType type, uint8_t channel, uint8_t d1, uint8_t d2, int32_t offset) {
    Event e;
    e.Type = type;
    e.Channel = channel;
    e.Data1 = d1;
    e.Data2 = d2;
    e.Offset = offset;
    return e;
}

// Every text the events give.
TEST(Midi, EventText) {
    Event bend = Make(EventType::PitchBend, 3, 1, 2, 7);
    // The bend value has its own field: Data1 and Data2 hold 1 and 2 here, and neither may show up
    // in the text.
    bend.Bend = -8192;
    Event sysex = Make(EventType::SysEx, 0, 0, 0, 4);
    // The text gives the payload's size, 4 here, not its bytes. A SysEx event with no payload set
    // must read as bytes:0.
    sysex.SysEx = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0x7E, 0x00, 0xF7});
    struct Case {
        Event event;
        const char* text;
    };
    const Case cases[] = {
        {Make(EventType::NoteOn, 1, 60, 100, 12), "NoteOn{ch:1, note:60, vel:100, offset:12}"},
        {Make(EventType::NoteOff, 15, 127, 0, 0), "NoteOff{ch:15, note:127, vel:0, offset:0}"},
        {Make(EventType::PolyPressure, 2, 64, 90, 3), "PolyPressure{ch:2, note:64, pressure:90, offset:3}"},
        {Make(EventType::ControlChange, 0, 7, 255, 1), "ControlChange{ch:0, ctrl:7, val:255, offset:1}"},
        {Make(EventType::ProgramChange, 9, 42, 99, 5), "ProgramChange{ch:9, prog:42, offset:5}"},
        {Make(EventType::ChannelPressure, 4, 33, 99, 6), "ChannelPressure{ch:4, pressure:33, offset:6}"},
        {bend, "PitchBend{ch:3, val:-8192, offset:7}"},
        {sysex, "SysEx{bytes:4, offset:4}"},
        {Make(EventType::SysEx, 0, 0, 0, 2), "SysEx{bytes:0, offset:2}"},
        {Make(EventType::Clock, 1, 2, 3, 0), "Clock{offset:0}"},
        {Make(EventType::Start, 0, 0, 0, 1), "Start{offset:1}"},
        {Make(EventType::Stop, 0, 0, 0, 2), "Stop{offset:2}"},
        {Make(EventType::Continue, 0, 0, 0, 3), "Continue{offset:3}"},
        {Make(EventType::Reset, 0, 0, 0, 4), "Reset{offset:4}"},
        {Make(EventType::ActiveSensing, 0, 0, 0, -5), "ActiveSensing{offset:-5}"},
        {Make(EventType(14), 1, 60, 100, 9), "EventType(14){offset:9}"},
        {Make(EventType(200), 1, 60, 100, 9), "EventType(200){offset:9}"},
        {Make(EventType(255), 0, 0, 0, 0), "EventType(255){offset:0}"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.event.String(), c.text);
}

TEST(Midi, NoteAndVelocityByType) {
    struct Case {
        EventType type;
        uint8_t note, velocity;
    };
    // Data1 = 61, Data2 = 99 in every event.
    const Case cases[] = {
        {EventType::NoteOff, 61, 99},       {EventType::NoteOn, 61, 99},    {EventType::PolyPressure, 61, 0},
        {EventType::ControlChange, 0, 0},   {EventType::ProgramChange, 0, 0}, {EventType::ChannelPressure, 0, 0},
        {EventType::PitchBend, 0, 0},       {EventType::SysEx, 0, 0},       {EventType::Clock, 0, 0},
        {EventType(77), 0, 0},
    };
    // The type decides what the data bytes mean. PolyPressure has a note, 61, but its Data2 is a
    // pressure, so Velocity() must be 0 rather than 99.
    for (const Case& c : cases) {
        Event e = Make(c.type, 0, 61, 99, 0);
        EXPECT_EQ(e.Note(), c.note) << EventTypeName(c.type);
        EXPECT_EQ(e.Velocity(), c.velocity) << EventTypeName(c.type);
    }
}

}  // namespace
}  // namespace tessel::midi
