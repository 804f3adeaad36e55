#pragma once

#include <string>
#include <string_view>

#include "tessel/base/error.h"

namespace tonewarp {

// The path of a file the plug-in ships in its bundle's Resources folder:
// the value of the environment variable when it is set and not empty
// (unchecked), else Contents/Resources/<name> beside the running module.
tessel::Result<std::string> File(std::string_view variable, std::string_view name);

// The running module's file path, absolute and cleaned; found once per
// process, and a failure is remembered like a result.
tessel::Result<std::string> modulePath();

// File's lookup for a given module path (or the failure to find one), with
// the variable's value already read (null when unset).
tessel::Result<std::string> fileBesideModule(const char* variableValue, std::string_view variable,
                                             std::string_view name, const tessel::Result<std::string>& module);

// Lexical path cleaning: repeated and trailing separators, "." and ".."
// elements resolved; "." for an empty result.
std::string cleanPath(std::string_view path);

// The error for a missing file: a sentinel for tessel::is.
const tessel::Error& fileDoesNotExist();

}  // namespace tonewarp
