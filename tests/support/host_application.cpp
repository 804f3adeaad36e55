/*
 * Implements the host context as one constant table whose entries find their HostApplication from
 * self. The name is copied out on request, and the entry that would create an instance answers
 * kResultFalse.
 */
#include "tests/support/host_application.h"

#include <algorithm>

namespace testhost {

using namespace tessel::vst3;

namespace {

HostApplication& appOf(void* self) { return Face<IHostApplication, HostApplication>::of(self); }

}  // namespace

const IHostApplicationVtbl HostApplication::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& a = appOf(self);
        return AnswerQuery(a.refs, iid, kIHostApplicationIID, a.iface(), obj);
    },
    [](void* self) { return appOf(self).refs.addRef(); },
    [](void* self) { return appOf(self).refs.release(); },
    [](void* self, char16* out) -> tresult {
        auto& a = appOf(self);
        ++a.nameCalls;
        if (out == nullptr) return kInvalidArgument;
        // One unit is kept back for the terminating zero, so a name of kString128Units or more is
        // cut to kString128Units - 1 units.
        size_t n = std::min<size_t>(a.name.size(), kString128Units - 1);
        std::copy_n(a.name.data(), n, out);
        out[n] = 0;
        return kResultOk;
    },
    [](void*, char8*, char8*, void** obj) -> tresult {
        // The out pointer is cleared even though the call fails, so the caller does not go on with
        // a stale value.
        if (obj != nullptr) *obj = nullptr;
        return kResultFalse;
    },
};

HostApplication::HostApplication(std::u16string n) : name(std::move(n)) {
    face.iface.vtbl = &kTable;
    face.owner = this;
}

}  // namespace testhost
