#pragma once

// The --info report: factory, classes, buses, parameters and latency.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/render/plugin_instance.h"
#include "tools/render/plugin_module.h"

namespace transpona::render {

std::string FactoryFlagsText(tessel::vst3::int32 flags);
std::string ParameterFlagsText(tessel::vst3::int32 flags);

// Writes the report for an instance of `chosen`; startError is why the
// instance could not be started (then no latency is reported), or empty.
void PrintInfo(std::FILE* out, const PluginModule& module, const std::vector<ClassEntry>& classes,
               const ClassEntry& chosen, PluginInstance& instance, double sampleRate, tessel::vst3::int32 block,
               const std::string& startError = {});

}  // namespace transpona::render
