/*
 * Works on an X display through one xcb connection that the constructor opens and the other
 * methods share. A query sends its request and blocks for the reply, which `owned` frees; a null
 * reply becomes an empty, zero or default result. Calls that change something end in sync(), so
 * another client that looks afterwards already sees the effect. Apart from the destructor, the
 * methods use the connection without testing it, so ok() must hold before they are called.
 */
#include "tests/support/x11/x_host.h"

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <bit>
#include <cstdlib>
#include <memory>

namespace testhost::x11 {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
struct freeing {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using owned = std::unique_ptr<T, freeing>;

}  // namespace

XHost::XHost() {
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails; that object still has to be
    // released with xcb_disconnect. The null left behind is what ok() and the destructor look at.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        c = nullptr;
        return;
    }
    // This is the display's first screen, even if DISPLAY names another one.
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    rootWindow = s->root;
    visual = s->root_visual;
    depth = s->root_depth;
    // XFixes wants the client to announce its version before other requests of the extension;
    // cursorSerial() relies on this exchange. The reply's content is not used.
    owned<xcb_xfixes_query_version_reply_t>(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
}

XHost::~XHost() {
    if (c != nullptr) xcb_disconnect(c);
}

xcb_window_t XHost::makeWindow(int x, int y, int width, int height) {
    const xcb_window_t w = xcb_generate_id(c);
    // The server reads the values in ascending order of their mask bits, so the background pixel
    // must stand before the event mask.
    const uint32_t values[] = {0x404040, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, depth, w, rootWindow, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, w);
    sync();
    return w;
}

void XHost::destroy(xcb_window_t w) {
    xcb_destroy_window(c, w);
    sync();
}

void XHost::unmap(xcb_window_t w) {
    xcb_unmap_window(c, w);
    sync();
}

void XHost::map(xcb_window_t w) {
    xcb_map_window(c, w);
    sync();
}

std::vector<xcb_window_t> XHost::children(xcb_window_t w) {
    owned<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!r) return {};
    // The children point into the reply, so they are copied out before it is freed. The server
    // lists them from the bottom of the stack to the top.
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    return {kids, kids + xcb_query_tree_children_length(r.get())};
}

XHost::Geometry XHost::geometry(xcb_window_t w) {
    owned<xcb_get_geometry_reply_t> r(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!r) return {};
    return {r->x, r->y, r->width, r->height};
}

bool XHost::mapped(xcb_window_t w) {
    owned<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    // Viewable is stricter than mapped: a mapped window below an unmapped ancestor gives false.
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

uint32_t XHost::eventMask(xcb_window_t w) {
    owned<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    // A result of 0 may mean that nobody selects events or that the query failed.
    return r ? r->all_event_masks : 0;
}

std::vector<uint8_t> XHost::screenshot(xcb_window_t w, int width, int height) {
    owned<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr));
    // The server refuses the image when the window is not viewable or the rectangle reaches
    // outside it.
    if (!r) return {};
    // Read back by the server's own description of the visual, not by
    // the plug-in's.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The visual's masks say where each colour sits in a pixel; the format for the image's depth
    // says how wide pixels are and how rows are padded.
    const xcb_visualtype_t* vt = nullptr;
    const xcb_screen_t* s = xcb_setup_roots_iterator(setup).data;
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == r->visual) vt = v.data;
    int bpp = 0, pad = 0;
    const xcb_format_t* f = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i)
        if (f[i].depth == r->depth) {
            bpp = f[i].bits_per_pixel;
            pad = f[i].scanline_pad;
        }
    // Pixels are read as whole bytes below, so depths packed tighter are refused. Without a
    // matching format bpp stays 0, which passes the remainder test; the pad test catches that case
    // and keeps the next line from dividing by zero.
    if (vt == nullptr || bpp % 8 != 0 || pad == 0) return {};
    // Rows are rounded up to a multiple of pad bits: 3 pixels of 24 bits with a pad of 32 make 72
    // bits, rounded to 96, so 12 bytes.
    const size_t stride = (size_t(width) * size_t(bpp) + size_t(pad) - 1) / size_t(pad) * size_t(pad) / 8;
    const uint8_t* data = xcb_get_image_data(r.get());
    if (size_t(xcb_get_image_data_length(r.get())) < stride * size_t(height)) return {};
    const bool msb = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // Shifts a channel down to bit 0 and brings it to 8 bits. With mask 0xF800 the shift is 11 and
    // the width 5, so 31 becomes 255 and 16 becomes 131; a 10-bit channel just loses its two
    // lowest bits.
    auto channel = [](uint32_t p, uint32_t mask) {
        const uint32_t v = (p & mask) >> std::countr_zero(mask);
        const int bits = std::popcount(mask);
        return uint8_t(bits >= 8 ? v >> (bits - 8) : (v * 255) / ((1u << bits) - 1));
    };
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    const size_t bytes = size_t(bpp / 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = data + size_t(y) * stride + size_t(x) * bytes;
            uint32_t p = 0;
            // The bytes are joined in the server's order, not this machine's: 10 20 30 00 (hex) is
            // 0x00302010 with the least significant byte first and 0x10203000 the other way round.
            for (size_t i = 0; i < bytes; ++i) p |= uint32_t(in[i]) << (8 * (msb ? bytes - 1 - i : i));
            uint8_t* o = out.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            o[0] = channel(p, vt->red_mask);
            o[1] = channel(p, vt->green_mask);
            o[2] = channel(p, vt->blue_mask);
            o[3] = 255;
        }
    }
    return out;
}

void XHost::move(xcb_window_t w, int x, int y) {
    // XTest is given root coordinates, so the point is first translated from w; if w does not
    // exist, the pointer stays where it is.
    owned<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, w, rootWindow, int16_t(x), int16_t(y)), nullptr));
    if (!r) return;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootWindow, r->dst_x, r->dst_y, 0);
    sync();
}

void XHost::button(uint8_t number, bool down) {
    // The button acts wherever the pointer is, so move() comes first. A press lasts until the
    // matching release is sent.
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void XHost::key(uint8_t keycode, bool down) {
    // Keys go to the window with the focus, see setFocus().
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

uint8_t XHost::keycodeOf(uint32_t sym) {
    const xcb_setup_t* s = xcb_get_setup(c);
    const auto count = uint8_t(s->max_keycode - s->min_keycode + 1);
    owned<xcb_get_keyboard_mapping_reply_t> r(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, s->min_keycode, count), nullptr));
    if (!r || r->keysyms_per_keycode == 0) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    // The table holds keysyms_per_keycode entries for each keycode, starting at min_keycode. With
    // a minimum of 8 and 7 entries per keycode, entry 210 is the first of row 30, which is keycode
    // 38.
    for (int k = 0; k < count; ++k)
        if (syms[size_t(k) * r->keysyms_per_keycode] == sym) return uint8_t(s->min_keycode + k);
    return 0;
}

void XHost::setFocus(xcb_window_t w) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sync();
}

xcb_window_t XHost::focus() {
    owned<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // The answer can also be the constant for pointer-root focus, which is not a window.
    return r ? r->focus : XCB_NONE;
}

uint32_t XHost::cursorSerial() {
    owned<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    return r ? r->cursor_serial : 0;
}

// GetInputFocus serves only as a cheap request that has a reply: the server handles a connection's
// requests in order, so the reply proves that the earlier ones are done.
void XHost::sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace testhost::x11
