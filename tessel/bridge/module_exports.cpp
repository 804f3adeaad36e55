// The module's exports. Compiled into each plug-in module (never into a
// static library, where nothing would pull it in); cmake/Vst3Module.cmake
// exports these names and nothing else.

#include "tessel/base/containment.h"
#include "tessel/bridge/factory.h"
#include "tessel/bridge/module_init.h"
#include "tessel/vst3/interfaces.h"

#define TESSEL_EXPORT extern "C" __attribute__((visibility("default")))

TESSEL_EXPORT tessel::vst3::IPluginFactory* GetPluginFactory() {
    tessel::bridge::WaitForModuleInitialization();
    return tessel::Contain("GetPluginFactory", static_cast<tessel::vst3::IPluginFactory*>(nullptr),
                           [] { return tessel::bridge::acquireFactory(); });
}

TESSEL_EXPORT bool bundleEntry(void*) {
    tessel::bridge::WaitForModuleInitialization();
    return true;
}

TESSEL_EXPORT bool bundleExit() {
    tessel::bridge::WaitForModuleInitialization();
    return true;
}

// Linux hosts look these up; they behave like the bundle pair.
TESSEL_EXPORT bool ModuleEntry(void*) {
    tessel::bridge::WaitForModuleInitialization();
    return true;
}

TESSEL_EXPORT bool ModuleExit() {
    tessel::bridge::WaitForModuleInitialization();
    return true;
}
