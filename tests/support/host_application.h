/*
 * Declares the host context object a test passes to a plug-in, with its reference count and a
 * counter of name requests for the test to check.
 */
#pragma once

#include <string>

#include "tests/support/com.h"

namespace testhost {

// The host context for initialize(): a name and no instances to offer.
class HostApplication {
public:
    explicit HostApplication(std::u16string name = u"Transpona test host");
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    vst3::IHostApplication* iface() { return &face.iface; }
    // The same address as iface(). The cast works because the table starts with the three FUnknown
    // entries.
    vst3::FUnknown* unknown() { return reinterpret_cast<vst3::FUnknown*>(&face.iface); }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }
    int getNameCalls() const { return nameCalls; }

private:
    static const vst3::IHostApplicationVtbl kTable;

    Face<vst3::IHostApplication, HostApplication> face;
    RefCount refs;
    std::u16string name;
    int nameCalls = 0;
};

}  // namespace testhost
