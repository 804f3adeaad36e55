#pragma once

// A test that runs on the in-memory macOS: its own Desktop installed as the
// services, the module log captured, and at the end no problem left (no
// call off the main thread, nothing leaked or over-released, every pool
// popped).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/ui/mac/services.h"
#include "tests/support/log_capture.h"
#include "tests/support/mac/desktop.h"

namespace testhost::mac {

class DesktopTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(desktop.problems(), std::vector<std::string>{}); }

    // A window of 400 × 300 points whose content view is `parent`.
    m::Id window = nullptr;
    m::Id parent = nullptr;
    uintptr_t parentHandle() const { return reinterpret_cast<uintptr_t>(parent); }

    Desktop desktop;
    tessel::ui::mac::ScopedServices use{desktop};
    LogCapture log;

    DesktopTest() {
        window = desktop.newWindow({400, 300});
        parent = desktop.contentView(window);
    }
};

}  // namespace testhost::mac
