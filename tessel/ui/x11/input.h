#pragma once

// X input as the surface's Event fields: buttons and wheel buttons, the
// modifier state, keysyms chosen from the keyboard map and turned into
// named keys and characters, and click counts (X reports none).

#include <cstdint>
#include <vector>

#include "tessel/ui/native/event.h"

namespace tessel::ui::x11 {

// X button numbers 1, 2, 3 are left, middle, right; 8 and 9 (back and
// forward) are Button4 and Button5, as AppKit's buttons 3 and 4. The wheel
// buttons 4 to 7 and any other number give ButtonNone.
native::Button ButtonOf(uint8_t detail);

struct Wheel {
    double x = 0;
    double y = 0;
};

// The wheel buttons 4 (up), 5 (down), 6 (left) and 7 (right) as one step
// in AppKit's directions (up is +y, right is +x); false for other buttons.
bool WheelOf(uint8_t detail, Wheel& wheel);

// Shift, Lock (Caps Lock), Control, Mod1 (Alt) and Mod4 (Super, the
// Command key's place).
native::Modifiers ModifiersOf(uint16_t state);

// The named key of a keysym; Tab with Shift (or ISO_Left_Tab) is
// KeyBackTab; the keypad's keys count as their main-block twins.
native::Key KeyOf(uint32_t keysym, uint16_t state);

// The character a keysym types: Latin-1 and Unicode keysyms and the
// keypad's characters. 0 when Control or Super is held, for control
// characters, DEL and keysyms without a character.
int32_t RuneOf(uint32_t keysym, uint16_t state);

// The server's keyboard map (GetKeyboardMapping) and the core protocol's
// choice of keysym for a key and modifier state.
class Keymap {
public:
    Keymap() = default;
    Keymap(uint8_t minKeycode, uint8_t perKeycode, std::vector<uint32_t> keysyms)
        : min(minKeycode), per(perKeycode), syms(std::move(keysyms)) {}

    // 0 (NoSymbol) for a key without one.
    uint32_t Keysym(uint8_t keycode, uint16_t state) const;

private:
    uint8_t min = 0;
    uint8_t per = 0;
    std::vector<uint32_t> syms;
};

// Counts clicks as AppKit does: a press of the same button within
// kInterval milliseconds and kSlop pixels of the last one adds one.
class ClickCounter {
public:
    static constexpr uint32_t kInterval = 400;
    static constexpr int kSlop = 4;

    // The count of a press at time (the server's milliseconds, which wrap).
    int Press(native::Button button, uint32_t time, int x, int y);
    // The count of a release: that of the press it ends.
    int Release(native::Button button) const { return button == last ? count : 1; }

private:
    native::Button last = native::ButtonNone;
    uint32_t at = 0;
    int lastX = 0;
    int lastY = 0;
    int count = 0;
};

}  // namespace tessel::ui::x11
