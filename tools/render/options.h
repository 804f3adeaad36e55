#pragma once

// The renderer's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transpona::render {

inline constexpr double kMinSemitones = -12.0;
inline constexpr double kMaxSemitones = 12.0;
inline constexpr double kDemoSemitones = 5.0;
inline constexpr int32_t kMaxBlock = 16384;  // the plug-in's largest set-up
inline constexpr int32_t kDefaultBlock = 1024;
inline constexpr const char* kDemoOutput = "transpona-demo.wav";

struct Options {
    std::optional<std::string> input;  // none: render the built-in phrase
    std::string output;
    double semitones = kDemoSemitones;
    std::optional<double> rampTo;
    std::optional<std::string> automation;  // a file of breakpoints
    int32_t block = kDefaultBlock;
    std::optional<std::string> plugin;
    bool info = false;
    bool help = false;
};

// Parses the arguments after the program name; throws UsageError.
Options ParseOptions(const std::vector<std::string>& args);

// The whole text as a decimal number, read the same in every locale
// (strtod would follow the process locale's decimal separator); a leading
// '+' is allowed.
bool ReadNumber(std::string_view text, double& v);

// A shift in semitones: a finite decimal number in -12..12.
double ParseSemitones(std::string_view text, std::string_view option);

// A block size: a whole number in 1..16384.
int32_t ParseBlock(std::string_view text);

std::string UsageText();

}  // namespace transpona::render
