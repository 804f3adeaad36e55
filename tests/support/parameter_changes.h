#pragma once

#include <memory>
#include <span>
#include <vector>

#include "tests/support/com.h"

namespace testhost {

// The host's IParamValueQueue: the points of one parameter in one block.
// Storage is reserved up front; reset keeps it, so reusing a queue per
// block allocates nothing.
class ParamValueQueue {
public:
    struct Point {
        int32_t offset = 0;
        double value = 0;
    };

    explicit ParamValueQueue(size_t capacity = 512);
    ParamValueQueue(const ParamValueQueue&) = delete;
    ParamValueQueue& operator=(const ParamValueQueue&) = delete;

    vst3::IParamValueQueue* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    vst3::ParamID id() const { return paramID; }
    // Appends a point from the test; grows past the capacity if it must.
    ParamValueQueue& add(int32_t offset, double value);
    std::span<const Point> points() const { return points_; }
    size_t capacity() const { return capacity_; }

    // getPoint(index) answers `result` and leaves the outputs alone.
    ParamValueQueue& failPointAt(int32_t index, vst3::tresult result = vst3::kResultFalse);
    // A null slot in this queue's table (3 = getParameterId ... 6 = addPoint),
    // or no table at all.
    ParamValueQueue& clearSlot(size_t slot);
    ParamValueQueue& clearTable();

    // Empty, aimed at id, no failures, full table; capacity kept.
    void reset(vst3::ParamID id);

private:
    static const vst3::IParamValueQueueVtbl kTable;
    vst3::tresult getPoint(int32_t index, int32_t* offset, double* value) const;
    vst3::tresult addPoint(int32_t offset, double value, int32_t* index);

    Face<vst3::IParamValueQueue, ParamValueQueue> face;
    vst3::IParamValueQueueVtbl table;
    RefCount refs;
    vst3::ParamID paramID = 0;
    size_t capacity_;
    std::vector<Point> points_;
    int32_t failIndex = -1;
    vst3::tresult failResult = vst3::kResultFalse;
};

// The host's IParameterChanges, built from the test with add(id, offset,
// value); queues appear in the order their ids were first added. Every
// queue is made up front, so clear() and refilling allocate nothing.
class ParameterChanges {
public:
    explicit ParameterChanges(size_t maxQueues = 32, size_t maxPointsPerQueue = 512);
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;

    vst3::IParameterChanges* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    // Appends a point to id's queue, opening the queue if needed.
    ParamValueQueue& add(vst3::ParamID id, int32_t offset, double value);
    // id's queue, opened empty if needed.
    ParamValueQueue& queueFor(vst3::ParamID id);
    // getParameterData answers null at this position.
    void addNullQueue();

    // Entries, null ones included; what getParameterCount answers.
    int32_t count() const { return int32_t(order.size()); }
    // The queue at a position (null for a null entry or out of range).
    ParamValueQueue* at(int32_t index) const;
    // The first queue for id, or null.
    ParamValueQueue* find(vst3::ParamID id) const;

    ParameterChanges& clearSlot(size_t slot);
    ParameterChanges& clearTable();

    // No queues; every queue's storage and this list's are kept.
    void clear();

private:
    static const vst3::IParameterChangesVtbl kTable;
    ParamValueQueue* open(vst3::ParamID id, bool mayGrow);
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID* id, int32_t* index);

    Face<vst3::IParameterChanges, ParameterChanges> face;
    vst3::IParameterChangesVtbl table;
    RefCount refs;
    size_t pointsPerQueue;
    std::vector<std::unique_ptr<ParamValueQueue>> pool;
    size_t used = 0;
    std::vector<ParamValueQueue*> order;
};

}  // namespace testhost
