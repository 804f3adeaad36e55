/*
 * Builds the whole line first, then takes the mutex to pass it to the sink or stderr, so lines
 * from several threads do not mix. SetLogSink swaps under the same mutex.
 */
#include "tessel/base/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace tessel {

namespace {

struct logState {
    std::mutex mu;
    LogSink sink;
};

// Never destroyed: callbacks may log from a host's static destructors.
logState& state() {
    static logState* s = new logState;
    return *s;
}

std::string prefix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
    return std::string(buf, n);
}

}  // namespace

void LogLine(std::string_view text) noexcept {
    try {
        std::string line = prefix();
        line.append(text);
        line += '\n';
        logState& s = state();
        std::lock_guard<std::mutex> lock(s.mu);
        // The sink runs with the mutex held, so it must not call LogLine or SetLogSink itself.
        if (s.sink) {
            s.sink(line);
            return;
        }
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // A throwing sink ends here too, because LogLine is noexcept.
        std::fputs("log: line lost\n", stderr);
    }
}

LogSink SetLogSink(LogSink sink) {
    logState& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    std::swap(s.sink, sink);
    return sink;
}

}  // namespace tessel
