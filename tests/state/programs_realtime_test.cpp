/*
 * Runs the block side of a factory program hand-over 200 times and requires zero heap allocations
 * each time. Every round selects a program outside the counted window, then runs applyPending and
 * applyIndex inside it. Processing is switched on first, so that the selection waits for
 * applyPending.
 */
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/bridge/programs.h"
#include "tests/support/alloc_counter.h"

namespace tessel::bridge {
namespace {

class CountingProvider final : public FactoryProgramProvider {
public:
    FactoryProgramList FactoryPrograms() override { return {0, "Factory", 1, {"A", "B", "C", "D"}, 0}; }
    void ApplyFactoryProgram(int32_t index) override { last = index; }
    std::atomic<int32_t> last{-1};
};

// The audio side of a program hand-over, block after block.
TEST(ProgramsRealtime, HandOverAllocatesNothing) {
    auto registry = std::make_shared<param::Registry>();
    CountingProvider provider;
    auto programs = Must(newFactoryPrograms(provider, registry));
    programs->setProcessing(true);
    const std::vector<process::ParameterChange> blockA = {{0, 0.5, 0}, {1, 1.0, 3}};
    const std::vector<process::ParameterChange> blockB = {};

    testhost::AllocationCounter counter;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(programs->selectFromController((i % 4) / 3.0).ok());
        counter.start();
        // Odd rounds pass blockA, where 1.0 for parameter 1 means program 3; even rounds pass an
        // empty block, so both cases are measured.
        programs->applyPending(i % 2 ? blockA : blockB);
        if (auto n = programs->programIndex(blockA[1].Value)) programs->applyIndex(*n);
        counter.stop();
        ASSERT_EQ(counter.allocations(), 0u) << "block " << i;
    }
    EXPECT_NE(provider.last.load(), -1);
}

}  // namespace
}  // namespace tessel::bridge
