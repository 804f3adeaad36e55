/*
 * Tests the per-block processing context: how it picks the block length, sizes its buffers, stores
 * and sorts parameter changes, mirrors a bus configuration and hands values to a registry. The
 * table-driven tests build a fresh Context per case, so no state leaks from one case to the next.
 * The change tests follow one path: add points, sort where order matters, read back the valid
 * entries.
 */
#include "tessel/process/context.h"

#include "tessel/bus/builder.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tessel::process {
namespace {

// The length is found in steps. A set length, clamped at 0, beats everything; otherwise the first
// input's size counts, and if that is 0 or there is no input, the output's size does. With no
// output either the answer is 0, even if a second input holds 16 samples.
TEST(Process, BlockLength) {
    std::vector<float> a(16), b(24);
    struct Case {
        const char* what;
        std::vector<Channel> input, output;
        std::optional<int32_t> set;
        int32_t expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}, std::nullopt, 0},
        {"first input", {Channel(a)}, {Channel(b)}, std::nullopt, 16},
        {"empty first input falls to output", {Channel()}, {Channel(b)}, std::nullopt, 24},
        {"output only", {}, {Channel(b)}, std::nullopt, 24},
        {"only the first input counts", {Channel(), Channel(a)}, {}, std::nullopt, 0},
        {"set length wins", {Channel(a)}, {Channel(b)}, 5, 5},
        {"negative set length is 0", {Channel(a)}, {Channel(b)}, -5, 0},
        {"zero set length", {Channel(a)}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Context ctx(64, 128);
        ctx.Input = c.input;
        ctx.Output = c.output;
        if (c.set) ctx.SetNumSamples(*c.set);
        EXPECT_EQ(ctx.HasNumSamples(), c.set.has_value()) << c.what;
        EXPECT_EQ(ctx.NumSamples(), c.expected) << c.what;
    }
}

TEST(Process, SetUpSizes) {
    struct Case {
        int32_t block, changes;
        size_t work, capacity;
    };
    // A negative block size must give empty buffers; cast straight to size_t, -3 would ask for a
    // huge one.
    const Case cases[] = {{8192, 8192, 8192, 8192}, {256, 128, 256, 128}, {-3, 0, 0, 0}};
    for (const Case& c : cases) {
        Context ctx(c.block, c.changes);
        EXPECT_EQ(ctx.WorkBuffer().size(), c.work);
        EXPECT_EQ(ctx.TempBuffer().size(), c.work);
        EXPECT_EQ(ctx.ChangeCapacity(), c.capacity);
        EXPECT_EQ(ctx.SampleIn().size(), 32u);
        EXPECT_EQ(ctx.SampleOut().size(), 32u);
        // Capacity is what matters for the scratch vectors: it tells how many events fit before a
        // push would allocate.
        EXPECT_GE(ctx.EventScratch().capacity(), 64u);
        EXPECT_GE(ctx.DispatchScratch().capacity(), 64u);
        EXPECT_FALSE(ctx.Buses.has_value());
        EXPECT_EQ(ctx.Params(), nullptr);
    }
    Context defaults;
    EXPECT_EQ(defaults.WorkBuffer().size(), 8192u);
    EXPECT_EQ(defaults.ChangeCapacity(), 8192u);
}

// Holds id, offset, value, while ParameterChange is built as {id, value, offset}: swap the last
// two when converting by hand.
struct Point {
    uint32_t id;
    int32_t offset;
    double value;
};

std::vector<Point> Stored(const Context& ctx) {
    std::vector<Point> out;
    for (const ParameterChange& c : ctx.ParameterChanges()) out.push_back({c.ParamID, c.SampleOffset, c.Value});
    return out;
}

// The value field holds the arrival index, so the values read back after sorting are the
// permutation itself. For offsets 5 0 5 2 the order is 1, 3, 0, 2: offset 0 arrived at index 1,
// offset 2 at index 3, and the two 5s stay in arrival order, 0 before 2.
TEST(Process, SortIsStableByOffset) {
    struct Case {
        const char* what;
        std::vector<int32_t> offsets;  // value = arrival index
        std::vector<int> order;        // expected arrival indexes after sorting
    };
    const Case cases[] = {
        {"5 0 5 2 gives X Z W Y", {5, 0, 5, 2}, {1, 3, 0, 2}},
        {"single point", {9}, {0}},
        {"already sorted", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"reversed odd length", {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}},
        {"negative and beyond the block", {100, -1, 0, -1, 100}, {1, 3, 2, 0, 4}},
        {"all equal", {7, 7, 7, 7, 7, 7, 7}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        Context ctx(64, 128);
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            // Ids alternate between 0 and 1, so a sort that grouped by id would fail.
            ctx.AddParameterChange({uint32_t(i % 2), double(i), c.offsets[i]});
        }
        ctx.SortParameterChanges();
        std::vector<int> order;
        for (const Point& p : Stored(ctx)) order.push_back(int(p.value));
        EXPECT_EQ(order, c.order) << c.what;
    }
}

// Against the library's stable sort on many sizes, including runs longer
// than one merge width and counts that are not powers of two.
TEST(Process, SortMatchesReferenceStableSort) {
    std::mt19937 rng(1234);
    for (int32_t n : {2, 3, 17, 64, 127, 128, 129, 1000, 16384}) {
        // Capacity n lets all points in; a smaller array would coalesce, and the two lists would
        // differ in length.
        Context ctx(64, n);
        std::vector<ParameterChange> reference;
        // There are only 43 different offsets (-2 to 40), so from 44 points on ties are certain
        // and stability is put to the test.
        std::uniform_int_distribution<int32_t> offset(-2, 40);
        for (int32_t i = 0; i < n; ++i) {
            ParameterChange c{uint32_t(i % 5), double(i), offset(rng)};
            ctx.AddParameterChange(c);
            reference.push_back(c);
        }
        std::stable_sort(reference.begin(), reference.end(),
                         [](const ParameterChange& x, const ParameterChange& y) { return x.SampleOffset < y.SampleOffset; });
        ctx.SortParameterChanges();
        auto sorted = ctx.ParameterChanges();
        ASSERT_EQ(sorted.size(), reference.size());
        for (size_t i = 0; i < sorted.size(); ++i) {
            ASSERT_EQ(sorted[i].Value, reference[i].Value) << "n=" << n << " at " << i;
        }
    }
}

TEST(Process, SortTouchesOnlyTheValidEntries) {
    Context ctx(64, 8);
    // Fills all 8 slots with offsets 10 down to 3. After the reset, slots 2 to 7 can still hold
    // the old offsets 8 to 3 while two new points go in; a sort over the full array would put the
    // old 3 and 4 between the new 1 and 5.
    for (int32_t i = 0; i < 8; ++i) ctx.AddParameterChange({0, double(i), 10 - i});
    ctx.ResetParameterChanges();
    ctx.AddParameterChange({1, 100, 5});
    ctx.AddParameterChange({1, 101, 1});
    ctx.SortParameterChanges();
    ASSERT_EQ(ctx.ChangeCount(), 2);
    EXPECT_EQ(ctx.ParameterChanges()[0].Value, 101);
    EXPECT_EQ(ctx.ParameterChanges()[1].Value, 100);
}

TEST(Process, FullChangeArrayCoalescesOrDrops) {
    struct Case {
        const char* what;
        size_t capacity;
        std::vector<Point> points;
        std::vector<Point> stored;
        int32_t coalesced, dropped;
    };
    // Offsets run from 0 to 129. The array is full after offset 127, and the points at 128 and 129
    // each overwrite the last slot, which ends as offset 129 with value 0.129. The two overwrites
    // are the 2 coalesced.
    std::vector<Point> oneParam;
    for (int i = 0; i < 130; ++i) oneParam.push_back({7, i, i / 1000.0});
    std::vector<Point> first128(oneParam.begin(), oneParam.begin() + 127);
    first128.push_back({7, 129, 0.129});  // the last stored point takes the last value

    // When the array is full, a new point replaces offset and value of the latest stored point
    // with its id; with no such point it is dropped. In the unknown-id case both points of id 3
    // are dropped, and the point of id 2 after them still coalesces.
    const Case cases[] = {
        {"130 points of one parameter into 128", 128, oneParam, first128, 2, 0},
        {"room left: all stored", 4, {{1, 0, 0.1}, {2, 1, 0.2}}, {{1, 0, 0.1}, {2, 1, 0.2}}, 0, 0},
        {"overflow hits the latest point of that id",
         3,
         {{1, 0, 0.1}, {2, 1, 0.2}, {1, 2, 0.3}, {1, 9, 0.9}},
         {{1, 0, 0.1}, {2, 1, 0.2}, {1, 9, 0.9}},
         1,
         0},
        {"overflow of an unknown id is dropped",
         2,
         {{1, 0, 0.1}, {2, 1, 0.2}, {3, 2, 0.3}, {3, 3, 0.4}, {2, 5, 0.5}},
         {{1, 0, 0.1}, {2, 5, 0.5}},
         1,
         2},
        {"no room at all", 0, {{1, 0, 0.1}, {1, 1, 0.2}}, {}, 0, 2},
    };
    for (const Case& c : cases) {
        Context ctx(64, int32_t(c.capacity));
        for (const Point& p : c.points) ctx.AddParameterChange({p.id, p.value, p.offset});
        std::vector<Point> stored = Stored(ctx);
        ASSERT_EQ(stored.size(), c.stored.size()) << c.what;
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].id, c.stored[i].id) << c.what << " #" << i;
            EXPECT_EQ(stored[i].offset, c.stored[i].offset) << c.what << " #" << i;
            EXPECT_EQ(stored[i].value, c.stored[i].value) << c.what << " #" << i;
        }
        EXPECT_EQ(ctx.ChangeCount(), int32_t(c.stored.size())) << c.what;
        EXPECT_EQ(ctx.CoalescedCount(), c.coalesced) << c.what;
        EXPECT_EQ(ctx.DroppedCount(), c.dropped) << c.what;

        ctx.ResetParameterChanges();
        EXPECT_EQ(ctx.ChangeCount(), 0);
        EXPECT_EQ(ctx.CoalescedCount(), 0);
        EXPECT_EQ(ctx.DroppedCount(), 0);
        EXPECT_EQ(ctx.ChangeCapacity(), c.capacity) << "storage kept";
    }
}

// The records keep the order in which the buses were added, split by direction, and the event bus
// gets none. Capacities follow the channel totals: 2 + 1 input channels give at least 3, the
// stereo output at least 2.
TEST(Process, AttachBusesMirrorsTheConfiguration) {
    auto config = std::make_shared<bus::Configuration>(bus::Builder()
                                                           .AddAudioBus("main in", bus::Direction::Input, 2)
                                                           .AddAudioBus("main out", bus::Direction::Output, 2)
                                                           .AddAudioBus("side in", bus::Direction::Input, 1,
                                                                        bus::Type::Auxiliary)
                                                           .AddEventBus("notes", bus::Direction::Output, 1)
                                                           .MustBuild());
    Context ctx(64, 128);
    ctx.AttachBuses(config);
    ASSERT_TRUE(ctx.Buses.has_value());
    EXPECT_EQ(ctx.Buses->Ctx, &ctx);
    // Compares shared pointers, so this asks for the same object and not an equal copy.
    EXPECT_EQ(ctx.Buses->BusConfig, config);
    ASSERT_EQ(ctx.Buses->InputBuses.size(), 2u);
    ASSERT_EQ(ctx.Buses->OutputBuses.size(), 1u);
    EXPECT_EQ(ctx.Buses->InputBuses[0].BusInfo.Name, "main in");
    EXPECT_EQ(ctx.Buses->InputBuses[1].BusInfo.Name, "side in");
    EXPECT_EQ(ctx.Buses->OutputBuses[0].BusInfo.Name, "main out");
    EXPECT_GE(ctx.Input.capacity(), 3u);
    EXPECT_GE(ctx.Output.capacity(), 2u);
    EXPECT_GE(ctx.Buses->InputBuses[1].Channels.capacity(), 1u);

    // The records follow the host's activation through the shared flag.
    ASSERT_TRUE(config->SetBusActive(0, 0, 1, false).ok());
    EXPECT_FALSE(ctx.Buses->InputBuses[1].BusInfo.Active());
    EXPECT_TRUE(ctx.Buses->InputBuses[0].BusInfo.Active());
}

TEST(Process, ApplyParameterChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        bool withRegistry;
        uint32_t id;
        double value;
        double param0, param1;  // normalised values afterwards; both start at 0.25
        bool registered;        // what the call answers
    };
    const Case cases[] = {
        {"registered id", true, 1, 0.75, 0.25, 0.75, true},
        {"other registered id", true, 0, 0.5, 0.5, 0.25, true},
        {"clamped above", true, 1, 3.0, 0.25, 1.0, true},
        {"clamped below", true, 0, -0.5, 0.0, 0.25, true},
        {"NaN ignored", true, 1, nan, 0.25, 0.25, true},
        {"infinity ignored", true, 0, -inf, 0.25, 0.25, true},
        {"unregistered id", true, 7, 0.9, 0.25, 0.25, false},
        {"no registry", false, 1, 0.9, 0.25, 0.25, false},
    };
    for (const Case& c : cases) {
        auto registry = std::make_shared<param::Registry>();
        auto p0 = param::Builder(0, "Zero").MustBuild();
        auto p1 = param::Builder(1, "One").MustBuild();
        // Both start at 0.25, a value that no case sends, so a change that reaches the wrong
        // parameter shows up.
        p0->SetNormalized(0.25);
        p1->SetNormalized(0.25);
        ASSERT_TRUE(registry->Add({p0, p1}).ok());
        Context ctx(64, 128, c.withRegistry ? registry : nullptr);
        EXPECT_EQ(ctx.ApplyParameterChange(c.id, 17, c.value), c.registered) << c.what;
        EXPECT_EQ(p0->Normalized(), c.param0) << c.what;
        EXPECT_EQ(p1->Normalized(), c.param1) << c.what;
    }
}

}  // namespace
}  // namespace tessel::process
