#pragma once

// libxcb (and, where present, its MIT-SHM library) opened at run time, so
// that the module loads on a machine without X libraries. Loaded on the
// first X11 surface; the outcome is kept for the life of the process.
// Everything is used on the main thread.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "tessel/base/error.h"

namespace tessel::ui::x11 {

#define TESSEL_XCB_CORE(X)                                                                                           \
    X(xcb_connect) X(xcb_disconnect) X(xcb_connection_has_error) X(xcb_get_setup) X(xcb_setup_roots_iterator)        \
    X(xcb_screen_next) X(xcb_screen_allowed_depths_iterator) X(xcb_depth_next) X(xcb_depth_visuals_iterator)         \
    X(xcb_visualtype_next) X(xcb_setup_pixmap_formats) X(xcb_setup_pixmap_formats_length)                            \
    X(xcb_get_file_descriptor) X(xcb_generate_id) X(xcb_flush) X(xcb_poll_for_event) X(xcb_request_check)            \
    X(xcb_get_maximum_request_length) X(xcb_get_extension_data) X(xcb_get_geometry) X(xcb_get_geometry_reply)        \
    X(xcb_create_window_checked) X(xcb_destroy_window_checked) X(xcb_map_window) X(xcb_change_window_attributes)     \
    X(xcb_create_gc) X(xcb_put_image) X(xcb_poly_fill_rectangle) X(xcb_get_keyboard_mapping)                         \
    X(xcb_get_keyboard_mapping_reply) X(xcb_get_keyboard_mapping_keysyms) X(xcb_set_input_focus) X(xcb_open_font)   \
    X(xcb_close_font) X(xcb_create_glyph_cursor) X(xcb_intern_atom) X(xcb_intern_atom_reply) X(xcb_convert_selection) \
    X(xcb_get_property) X(xcb_get_property_reply) X(xcb_get_property_value) X(xcb_get_property_value_length)

#define TESSEL_XCB_SHM(X) X(xcb_shm_query_version) X(xcb_shm_query_version_reply) X(xcb_shm_attach_checked) \
    X(xcb_shm_detach) X(xcb_shm_put_image)

#define TESSEL_XCB_POINTER(name) decltype(&::name) name = nullptr;

struct Xcb {
    TESSEL_XCB_CORE(TESSEL_XCB_POINTER)
    TESSEL_XCB_SHM(TESSEL_XCB_POINTER)
    // The MIT-SHM extension's identity; null when its library is missing,
    // and then no shm entry point is bound either.
    xcb_extension_t* shmId = nullptr;
};

#undef TESSEL_XCB_POINTER

inline constexpr const char* kXcbLibrary = "libxcb.so.1";
inline constexpr const char* kXcbShmLibrary = "libxcb-shm.so.0";

// [main] The entry points, loaded on the first call: "native: %s: %w" with
// the library and the loader's text when libxcb cannot be opened,
// "native: loading libxcb: %v" when a function is missing. A missing
// MIT-SHM library only leaves shmId null.
Result<const Xcb*> LoadXcb();

}  // namespace tessel::ui::x11
