#include "tessel/ui/x11/xcb.h"

#include <dlfcn.h>

#include <optional>

#include "tessel/base/immortal.h"

namespace tessel::ui::x11 {

namespace {

struct loaded {
    Xcb xcb;
    std::optional<Status> outcome;
};

template <class F>
bool bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

Status load(Xcb& x) {
    void* core = dlopen(kXcbLibrary, RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr) return Errorf("native: {}: {}", kXcbLibrary, Error(dlerror()));
    const char* missing = nullptr;
#define TESSEL_XCB_BIND(name) \
    if (missing == nullptr && !bind(core, #name, x.name)) missing = #name;
    TESSEL_XCB_CORE(TESSEL_XCB_BIND)
    if (missing != nullptr) return Errorf("native: loading libxcb: {} not found", missing);

    // Without MIT-SHM, frames go out as plain images.
    if (void* shm = dlopen(kXcbShmLibrary, RTLD_NOW | RTLD_LOCAL); shm != nullptr) {
        TESSEL_XCB_SHM(TESSEL_XCB_BIND)
        x.shmId = static_cast<xcb_extension_t*>(dlsym(shm, "xcb_shm_id"));
        if (missing != nullptr || x.shmId == nullptr) x.shmId = nullptr;
    }
#undef TESSEL_XCB_BIND
    return OK();
}

}  // namespace

Result<const Xcb*> LoadXcb() {
    // Never destroyed, and the libraries are never closed: a host may
    // release an editor from its own static destructors.
    static Immortal<loaded> state;
    if (!state->outcome) state->outcome = load(state->xcb);
    if (!state->outcome->ok()) return state->outcome->error();
    return &state->xcb;
}

}  // namespace tessel::ui::x11
