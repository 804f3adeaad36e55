#pragma once

// Collects the module log's lines while it lives.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/base/log.h"

namespace testhost {

class LogCapture {
public:
    LogCapture()
        : previous(tessel::SetLogSink([this](std::string_view line) {
              std::lock_guard lock(mu);
              captured.emplace_back(line);
          })) {}
    ~LogCapture() { tessel::SetLogSink(std::move(previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whole lines, date and time prefix and newline included.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mu);
        return captured;
    }
    // The lines without their "YYYY/MM/DD HH:MM:SS " prefix and newline.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& l : lines()) out.push_back(l.size() > 21 ? l.substr(20, l.size() - 21) : l);
        return out;
    }

private:
    mutable std::mutex mu;
    std::vector<std::string> captured;
    tessel::LogSink previous;
};

}  // namespace testhost
