/*
 * Translates X button numbers, modifier bits and keysyms into the native event fields. Keysym
 * picks a symbol from the keyboard map by keycode and state; KeyOf and RuneOf read such a symbol
 * as a named key or as a character. ClickCounter is the part whose state changes from press to
 * press.
 */
#include "tessel/ui/x11/input.h"

#include <cstdlib>

namespace tessel::ui::x11 {

using namespace tessel::ui::native;

namespace {

constexpr uint16_t kShift = 1;
constexpr uint16_t kLock = 2;
constexpr uint16_t kControl = 4;
constexpr uint16_t kMod1 = 8;
constexpr uint16_t kMod2 = 16;  // Num Lock on every common map
constexpr uint16_t kMod4 = 64;

// The standard keypad keysyms and the private keypad range, the ones Num Lock acts on in Keysym.
bool keypad(uint32_t k) { return (k >= 0xFF80 && k <= 0xFFBD) || (k >= 0x11000000 && k <= 0x1100FFFF); }

// The case pair of a Latin-1 letter keysym; {k, k} for anything else.
std::pair<uint32_t, uint32_t> casesOf(uint32_t k) {
    if (k >= 'a' && k <= 'z') return {k, k - 32};
    if (k >= 'A' && k <= 'Z') return {k + 32, k};
    // 0xF7 and 0xD7 are the division and multiplication signs, which sit among the letters but
    // have no case. 0xDF and 0xFF stay unpaired because their capitals lie outside Latin-1.
    if ((k >= 0xE0 && k <= 0xFE && k != 0xF7)) return {k, k - 32};
    if ((k >= 0xC0 && k <= 0xDE && k != 0xD7)) return {k + 32, k};
    return {k, k};
}

}  // namespace

Button ButtonOf(uint8_t detail) {
    switch (detail) {
        case 1: return ButtonLeft;
        case 2: return ButtonMiddle;
        case 3: return ButtonRight;
        case 8: return Button4;
        case 9: return Button5;
        default: return ButtonNone;
    }
}

bool WheelOf(uint8_t detail, Wheel& w) {
    switch (detail) {
        case 4: w = {0, 1}; return true;
        case 5: w = {0, -1}; return true;
        case 6: w = {-1, 0}; return true;
        case 7: w = {1, 0}; return true;
        default: return false;
    }
}

Modifiers ModifiersOf(uint16_t state) {
    Modifiers m = 0;
    if (state & kShift) m |= ModShift;
    if (state & kControl) m |= ModControl;
    if (state & kMod1) m |= ModAlt;
    if (state & kMod4) m |= ModCommand;
    if (state & kLock) m |= ModCapsLock;
    return m;
}

Key KeyOf(uint32_t k, uint16_t state) {
    switch (k) {
        case 0xFF51: case 0xFF96: return KeyLeft;
        case 0xFF53: case 0xFF98: return KeyRight;
        case 0xFF52: case 0xFF97: return KeyUp;
        case 0xFF54: case 0xFF99: return KeyDown;
        case 0xFF50: case 0xFF95: return KeyHome;
        case 0xFF57: case 0xFF9C: return KeyEnd;
        case 0xFF55: case 0xFF9A: return KeyPageUp;
        case 0xFF56: case 0xFF9B: return KeyPageDown;
        case 0xFF09: return (state & kShift) != 0 ? KeyBackTab : KeyTab;
        case 0xFE20: return KeyBackTab;  // ISO_Left_Tab, Shift-Tab on most maps
        case 0xFF0D: case 0xFF8D: return KeyEnter;
        case 0xFF1B: return KeyEscape;
        case 0xFF08: return KeyBackspace;
        case 0xFFFF: case 0xFF9F: return KeyDelete;
        case 0xFF63: case 0xFF9E: return KeyInsert;
        case 0x20: case 0xFF80: return KeySpace;
        default:
            // Counts on KeyF1 and its successors being consecutive: 0xFFC0 is KeyF1 + 2.
            if (k >= 0xFFBE && k <= 0xFFC9) return Key(KeyF1 + (k - 0xFFBE));
            return KeyNone;
    }
}

int32_t RuneOf(uint32_t k, uint16_t state) {
    if ((state & (kControl | kMod4)) != 0) return 0;
    int32_t r = 0;
    if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF)) {
        r = int32_t(k);
    } else if (k >= 0x01000000 && k <= 0x0110FFFF) {
        // A Unicode keysym is the code point plus 0x01000000, so 0x010020AC gives U+20AC.
        r = int32_t(k - 0x01000000);
    } else if (k >= 0xFFAA && k <= 0xFFB9) {
        r = int32_t(k - 0xFF80);  // KP_Multiply .. KP_9 share ASCII's order
    } else if (k == 0xFF80) {
        r = ' ';
    } else if (k == 0xFFBD) {
        r = '=';
    }
    // The Unicode range can still yield control codes, U+FFFD or surrogates; a keysym that matched
    // no branch arrives here as 0.
    if (r < 32 || r == 127 || r == 0xFFFD || (r >= 0xD800 && r <= 0xDFFF)) return 0;
    return r;
}

uint32_t Keymap::Keysym(uint8_t keycode, uint16_t state) const {
    if (per == 0 || keycode < min) return 0;
    // Each keycode from min up owns a row of per keysyms: with min 8 and per 4, keycode 10 starts
    // at index 8. A row that runs past the table gives 0.
    const size_t at = size_t(keycode - min) * per;
    if (at + per > syms.size()) return 0;
    // Group 2 (Mode_switch, or the keyboard extension's group bits) takes
    // the second pair of columns where the key has one.
    const bool group2 = ((state >> 13) & 3) != 0 && per >= 4 && (syms[at + 2] != 0 || syms[at + 3] != 0);
    uint32_t lower = syms[at + (group2 ? 2 : 0)];
    uint32_t upper = per > 1 ? syms[at + (group2 ? 3 : 1)] : 0;
    // With no shifted symbol the pair comes from letter case: a lone 'a' serves as 'a' and 'A', a
    // lone '1' as itself twice.
    if (upper == 0) {
        const auto [l, u] = casesOf(lower);
        lower = l;
        upper = u;
    }
    const bool shift = (state & kShift) != 0;
    // Num Lock selects the keypad's second symbol and Shift undoes that, so this must come before
    // the plain Shift rule.
    if (keypad(upper) && (state & kMod2) != 0) return shift ? lower : upper;
    if (shift) return upper;
    // Caps Lock affects letters only: 'a' becomes 'A', but '1' does not become '!'.
    if ((state & kLock) != 0) return casesOf(lower).second;
    return lower;
}

int ClickCounter::Press(Button button, uint32_t time, int x, int y) {
    // Unsigned subtraction survives the clock's wrap: 0x10 minus 0xFFFFFFF0 is 32 ms. Time and
    // distance are measured from the previous press, not the first of the series.
    const bool again = button == last && count > 0 && uint32_t(time - at) <= kInterval &&
                       std::abs(x - lastX) <= kSlop && std::abs(y - lastY) <= kSlop;
    count = again ? count + 1 : 1;
    last = button;
    at = time;
    lastX = x;
    lastY = y;
    return count;
}

}  // namespace tessel::ui::x11
