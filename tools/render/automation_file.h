#pragma once

// The renderer's automation file: one breakpoint a line,
//
//   [step] SECONDS SEMITONES
//
// with SECONDS counted from the start of the input (0 or more, never going
// back) and SEMITONES in -12..12. Between two lines the shift moves in a
// straight line; "step" makes it jump at that time instead. Before the
// first line the first value holds, after the last the last. "#" starts a
// comment; blank lines are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "tools/render/ramp.h"

namespace transpona::render {

// Breakpoints at this sample rate; throws Failure naming the line.
std::vector<Breakpoint> ParseAutomation(std::string_view text, std::string_view name, double sampleRate);

// Reads and parses the file at `path`; throws Failure.
std::vector<Breakpoint> ReadAutomation(const std::string& path, double sampleRate);

}  // namespace transpona::render
