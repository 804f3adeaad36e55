// A stand-in plug-in module for the module loader's tests: it writes each
// call it receives into a log the test hands over.

#include <atomic>
#include <cstdio>
#include <cstring>

#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"

using namespace tessel::vst3;

namespace {

// The buffer belongs to the test and must outlive every call that may log. While it is null, calls
// leave no trace.
char* logBuffer = nullptr;
size_t logSize = 0;

// Appends to the text already there, so successive calls build a string such as "entry;factory;".
// The buffer must be zero-terminated, as strlen finds the end; snprintf cuts off what does not
// fit.
void note(const char* what) {
    if (logBuffer == nullptr) return;
    size_t used = std::strlen(logBuffer);
    std::snprintf(logBuffer + used, logSize - used, "%s;", what);
}

// The face has to stay the first member: the object is handed out as an interface pointer, and the
// table functions cast that pointer back to Instance. The count starts at 1 for the caller of
// createInstance.
struct Instance {
    FUnknown face;
    std::atomic<uint32_t> refs{1};
};

// The factory is a static object and is never deleted, so this count serves only for reporting.
std::atomic<uint32_t> factoryRefs{0};

const FUnknownVtbl instanceTable = {
    [](void*, const char8*, void** obj) -> tresult {
        *obj = nullptr;
        return kNoInterface;
    },
    [](void* self) -> uint32 { return ++static_cast<Instance*>(self)->refs; },
    [](void* self) -> uint32 {
        auto* i = static_cast<Instance*>(self);
        // The new count is kept in a local because the instance may be deleted before the return.
        uint32 n = --i->refs;
        if (n == 0) {
            note("instance-freed");
            delete i;
        }
        return n;
    },
};

constexpr UID kClassID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Entries are matched by position, so their order must follow the table's declaration.
IPluginFactoryVtbl factoryTable = {
    [](void* self, const char8* iid, void** obj) -> tresult {
        note("query");
        if (SameUID(iid, kIPluginFactoryIID) || SameUID(iid, kFUnknownIID)) {
            ++factoryRefs;
            *obj = self;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    },
    [](void*) -> uint32 { return ++factoryRefs; },
    [](void*) -> uint32 {
        uint32 n = --factoryRefs;
        char text[32];
        std::snprintf(text, sizeof text, "release=%u", n);
        note(text);
        return n;
    },
    [](void*, PFactoryInfo*) -> tresult { return kResultOk; },
    [](void*) -> int32 { return 1; },
    [](void*, int32 index, PClassInfo* info) -> tresult {
        // The class count above is 1, which leaves 0 as the sole valid index.
        if (index != 0) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, kClassID.data(), 16);
        std::strcpy(info->name, "Fake");
        return kResultOk;
    },
    [](void*, FIDString cid, FIDString, void** obj) -> tresult {
        *obj = nullptr;
        // Only the class id is checked; the requested interface id is ignored.
        if (!SameUID(cid, kClassID)) return kResultFalse;
        auto* i = new Instance{{&instanceTable}};
        *obj = i;
        return kResultOk;
    },
};

IPluginFactory factory = {&factoryTable};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void FakeModuleSetLog(char* buffer, size_t size) {
    logBuffer = buffer;
    logSize = size;
    // note() appends, so emptying the string here is what begins a new log.
    if (buffer != nullptr && size > 0) buffer[0] = 0;
}

__attribute__((visibility("default"))) bool ModuleEntry(void* handle) {
    note(handle != nullptr ? "entry" : "entry-without-handle");
    return true;
}

#ifndef FAKE_MODULE_WITHOUT_EXIT
// Defining FAKE_MODULE_WITHOUT_EXIT builds a module that lacks this export.
__attribute__((visibility("default"))) bool ModuleExit() {
    note("exit");
    return true;
}
#endif

__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory() {
    note("factory");
    // The caller receives a reference of its own. One call here followed by one release logs
    // "release=0".
    ++factoryRefs;
    return &factory;
}

}  // extern "C"
