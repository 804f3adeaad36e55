#pragma once

namespace tessel::bridge {

// Marks the end of module initialisation. The module's last static
// initialiser calls it (see cmake/Vst3Module.cmake); calling it again is
// harmless.
void MarkModuleInitialized();

// Blocks until MarkModuleInitialized has been called. Every export calls it
// first. A static initialiser must not call an export: it would wait for
// itself.
void WaitForModuleInitialization();

bool ModuleInitialized();

}  // namespace tessel::bridge
