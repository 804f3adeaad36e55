/*
 * Checks the layout of log lines, the one-line reports of contained exceptions, and logging from
 * several threads at once. Each test creates its LogCapture before anything is logged and reads
 * the lines back from it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tessel/base/containment.h"
#include "tessel/base/log.h"
#include "tests/support/log_capture.h"

namespace {

TEST(Log, LinesCarryTheLocalDateAndTime) {
    testhost::LogCapture log;
    tessel::LogLine("first");
    tessel::Logf("{} {}", "second", 2);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ(m[1], "first");
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ(m[1], "second 2");
}

TEST(Log, ContainToLogWritesOneLinePerFailure) {
    testhost::LogCapture log;
    // A std::exception contributes its what() text and the thrown int reads as unknown; the quiet
    // callback adds nothing, so three calls leave two messages.
    tessel::ContainToLog("native: panic in Cocoa callback", [] { throw std::runtime_error("bad"); });
    tessel::ContainToLog("uitimer: panic in tick", [] { throw 42; });
    tessel::ContainToLog("quiet", [] {});
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"native: panic in Cocoa callback: bad",
                                                        "uitimer: panic in tick: unknown exception"}));
}

TEST(Log, LinesFromManyThreadsStayWhole) {
    testhost::LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) tessel::Logf("thread {} line {}", t, i);
        });
    }
    // All writers must be done before the messages are read, or the count of 4 * 100 could come up
    // short.
    for (auto& th : threads) th.join();
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 400u);
    // Text mixed from two threads would not match the whole pattern.
    for (const auto& m : messages) EXPECT_TRUE(std::regex_match(m, std::regex(R"(thread \d line \d+)"))) << m;
}

}  // namespace
