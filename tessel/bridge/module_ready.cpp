// Linked after every other object of a plug-in module, so its initialiser
// runs last and releases the exports waiting for module initialisation.

#include "tessel/bridge/module_init.h"

namespace {

[[maybe_unused]] const bool moduleReady = [] {
    tessel::bridge::MarkModuleInitialized();
    return true;
}();

}  // namespace
