/*
 * Tests the host's EventList in both directions: as input, where the test adds notes and reads
 * them back through the interface table, and as output, where events are added through that table
 * and inspected directly. The failure cases pin down what a caller sees when an index is refused
 * or the list is full.
 */
#include "tests/support/event_list.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"
#include "tessel/vst3/constants.h"

namespace testhost {
namespace {

using namespace tessel::vst3;

TEST(SupportEventList, NotesReadBackThroughTheTable) {
    EventList list;
    list.noteOn(1, 60, 0.5f, 150);
    list.noteOff(1, 60, 0.25f, 300);
    ASSERT_EQ(TESTHOST_CALL(list.iface(), getEventCount), 2);
    Event e{};
    ASSERT_EQ(TESTHOST_CALL(list.iface(), getEvent, 0, &e), kResultOk);
    EXPECT_EQ(e.type, kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 150);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_EQ(e.noteOn.velocity, 0.5f);
    EXPECT_EQ(e.noteOn.noteId, -1);
    ASSERT_EQ(TESTHOST_CALL(list.iface(), getEvent, 1, &e), kResultOk);
    EXPECT_EQ(e.type, kNoteOffEvent);
    EXPECT_EQ(e.noteOff.velocity, 0.25f);
    // Two events occupy indices 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(TESTHOST_CALL(list.iface(), getEvent, 2, &e), kResultFalse);
}

TEST(SupportEventList, FailingIndexLeavesTheRecordAlone) {
    EventList list;
    list.noteOn(0, 60, 1.0f, 0);
    list.noteOn(0, 61, 1.0f, 1);
    list.failEventAt(1);
    Event e{};
    // A marker value: it must survive the refused getEvent, which shows that the record was not
    // written.
    e.sampleOffset = -5;
    EXPECT_EQ(TESTHOST_CALL(list.iface(), getEvent, 1, &e), kResultFalse);
    EXPECT_EQ(e.sampleOffset, -5);
    EXPECT_EQ(TESTHOST_CALL(list.iface(), getEvent, 0, &e), kResultOk);
    list.clear();
    list.noteOn(0, 61, 1.0f, 1);
    EXPECT_EQ(TESTHOST_CALL(list.iface(), getEvent, 0, &e), kResultOk);
}

TEST(SupportEventList, OutputKeepsAddedEventsWithoutAllocating) {
    // Room for two events. The third addEvent is refused instead of growing the storage, yet it
    // still counts as a call: size 2, calls 3.
    EventList out(2);
    Event e{};
    e.type = kNoteOnEvent;
    AllocationCounter counter;
    counter.start();
    e.sampleOffset = 310;
    EXPECT_EQ(TESTHOST_CALL(out.iface(), addEvent, &e), kResultOk);
    // The same record is reused for each add. The first stored event still reads 310 afterwards,
    // so the list holds its own copy.
    e.sampleOffset = 311;
    EXPECT_EQ(TESTHOST_CALL(out.iface(), addEvent, &e), kResultOk);
    EXPECT_EQ(TESTHOST_CALL(out.iface(), addEvent, &e), kResultFalse);
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.events()[0].sampleOffset, 310);
    EXPECT_EQ(out.addEventCalls(), 3);
}

}  // namespace
}  // namespace testhost
