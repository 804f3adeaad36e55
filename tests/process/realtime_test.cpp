/*
 * Runs whole audio blocks through one Context and checks that they allocate nothing once set-up is
 * done. Buffers get their capacity first, one warm-up block runs uncounted, and four more run
 * between start and stop of the counter. The checks come after the counted part, and they also
 * look at counts and values, so that a block which did no work cannot pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tessel/bus/configuration.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"
#include "tests/support/alloc_counter.h"

namespace tessel::process {
namespace {

// One block as the audio bridge runs it, using only storage made at set-up:
// clear, refill channels, events and changes up to capacity (and beyond,
// where the array coalesces), sort, apply, read back.
void RunBlock(Context& ctx, std::vector<float>& left, std::vector<float>& right, std::vector<midi::Event>& outputEvents,
              int block) {
    ctx.ResetParameterChanges();
    ctx.Events().ClearAll();
    ctx.Input.clear();
    ctx.Output.clear();
    // clear() keeps a vector's capacity, so the refill below reuses the same storage.
    for (auto& record : ctx.Buses->InputBuses) record.Channels.clear();
    for (auto& record : ctx.Buses->OutputBuses) record.Channels.clear();

    ctx.SetNumSamples(int32_t(left.size()));
    ctx.Input.push_back(Channel(left));
    ctx.Input.push_back(Channel(right));
    ctx.Output.push_back(Channel(left));
    ctx.Output.push_back(Channel(right));
    ctx.Buses->InputBuses[0].Channels.assign(ctx.Input.begin(), ctx.Input.end());
    ctx.Buses->OutputBuses[0].Channels.assign(ctx.Output.begin(), ctx.Output.end());

    for (int i = 0; i < 128; ++i) {
        midi::Event e;
        e.Type = midi::EventType::NoteOn;
        // 37 shares no factor with 512, so the 128 notes get different offsets: 1, 38, 75 and so
        // on in block 1, wrapping at 512 and thus out of order.
        e.Offset = (i * 37 + block) % 512;
        e.Data1 = uint8_t(i);
        ctx.Events().inputQueue.Add(e);
    }
    for (int i = 0; i < 256; ++i) {
        midi::Event e;
        e.Type = midi::EventType::NoteOff;
        e.Offset = 511 - i;
        ctx.Events().outputQueue.Add(e);
    }
    // Changes from several parameters, offsets descending to force the
    // sort to move everything, then past capacity.
    const int32_t capacity = int32_t(ctx.ChangeCapacity());
    // At capacity 512 this adds 562 points with offsets 512 down to -49. Ids 0, 1 and 2 are stored
    // long before the array fills, so the last 50 coalesce and none is dropped.
    for (int32_t i = 0; i < capacity + 50; ++i) {
        ctx.AddParameterChange({uint32_t(i % 3), 0.5, capacity - i});
    }
    ctx.SortParameterChanges();
    for (const ParameterChange& c : ctx.ParameterChanges()) {
        ctx.ApplyParameterChange(c.ParamID, c.SampleOffset, c.Value + 0.001 * block);
    }

    outputEvents.clear();
    ctx.Events().outputQueue.AppendAllEvents(outputEvents);
}

TEST(Process, BlockOperationsDoNotAllocate) {
    auto config = std::make_shared<bus::Configuration>(bus::NewEffectStereo());
    auto registry = std::make_shared<param::Registry>();
    auto watched = param::Builder(2, "Two").MustBuild();
    ASSERT_TRUE(registry->Add({param::Builder(0, "Zero").MustBuild(), param::Builder(1, "One").MustBuild(), watched}).ok());
    Context ctx(512, 512, registry);
    ctx.AttachBuses(config);
    ctx.Events().ReserveOutputEvents(256);
    std::vector<float> left(512), right(512);
    std::vector<midi::Event> outputEvents;
    outputEvents.reserve(256);
    RunBlock(ctx, left, right, outputEvents, 0);  // warm-up outside the count

    testhost::AllocationCounter counter;
    counter.start();
    for (int block = 1; block <= 4; ++block) RunBlock(ctx, left, right, outputEvents, block);
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    // The work really happened.
    EXPECT_EQ(ctx.ChangeCount(), 512);
    EXPECT_EQ(ctx.CoalescedCount(), 50);
    // 128 and not 640: each block clears the queues before it fills them.
    EXPECT_EQ(ctx.Events().inputQueue.Len(), 128u);
    EXPECT_EQ(outputEvents.size(), 256u);
    // Block 4 runs last: 0.5 + 0.001 * 4 = 0.504.
    EXPECT_DOUBLE_EQ(watched->Normalized(), 0.504);
    EXPECT_LE(ctx.ParameterChanges().front().SampleOffset, ctx.ParameterChanges().back().SampleOffset);
}

}  // namespace
}  // namespace tessel::process
