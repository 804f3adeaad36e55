#pragma once

// The whole program behind main: parse, load, render or describe.

#include <cstdio>
#include <string>
#include <vector>

namespace transpona::render {

// Runs the renderer with the arguments after the program name; returns
// the exit status. Errors are written to err as one line prefixed
// "transpona-render: ".
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace transpona::render
