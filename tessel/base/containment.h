#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "tessel/base/log.h"

namespace tessel {

// Writes "tessel: panic in <label>: <what>\n<stack trace>\n" to stderr.
void ReportPanic(std::string_view label, std::string_view what) noexcept;

// Runs fn; an exception escaping it is reported under label and fallback is
// returned instead. For entry points the host calls.
template <typename R, typename F>
R Contain(std::string_view label, R fallback, F&& fn) noexcept {
    try {
        return std::forward<F>(fn)();
    } catch (const std::exception& e) {
        ReportPanic(label, e.what());
    } catch (...) {
        ReportPanic(label, "unknown exception");
    }
    return fallback;
}

template <typename F>
void ContainVoid(std::string_view label, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (const std::exception& e) {
        ReportPanic(label, e.what());
    } catch (...) {
        ReportPanic(label, "unknown exception");
    }
}

// Runs fn; an exception escaping it becomes one module-log line,
// "<label>: <what>". For platform callbacks (AppKit methods, run-loop
// timers), which must return normally.
template <typename F>
void ContainToLog(std::string_view label, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (const std::exception& e) {
        Logf("{}: {}", label, e.what());
    } catch (...) {
        Logf("{}: {}", label, "unknown exception");
    }
}

// A registration that cannot fail with correct data failed at module load:
// the message goes to stderr and the process aborts.
[[noreturn]] void FatalAtLoad(std::string_view message) noexcept;

}  // namespace tessel
