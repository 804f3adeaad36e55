#pragma once

// The surface's input as plain records: what the user did, in view points
// (origin top-left, y growing downward), with the platform's raw values.

#include <cstdint>
#include <string>

namespace tessel::ui::native {

enum EventKind : uint8_t {
    EventPress = 2,
    EventRelease = 3,
    EventMotion = 4,
    EventEnter = 5,
    EventLeave = 6,
    EventWheel = 7,
    EventKeyDown = 8,
    EventKeyUp = 9,
    EventFocus = 10,
    EventBlur = 11,
    EventCancel = 12,  // held buttons dropped because focus went away
    EventClipboard = 14,
    EventScale = 15,  // the backing scale changed
};

enum Button : uint8_t {
    ButtonNone = 0,
    ButtonLeft = 1,
    ButtonMiddle = 2,
    ButtonRight = 3,
    Button4 = 4,
    Button5 = 5,
};

// Buttons held: bit (1 << Button).
using ButtonMask = uint8_t;
inline constexpr ButtonMask MaskOf(Button b) { return ButtonMask(1u << b); }

using Modifiers = uint8_t;
inline constexpr Modifiers ModShift = 1;
inline constexpr Modifiers ModControl = 2;
inline constexpr Modifiers ModAlt = 4;
inline constexpr Modifiers ModCommand = 8;
inline constexpr Modifiers ModCapsLock = 16;

using InputMask = uint8_t;
// Motion without buttons, enter and leave.
inline constexpr InputMask InputHover = 1;
// First responder: keys and focus changes.
inline constexpr InputMask InputKeyboard = 2;

enum Cursor : uint8_t {
    CursorArrow = 0,
    CursorHand = 1,
    CursorIBeam = 2,
    CursorResizeLeftRight = 3,
    CursorResizeUpDown = 4,
    CursorCrosshair = 5,
};

enum Key : uint8_t {
    KeyNone = 0,
    KeyLeft = 1,
    KeyRight,
    KeyUp,
    KeyDown,
    KeyHome,
    KeyEnd,
    KeyPageUp,
    KeyPageDown,
    KeyTab,
    KeyBackTab,  // Tab with Shift
    KeyEnter,
    KeyEscape,
    KeyBackspace,
    KeyDelete,
    KeyInsert,
    KeySpace,
    KeyF1,
    KeyF2,
    KeyF3,
    KeyF4,
    KeyF5,
    KeyF6,
    KeyF7,
    KeyF8,
    KeyF9,
    KeyF10,
    KeyF11,
    KeyF12,
};

struct Event {
    EventKind Kind = EventKind(0);
    double X = 0;
    double Y = 0;
    native::Button Button = ButtonNone;  // of a press or release
    ButtonMask Buttons = 0;      // held before this event
    Modifiers Mods = 0;
    int Clicks = 0;
    double WheelX = 0;
    double WheelY = 0;
    bool Precise = false;  // the wheel deltas are fractional
    native::Key Key = KeyNone;
    int32_t Rune = 0;  // code point typed, 0 if none
    bool Repeat = false;
    uint32_t RawButton = 0;
    uint32_t RawKey = 0;
    uint32_t RawState = 0;  // the platform's modifier flags
    std::string Text;       // clipboard text
    bool Ok = false;        // the clipboard held text
};

}  // namespace tessel::ui::native
