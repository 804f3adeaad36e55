/*
 * Tests ParameterChanges and the queues it holds, one per parameter id. The test fills them with
 * add() and reads them through the interface tables, or plays the plug-in and adds queues and
 * points through those tables itself. Further tests plant faults, such as a null queue, a failing
 * point or an emptied table entry, and check that reuse after clear() stays within the storage
 * reserved at construction.
 */
#include "tests/support/parameter_changes.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

namespace testhost {
namespace {

using namespace tessel::vst3;

// Gives null for an index out of range and also for a queue planted with addNullQueue().
IParamValueQueue* Data(ParameterChanges& c, int32 i) { return TESTHOST_CALL(c.iface(), getParameterData, i); }

TEST(SupportParameterChanges, QueuesFollowFirstInsertionAndPointsTheirOrder) {
    ParameterChanges changes;
    changes.add(7, 300, 0.75);
    changes.add(2, 100, 0.25);
    // Id 7 already has a queue, so this point joins it and the count stays at 2. Points keep the
    // order in which they were added: offset 300 remains before 10 and is not sorted behind it.
    changes.add(7, 10, 0.5);
    ASSERT_EQ(TESTHOST_CALL(changes.iface(), getParameterCount), 2);
    IParamValueQueue* first = Data(changes, 0);
    IParamValueQueue* second = Data(changes, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TESTHOST_CALL(first, getParameterId), 7u);
    EXPECT_EQ(TESTHOST_CALL(second, getParameterId), 2u);
    ASSERT_EQ(TESTHOST_CALL(first, getPointCount), 2);
    int32 offset = 0;
    ParamValue value = 0;
    ASSERT_EQ(TESTHOST_CALL(first, getPoint, 1, &offset, &value), kResultOk);
    EXPECT_EQ(offset, 10);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(TESTHOST_CALL(first, getPoint, 2, &offset, &value), kResultFalse);
    EXPECT_EQ(Data(changes, 2), nullptr);
    EXPECT_EQ(Data(changes, -1), nullptr);
}

TEST(SupportParameterChanges, NullQueueAndFailingPointAreWhereTheTestPutThem) {
    ParameterChanges changes;
    changes.add(1, 0, 0.1);
    // The null queue takes up an index of its own, so id 1 is at 0, the null at 1 and id 2 at 2.
    changes.addNullQueue();
    // add() returns the queue, which lets the calls chain. The failing index counts points within
    // that queue, so it hits the second one, at offset 6.
    changes.add(2, 5, 0.2).add(6, 0.3).failPointAt(1, kInternalError);
    ASSERT_EQ(TESTHOST_CALL(changes.iface(), getParameterCount), 3);
    EXPECT_EQ(Data(changes, 1), nullptr);
    IParamValueQueue* q = Data(changes, 2);
    ASSERT_NE(q, nullptr);
    int32 offset = -1;
    ParamValue value = -1;
    EXPECT_EQ(TESTHOST_CALL(q, getPoint, 0, &offset, &value), kResultOk);
    // Reset after the successful read, so that unchanged values prove the failing getPoint wrote
    // nothing.
    offset = -1;
    value = -1;
    EXPECT_EQ(TESTHOST_CALL(q, getPoint, 1, &offset, &value), kInternalError);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(value, -1);
}

TEST(SupportParameterChanges, RefillingAfterClearAllocatesNothing) {
    // Reserves eight queues of 64 points. Each block below adds 8 * 64 = 512 points and fills that
    // storage exactly.
    ParameterChanges changes(8, 64);
    changes.add(0, 0, 0.0);  // warm up
    changes.clear();
    AllocationCounter counter;
    for (int block = 0; block < 3; ++block) {
        counter.start();
        // Clearing happens inside the counted window, so it too must not allocate.
        changes.clear();
        for (ParamID id = 0; id < 8; ++id) {
            for (int32 i = 0; i < 64; ++i) changes.add(id, i, 0.5);
        }
        counter.stop();
        EXPECT_EQ(counter.allocations(), 0u) << "block " << block;
        EXPECT_EQ(changes.count(), 8);
        ASSERT_NE(changes.at(7), nullptr);
        EXPECT_EQ(changes.at(7)->points().size(), 64u);
    }
}

TEST(SupportParameterChanges, PluginOutputStaysWithinTheReservedStorage) {
    // Room for two queues of three points each.
    ParameterChanges changes(2, 3);
    ParamID ids[] = {10, 11, 12};
    int32 index = -1;
    IParamValueQueue* q = TESTHOST_CALL(changes.iface(), addParameterData, &ids[0], &index);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(index, 0);
    // Asking again for the same id gives the same queue.
    EXPECT_EQ(TESTHOST_CALL(changes.iface(), addParameterData, &ids[0], &index), q);
    ASSERT_NE(TESTHOST_CALL(changes.iface(), addParameterData, &ids[1], &index), nullptr);
    EXPECT_EQ(index, 1);
    AllocationCounter counter;
    counter.start();
    // Both queues are taken by ids 10 and 11, so a third id gets null instead of new storage.
    EXPECT_EQ(TESTHOST_CALL(changes.iface(), addParameterData, &ids[2], &index), nullptr);
    int32 pointIndex = -1;
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ(TESTHOST_CALL(q, addPoint, i, 0.1 * i, &pointIndex), kResultOk);
        EXPECT_EQ(pointIndex, i);
    }
    // Points 0 to 2 filled the queue, so the fourth is refused and the size stays 3.
    EXPECT_EQ(TESTHOST_CALL(q, addPoint, 3, 1.0, &pointIndex), kResultFalse);
    counter.stop();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(changes.find(10)->points().size(), 3u);
}

TEST(SupportParameterChanges, ClearedSlotAndTableReachThePlugin) {
    ParameterChanges changes;
    // Slots count from zero and begin with the three FUnknown entries. That makes slot 5 of a
    // queue getPoint, and slot 3 of the changes object getParameterCount.
    changes.add(1, 0, 0.5).clearSlot(5);
    changes.clearSlot(3);
    EXPECT_EQ(changes.iface()->vtbl->getParameterCount, nullptr);
    EXPECT_NE(changes.iface()->vtbl->getParameterData, nullptr);
    EXPECT_EQ(changes.find(1)->iface()->vtbl->getPoint, nullptr);
    // Removes the whole table pointer, not just one entry. From here on the test may only inspect
    // pointers, as a call through this queue would dereference null.
    changes.find(1)->clearTable();
    EXPECT_EQ(changes.find(1)->iface()->vtbl, nullptr);
    // Clearing and adding again brings back both tables, so planted faults do not leak into the
    // next use of the object.
    changes.clear();
    changes.add(1, 0, 0.5);
    EXPECT_NE(changes.iface()->vtbl->getParameterCount, nullptr);
    ASSERT_NE(changes.find(1)->iface()->vtbl, nullptr);
    EXPECT_NE(changes.find(1)->iface()->vtbl->getPoint, nullptr);
}

}  // namespace
}  // namespace testhost
