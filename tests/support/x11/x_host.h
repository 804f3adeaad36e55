#pragma once

// The host's side of an X display in tests: a connection of its own that
// makes the parent window, looks at what the plug-in put into it (children,
// pixels, the cursor shown) and plays the user's hands through XTest.

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testhost::x11 {

class XHost {
public:
    // Connects to $DISPLAY; ok() says whether that worked.
    XHost();
    ~XHost();
    XHost(const XHost&) = delete;
    XHost& operator=(const XHost&) = delete;

    bool ok() const { return c != nullptr; }
    xcb_connection_t* connection() { return c; }
    xcb_window_t root() const { return rootWindow; }

    // A mapped top-level window at (x, y) of the root.
    xcb_window_t makeWindow(int x, int y, int width, int height);
    void destroy(xcb_window_t w);
    void unmap(xcb_window_t w);
    void map(xcb_window_t w);
    std::vector<xcb_window_t> children(xcb_window_t w);
    // width, height, x, y of w in its parent; all -1 for no such window.
    struct Geometry {
        int x = -1, y = -1, width = -1, height = -1;
    };
    Geometry geometry(xcb_window_t w);
    bool mapped(xcb_window_t w);
    // The events some client of the display selects on w.
    uint32_t eventMask(xcb_window_t w);

    // The window's pixels as R, G, B, 255 per pixel, rows width·4 apart
    // (through GetImage and the screen's visual); empty when it fails.
    std::vector<uint8_t> screenshot(xcb_window_t w, int width, int height);

    // XTest: the pointer to (x, y) of window w; buttons and keys.
    void move(xcb_window_t w, int x, int y);
    void button(uint8_t number, bool down);
    void key(uint8_t keycode, bool down);
    // The first keycode whose first keysym is sym; 0 if none.
    uint8_t keycodeOf(uint32_t sym);
    void setFocus(xcb_window_t w);
    xcb_window_t focus();

    // XFixes: the serial of the cursor shown now (it differs for every
    // different cursor).
    uint32_t cursorSerial();

    // A round trip: the server has handled everything sent before.
    void sync();

private:
    xcb_connection_t* c = nullptr;
    xcb_window_t rootWindow = 0;
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
};

}  // namespace testhost::x11
