/*
 * Lets a test act as the host side of parameter automation: it fills queues of points and hands
 * the plug-in C-style tables whose entries find the owning object and forward to its members. A
 * change list owns a pool of queues; used counts those handed out since the last clear, and order
 * lists them by the position the plug-in sees. Both the test and the plug-in reach queues through
 * open, but only the test's calls may grow storage. Clearing the list just rewinds it, and a queue
 * loses its old points when it is handed out again.
 */
#include "tests/support/parameter_changes.h"

namespace testhost {

using namespace tessel::vst3;

namespace {

ParamValueQueue& queueOf(void* self) { return Face<IParamValueQueue, ParamValueQueue>::of(self); }
ParameterChanges& changesOf(void* self) { return Face<IParameterChanges, ParameterChanges>::of(self); }

}  // namespace

const IParamValueQueueVtbl ParamValueQueue::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& q = queueOf(self);
        return AnswerQuery(q.refs, iid, kIParamValueQueueIID, q.iface(), obj);
    },
    [](void* self) { return queueOf(self).refs.addRef(); },
    [](void* self) { return queueOf(self).refs.release(); },
    [](void* self) { return queueOf(self).id(); },
    [](void* self) { return int32(queueOf(self).points_.size()); },
    [](void* self, int32 index, int32* offset, ParamValue* value) {
        return queueOf(self).getPoint(index, offset, value);
    },
    [](void* self, int32 offset, ParamValue value, int32* index) {
        return queueOf(self).addPoint(offset, value, index);
    },
};

const IParameterChangesVtbl ParameterChanges::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& c = changesOf(self);
        return AnswerQuery(c.refs, iid, kIParameterChangesIID, c.iface(), obj);
    },
    [](void* self) { return changesOf(self).refs.addRef(); },
    [](void* self) { return changesOf(self).refs.release(); },
    [](void* self) { return changesOf(self).count(); },
    [](void* self, int32 index) -> IParamValueQueue* {
        ParamValueQueue* q = changesOf(self).at(index);
        return q != nullptr ? q->iface() : nullptr;
    },
    [](void* self, const ParamID* id, int32* index) { return changesOf(self).addParameterData(id, index); },
};

// The table is copied into the object so that clearSlot damages this queue alone and kTable stays
// whole for the others. The face points back into the object, which is why copying is deleted.
ParamValueQueue::ParamValueQueue(size_t capacity) : table(kTable), capacity_(capacity) {
    face.iface.vtbl = &table;
    face.owner = this;
    points_.reserve(capacity);
}

tresult ParamValueQueue::getPoint(int32_t index, int32_t* offset, double* value) const {
    // The planned failure is checked before the arguments, so it wins even when the outputs are
    // null or the index is past the end.
    if (index == failIndex) return failResult;
    if (offset == nullptr || value == nullptr) return kInvalidArgument;
    if (index < 0 || size_t(index) >= points_.size()) return kResultFalse;
    *offset = points_[size_t(index)].offset;
    *value = points_[size_t(index)].value;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32_t offset, double value, int32_t* index) {
    // Plug-in output stays within the reserved storage: no host allocation.
    if (points_.size() >= capacity_) return kResultFalse;
    points_.push_back({offset, value});
    // Points keep call order and are not sorted by offset, so the new point is the last one: the
    // third call after a reset reports index 2. A null index is accepted.
    if (index != nullptr) *index = int32_t(points_.size() - 1);
    return kResultOk;
}

ParamValueQueue& ParamValueQueue::add(int32_t offset, double value) {
    points_.push_back({offset, value});
    return *this;
}

ParamValueQueue& ParamValueQueue::failPointAt(int32_t index, tresult result) {
    failIndex = index;
    failResult = result;
    return *this;
}

ParamValueQueue& ParamValueQueue::clearSlot(size_t slot) {
    ClearSlot(table, slot);
    return *this;
}

ParamValueQueue& ParamValueQueue::clearTable() {
    face.iface.vtbl = nullptr;
    return *this;
}

// Undoes failPointAt, clearSlot and clearTable as well as the points. The reference count is left
// alone, so references held across blocks still count.
void ParamValueQueue::reset(ParamID id) {
    paramID = id;
    points_.clear();
    failIndex = -1;
    failResult = kResultFalse;
    table = kTable;
    face.iface.vtbl = &table;
}

ParameterChanges::ParameterChanges(size_t maxQueues, size_t maxPointsPerQueue)
    : table(kTable), pointsPerQueue(maxPointsPerQueue) {
    face.iface.vtbl = &table;
    face.owner = this;
    pool.reserve(maxQueues);
    for (size_t i = 0; i < maxQueues; ++i) pool.push_back(std::make_unique<ParamValueQueue>(maxPointsPerQueue));
    // Null entries take room too.
    order.reserve(2 * maxQueues);
}

// An id that already has a queue gets it back, so each id opens at most one. With a pool of 2, ids
// 7 and 9 take pool[0] and pool[1]; a third id then gets null, or a newly made queue if mayGrow is
// set. The pool holds pointers, so growing it does not move queues already given out.
ParamValueQueue* ParameterChanges::open(ParamID id, bool mayGrow) {
    if (ParamValueQueue* q = find(id)) return q;
    if (used == pool.size()) {
        if (!mayGrow) return nullptr;
        pool.push_back(std::make_unique<ParamValueQueue>(pointsPerQueue));
    }
    ParamValueQueue* q = pool[used++].get();
    q->reset(id);
    order.push_back(q);
    return q;
}

ParamValueQueue& ParameterChanges::add(ParamID id, int32_t offset, double value) {
    return queueFor(id).add(offset, value);
}

// With mayGrow set, open does not return null, so the result can be dereferenced.
ParamValueQueue& ParameterChanges::queueFor(ParamID id) { return *open(id, true); }

// Takes a position in order but no queue from the pool, so code that walks order must expect null.
void ParameterChanges::addNullQueue() { order.push_back(nullptr); }

ParamValueQueue* ParameterChanges::at(int32_t index) const {
    if (index < 0 || size_t(index) >= order.size()) return nullptr;
    return order[size_t(index)];
}

ParamValueQueue* ParameterChanges::find(ParamID id) const {
    for (ParamValueQueue* q : order) {
        if (q != nullptr && q->id() == id) return q;
    }
    return nullptr;
}

ParameterChanges& ParameterChanges::clearSlot(size_t slot) {
    ClearSlot(table, slot);
    return *this;
}

ParameterChanges& ParameterChanges::clearTable() {
    face.iface.vtbl = nullptr;
    return *this;
}

// Queues given out earlier still exist but are no longer listed, and the next open may aim them at
// another id.
void ParameterChanges::clear() {
    order.clear();
    used = 0;
    table = kTable;
    face.iface.vtbl = &table;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID* id, int32_t* index) {
    if (id == nullptr) return nullptr;
    // The plug-in's own output must not make the host allocate.
    ParamValueQueue* q = open(*id, false);
    if (q == nullptr) return nullptr;
    if (index != nullptr) {
        // The position comes from order, not from the pool, because null entries shift it: after
        // one addNullQueue the first queue is at index 1.
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == q) *index = int32_t(i);
        }
    }
    return q->iface();
}

}  // namespace testhost
