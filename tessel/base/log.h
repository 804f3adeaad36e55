#pragma once

// The module log: one line per message, prefixed with the local date and
// time ("2006/01/02 15:04:05 "), written to standard error. Platform
// callbacks (AppKit methods, run-loop timers) report their contained
// failures here.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tessel {

// Receives each whole line, prefix and final newline included.
using LogSink = std::function<void(std::string_view line)>;

// [any] Writes "<date> <time> <text>\n" to the sink. Never throws.
void LogLine(std::string_view text) noexcept;

// [any] LogLine of a {fmt} format.
template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) noexcept {
    try {
        LogLine(fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
        LogLine("log: message could not be formatted");
    }
}

// [any] Sends later lines to sink (standard error when empty) and returns
// the sink it replaces. For tests that read the log.
LogSink SetLogSink(LogSink sink);

}  // namespace tessel
