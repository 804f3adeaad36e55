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

// Writes the report for a started instance of `chosen`.
void PrintInfo(std::FILE* out, const PluginModule& module, const std::vector<ClassEntry>& classes,
               const ClassEntry& chosen, PluginInstance& instance, double sampleRate, tessel::vst3::int32 block);

}  // namespace transpona::render
