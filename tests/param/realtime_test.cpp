#include <cmath>

#include <gtest/gtest.h>

#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tests/support/alloc_counter.h"

namespace tessel::param {
namespace {

// What the audio thread does with parameters in a block: look them up,
// read, convert and write values. None of it may allocate.
TEST(ParamXRealtime, ValueTrafficAllocatesNothing) {
    Registry reg;
    Must(reg.Add({Builder(0, "Semi Tones").Range(-12, 12).Default(1).MustBuild(),
                  Builder(1, "Mode").Range(0, 4).Steps(4).MustBuild(),
                  Builder(2, "Freq").Range(20, 20000).Logarithmic(1000, std::log1p(1000.0)).MustBuild()}));
    double sink = 0;
    testhost::AllocationCounter counter;
    counter.start();
    for (int i = 0; i < 1000; ++i) {
        for (uint32_t id = 0; id < 3; ++id) {
            const auto [p, found] = reg.GetOK(id);
            if (!found) continue;
            p->SetNormalized(i / 1000.0);
            p->SetPlain(p->Denormalize(1 - i / 1000.0));
            sink += p->Normalize(p->Plain()) + reg.GetNormalized(id).first;
        }
    }
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_GT(sink, 0);
}

}  // namespace
}  // namespace tessel::param
