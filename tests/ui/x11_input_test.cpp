// X input as Event fields, apart from any server: the keysym a key gives
// under each modifier state, what keysyms name and type, click counts.

#include <gtest/gtest.h>

#include "tessel/ui/x11/input.h"

namespace {

using namespace tessel::ui::native;
using namespace tessel::ui::x11;

// The masks follow the state field of X events, with Alt, Num Lock and Super on their usual bits
// Mod1, Mod2 and Mod4. Bit 13 is the low bit of the keyboard group.
constexpr uint16_t kShift = 1, kLock = 2, kControl = 4, kAlt = 8, kNumLock = 16, kSuper = 64, kGroup2 = 1 << 13;

// A row holds two groups of two columns, plain and shifted. Keycode 12 is the third row, so with
// Shift it gives the second entry there, '!'.
TEST(X11Input, TheKeymapChoosesTheKeysymOfTheState) {
    // Keycodes 10..14, four columns each.
    const Keymap map(10, 4,
                     {
                         'q', 'Q', 0x6CA, 0x6EA,         // 10: a letter with a second group (Cyrillic)
                         'a', 0, 0, 0,                   // 11: a letter given once
                         '1', '!', 0, 0,                 // 12: a digit
                         0xFF95, 0xFFB7, 0, 0,           // 13: KP_Home / KP_7
                         0xFF09, 0xFE20, 0, 0,           // 14: Tab / ISO_Left_Tab
                     });
    struct Case {
        uint8_t code;
        uint16_t state;
        uint32_t want;
    };
    // Lock raises letters but leaves the digit alone, and a letter listed once still gets its
    // capital. On the keypad Num Lock picks the second column, and Shift on top of it goes back to
    // the first.
    const Case cases[] = {
        {10, 0, 'q'},        {10, kShift, 'Q'},        {10, kLock, 'Q'},         {10, kGroup2, 0x6CA},
        {10, kGroup2 | kShift, 0x6EA},                 {11, 0, 'a'},             {11, kShift, 'A'},
        {11, kLock, 'A'},    {12, kLock, '1'},         {12, kShift, '!'},        {13, 0, 0xFF95},
        {13, kNumLock, 0xFFB7},                        {13, kNumLock | kShift, 0xFF95},
        {14, kShift, 0xFE20}, {12, kGroup2, '1'},     // no second group: the first one
        {9, 0, 0},           {15, 0, 0},              // outside the map
    };
    for (const Case& c : cases) EXPECT_EQ(map.Keysym(c.code, c.state), c.want) << int(c.code) << " state " << c.state;
    EXPECT_EQ(Keymap().Keysym(10, 0), 0u);
}

TEST(X11Input, KeysymsNameKeysAndTypeCharacters) {
    struct Case {
        const char* name;
        uint32_t sym;
        uint16_t state;
        Key key;
        int32_t rune;
    };
    // A Unicode keysym is 0x1000000 plus the code point, so 0x10020AC types 0x20AC; 0x100D800
    // would be a surrogate, which is no character, and types nothing. Control and Super suppress
    // the character, Alt does not.
    const Case cases[] = {
        {"a", 'a', 0, KeyNone, 'a'},
        {"é", 0xE9, 0, KeyNone, 0xE9},
        {"euro (Unicode keysym)", 0x10020AC, 0, KeyNone, 0x20AC},
        {"Control-a", 'a', kControl, KeyNone, 0},
        {"Super-a", 'a', kSuper, KeyNone, 0},
        {"Alt-a types", 'a', kAlt, KeyNone, 'a'},
        {"space", ' ', 0, KeySpace, ' '},
        {"Tab", 0xFF09, 0, KeyTab, 0},
        {"Shift-Tab", 0xFF09, kShift, KeyBackTab, 0},
        {"ISO_Left_Tab", 0xFE20, kShift, KeyBackTab, 0},
        {"Return", 0xFF0D, 0, KeyEnter, 0},
        {"KP_Enter", 0xFF8D, 0, KeyEnter, 0},
        {"Escape", 0xFF1B, 0, KeyEscape, 0},
        {"BackSpace", 0xFF08, 0, KeyBackspace, 0},
        {"Delete", 0xFFFF, 0, KeyDelete, 0},
        {"KP_Delete", 0xFF9F, 0, KeyDelete, 0},
        {"Insert", 0xFF63, 0, KeyInsert, 0},
        {"Left", 0xFF51, 0, KeyLeft, 0},
        {"KP_Up", 0xFF97, 0, KeyUp, 0},
        {"Page_Down", 0xFF56, 0, KeyPageDown, 0},
        {"Home", 0xFF50, 0, KeyHome, 0},
        {"F1", 0xFFBE, 0, KeyF1, 0},
        {"F12", 0xFFC9, 0, KeyF12, 0},
        {"F13 is no named key", 0xFFCA, 0, KeyNone, 0},
        {"KP_7 types 7", 0xFFB7, kNumLock, KeyNone, '7'},
        {"KP_Divide", 0xFFAF, 0, KeyNone, '/'},
        {"Shift_L", 0xFFE1, kShift, KeyNone, 0},
        {"a surrogate keysym", 0x100D800, 0, KeyNone, 0},
        {"DEL", 0x7F, 0, KeyNone, 0},
        {"a legacy keysym without a table", 0x6CA, 0, KeyNone, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyOf(c.sym, c.state), c.key) << c.name;
        EXPECT_EQ(RuneOf(c.sym, c.state), c.rune) << c.name;
    }
    // Num Lock is in the state but has no counterpart in the result, and Super is reported as
    // ModCommand.
    EXPECT_EQ(ModifiersOf(kShift | kLock | kControl | kAlt | kSuper | kNumLock),
              ModShift | ModCapsLock | ModControl | ModAlt | ModCommand);
}

TEST(X11Input, ButtonsAndWheelButtons) {
    // The index is the X button number. Numbers 4 to 7 are wheel steps and so name no button,
    // which is why 8 and 9 become Button4 and Button5.
    const Button buttons[] = {ButtonNone, ButtonLeft, ButtonMiddle, ButtonRight, ButtonNone, ButtonNone,
                              ButtonNone, ButtonNone, Button4, Button5, ButtonNone};
    for (uint8_t d = 0; d < std::size(buttons); ++d) EXPECT_EQ(ButtonOf(d), buttons[d]) << int(d);
    Wheel w;
    for (uint8_t d : {1, 3, 8}) EXPECT_FALSE(WheelOf(d, w)) << int(d);
    ASSERT_TRUE(WheelOf(4, w));
    EXPECT_EQ(w.y, 1);
    // The same Wheel is used again: y was 1 after button 4 and must be back at 0, so WheelOf has
    // to set both axes.
    ASSERT_TRUE(WheelOf(6, w));
    EXPECT_EQ(w.x, -1);
    EXPECT_EQ(w.y, 0);
}

TEST(X11Input, ClicksCountWithinTimeAndDistance) {
    ClickCounter c;
    EXPECT_EQ(c.Press(ButtonLeft, 1000, 10, 10), 1);
    EXPECT_EQ(c.Release(ButtonLeft), 1);
    // 300 ms later and 2 pixels off on each axis still continues the series.
    EXPECT_EQ(c.Press(ButtonLeft, 1300, 12, 8), 2);
    EXPECT_EQ(c.Release(ButtonLeft), 2);
    // Asking about a button that is not being counted gives 1 and leaves the left button's series
    // alone, as the next press shows.
    EXPECT_EQ(c.Release(ButtonRight), 1);
    // The gap is taken from the press before, not the first one: 400 ms since 1300 is still in
    // time, although 700 ms have passed since 1000. One millisecond more, as in the next press,
    // starts again at 1.
    EXPECT_EQ(c.Press(ButtonLeft, 1700, 12, 8), 3);
    EXPECT_EQ(c.Press(ButtonLeft, 2101, 12, 8), 1);  // too late
    EXPECT_EQ(c.Press(ButtonLeft, 2200, 17, 8), 1);  // too far
    EXPECT_EQ(c.Press(ButtonRight, 2300, 17, 8), 1);  // another button
    // The server's clock wraps.
    ClickCounter wrap;
    EXPECT_EQ(wrap.Press(ButtonLeft, 0xFFFFFF00u, 0, 0), 1);
    // In unsigned 32-bit arithmetic 0x10 minus 0xFFFFFF00 is 0x110, or 272 ms, so this is a double
    // click across the wrap.
    EXPECT_EQ(wrap.Press(ButtonLeft, 0x10u, 0, 0), 2);
}

}  // namespace
