#pragma once

// The renderer reports every problem as one line and a non-zero status;
// these two exceptions carry that line up to main.

#include <stdexcept>
#include <string>

namespace transpona::render {

// A failure while rendering: exit status 1.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// A command line that cannot be used: exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace transpona::render
