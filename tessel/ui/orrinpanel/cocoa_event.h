#pragma once

// The panel's simplified pointer record.

namespace tessel::ui::orrinpanel {

enum CocoaEventKind : int {
    CocoaPress = 0,    // left or right button down
    CocoaDrag = 1,     // motion with the left (or only the right: Right) button held
    CocoaRelease = 2,  // left or right button up
    CocoaWheel = 3,    // X is the vertical delta, PointerX the pointer's x
    CocoaCancel = 4,   // the surface lost keyboard focus
    CocoaFocus = 5,    // the surface gained keyboard focus
    CocoaHover = 6,    // motion with neither button held, or entering
    CocoaLeave = 7,
};

struct CocoaEvent {
    int Kind = 0;
    double X = 0;  // points from the left edge; the wheel delta for kind 3
    double Y = 0;  // points from the top edge
    double PointerX = 0;
    bool Right = false;
    bool Control = false;
    bool Fine = false;  // Shift held
    bool Alt = false;
    bool operator==(const CocoaEvent&) const = default;
};

}  // namespace tessel::ui::orrinpanel
