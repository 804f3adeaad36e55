/*
 * Pins down the event queue's contract: events come out sorted by offset, equal offsets keep
 * arrival order, clearing frees payloads but not storage, and reserving grows the output queue
 * alone. Events carry a tag in Data1, so comparing offset and tag pairs reveals reordering that
 * offsets alone would hide. The last test reads snapshots while another thread adds.
 */
#include "tessel/midi/event_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace tessel::midi {
namespace {

Event At(int32_t offset, uint8_t tag) {
    Event e;
    e.Type = EventType::NoteOn;
    e.Offset = offset;
    e.Data1 = tag;
    return e;
}

struct Tagged {
    int32_t offset;
    uint8_t tag;
    bool operator==(const Tagged&) const = default;
};

// Goes through AppendAllEvents, which leaves the queue as it was, so a test may call this before
// and after a step.
std::vector<Tagged> Contents(const EventQueue& q) {
    std::vector<Event> all;
    q.AppendAllEvents(all);
    std::vector<Tagged> out;
    for (const Event& e : all) out.push_back({e.Offset, e.Data1});
    return out;
}

TEST(Midi, AddKeepsOffsetOrderAndArrivalOrder) {
    struct Case {
        std::vector<int32_t> offsets;   // arrival order; tag = arrival index
        std::vector<Tagged> expected;
    };
    // In the first case the two events at offset 10 arrive as tags 0 and 2 and must leave in that
    // order, after tag 3 at offset 0 and tag 1 at offset 3.
    const Case cases[] = {
        {{10, 3, 10, 0}, {{0, 3}, {3, 1}, {10, 0}, {10, 2}}},
        {{5, 5, 5}, {{5, 0}, {5, 1}, {5, 2}}},
        {{3, 2, 1}, {{1, 2}, {2, 1}, {3, 0}}},
        {{-1, 0, -1}, {{-1, 0}, {-1, 2}, {0, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EventQueue q;
        for (size_t i = 0; i < c.offsets.size(); ++i) q.Add(At(c.offsets[i], uint8_t(i)));
        EXPECT_EQ(Contents(q), c.expected);
    }
}

TEST(Midi, AppendAllEventsExtendsAndLeavesQueue) {
    EventQueue q;
    q.Add(At(4, 1));
    q.Add(At(2, 2));
    std::vector<Event> dst = {At(99, 9)};
    std::vector<Event>& out = q.AppendAllEvents(dst);
    EXPECT_EQ(&out, &dst);
    ASSERT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst[0].Data1, 9);
    EXPECT_EQ(dst[1].Offset, 2);
    EXPECT_EQ(dst[2].Offset, 4);
    EXPECT_EQ(q.Len(), 2u);
}

TEST(Midi, ClearKeepsStorageAndReleasesPayloads) {
    EventQueue q;
    auto payload = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0xF7});
    std::weak_ptr<const std::vector<uint8_t>> watch = payload;
    Event sysex = At(1, 0);
    sysex.Type = EventType::SysEx;
    // The payload is moved here, and the event moved into the queue below, so that no owner
    // remains outside the queue and the weak pointer expires once Clear lets go.
    sysex.SysEx = std::move(payload);
    q.Add(std::move(sysex));
    for (int i = 0; i < 200; ++i) q.Add(At(i, 1));
    const size_t grown = q.Capacity();
    EXPECT_GE(grown, 201u);

    q.Clear();
    EXPECT_EQ(q.Len(), 0u);
    EXPECT_EQ(q.Capacity(), grown);
    EXPECT_TRUE(watch.expired()) << "cleared entry still holds its SysEx payload";
    EXPECT_TRUE(Contents(q).empty());
}

TEST(Midi, NewQueueHasRoomFor128) {
    EventQueue q;
    EXPECT_EQ(q.Len(), 0u);
    EXPECT_GE(q.Capacity(), 128u);
}

TEST(Midi, ReserveOutputEvents) {
    EventBuffer buf;
    for (int i = 0; i < 5; ++i) buf.outputQueue.Add(At(5 - i, uint8_t(i)));
    const std::vector<Tagged> before = Contents(buf.outputQueue);
    const size_t room = buf.outputQueue.Capacity();

    // A new queue already has room for 128, so asking for 64 must change nothing.
    buf.ReserveOutputEvents(64);
    EXPECT_EQ(buf.outputQueue.Capacity(), room);
    EXPECT_EQ(Contents(buf.outputQueue), before);

    buf.ReserveOutputEvents(500);
    EXPECT_GE(buf.outputQueue.Capacity(), 500u);
    EXPECT_EQ(Contents(buf.outputQueue), before);
    EXPECT_EQ(buf.inputQueue.Capacity(), room) << "only the output queue grows";

    const size_t big = buf.outputQueue.Capacity();
    buf.ReserveOutputEvents(10);
    EXPECT_EQ(buf.outputQueue.Capacity(), big) << "never shrinks";
}

TEST(Midi, ClearAllEmptiesBothQueues) {
    EventBuffer buf;
    buf.inputQueue.Add(At(1, 1));
    buf.outputQueue.Add(At(2, 2));
    buf.ClearAll();
    EXPECT_EQ(buf.inputQueue.Len(), 0u);
    EXPECT_EQ(buf.outputQueue.Len(), 0u);
}

// Readers taking snapshots while a writer adds must always see a sorted
// queue that only grows (run under the thread sanitizer for the locking).
TEST(Midi, ConcurrentAddAndAppendStayConsistent) {
    EventQueue q;
    std::thread writer([&] {
        // Stepping by 7919 modulo 257 gives offsets 0, 209, 161, 113 and so on, so additions keep
        // landing in the middle of the queue and offsets repeat.
        for (int i = 0; i < 2000; ++i) q.Add(At((i * 7919) % 257, 0));
    });
    size_t last = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<Event> snap;
        q.AppendAllEvents(snap);
        ASSERT_GE(snap.size(), last);
        last = snap.size();
        for (size_t i = 1; i < snap.size(); ++i) ASSERT_LE(snap[i - 1].Offset, snap[i].Offset);
    }
    // Joined before the final count, as the 200 snapshots may finish before the writer does.
    writer.join();
    EXPECT_EQ(q.Len(), 2000u);
}

}  // namespace
}  // namespace tessel::midi
