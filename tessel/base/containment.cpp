/*
 * Reports failures on stderr: ReportPanic writes a message with a stack trace and returns, while
 * FatalAtLoad writes its message and aborts.
 */
#include "tessel/base/containment.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessel {

namespace {

std::string stackTrace() {
    void* frames[64];
    const int n = backtrace(frames, 64);
    std::string out;
    char** names = backtrace_symbols(frames, n);
    if (names == nullptr) return out;
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += '\n';
        out += names[i];
    }
    // backtrace_symbols returns one allocated block that holds the strings too, so a single free
    // releases everything.
    std::free(names);
    return out;
}

}  // namespace

void ReportPanic(std::string_view label, std::string_view what) noexcept {
    try {
        std::string line = "tessel: panic in ";
        line.append(label);
        line += ": ";
        line.append(what);
        line += '\n';
        line += stackTrace();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Out of memory while reporting: the short form still goes out.
        std::fputs("tessel: panic (report failed)\n", stderr);
    }
}

void FatalAtLoad(std::string_view message) noexcept {
    // A string_view need not end in a null byte, so its length is passed along.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tessel
