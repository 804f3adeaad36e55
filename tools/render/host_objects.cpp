/*
 * Implements the host's VST3 interfaces as tables of function pointers. Each object holds a face_
 * whose first field points at its table; the plug-in gets the address of face_ as the interface
 * pointer and passes it back as the first argument of each call. The queue and change-list faces
 * also hold self, through which the static calls reach the C++ object. Lifetime is the owner's
 * business, so reference counting has no effect.
 */
#include "tools/render/host_objects.h"

#include "tessel/vst3/iids.h"
#include "tessel/vst3/text.h"

namespace transpona::render {

using namespace tessel::vst3;

namespace {

// Fills both the addRef and release slots; a plug-in's release can therefore never destroy an
// object that its owner still holds.
uint32 NoRef(void*) { return 1; }

// Shared queryInterface: an object answers to FUnknown and to its one own interface with the same
// pointer, which works because the FUnknown slots come first in every table. For another interface
// *obj becomes null.
tresult Answer(void* self, const char8* iid, void** obj, const UID& own) {
    if (obj == nullptr) return kInvalidArgument;
    if (SameUID(iid, kFUnknownIID) || SameUID(iid, own)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

}  // namespace

// IHostApplication.

namespace {

tresult hostQuery(void* self, const char8* iid, void** obj) {
    return Answer(self, iid, obj, kIHostApplicationIID);
}
tresult hostGetName(void*, char16* name) {
    if (name == nullptr) return kInvalidArgument;
    CopyToString128("transpona-render", name);
    return kResultOk;
}
// Creates nothing for the plug-in; *obj is nulled so that a caller who ignores the result finds no
// stale pointer.
tresult hostCreateInstance(void*, char8*, char8*, void** obj) {
    if (obj != nullptr) *obj = nullptr;
    return kResultFalse;
}

const IHostApplicationVtbl kHostVtbl = {hostQuery, NoRef, NoRef, hostGetName, hostCreateInstance};

}  // namespace

HostApplication::HostApplication() : face_{&kHostVtbl} {}

// IComponentHandler.

namespace {

struct HandlerCalls {
    static tresult query(void* p, const char8* iid, void** obj) { return Answer(p, iid, obj, kIComponentHandlerIID); }
    static tresult edit(void*, ParamID) { return kResultOk; }
    static tresult perform(void*, ParamID, ParamValue) { return kResultOk; }
    static tresult restart(void*, int32) { return kResultOk; }
};

// edit fills two slots, the begin and the end of an edit, as both take just a parameter id.
const IComponentHandlerVtbl kHandlerVtbl = {HandlerCalls::query, NoRef,          NoRef,
                                            HandlerCalls::edit,  HandlerCalls::perform, HandlerCalls::edit,
                                            HandlerCalls::restart};
}  // namespace

ComponentHandler::ComponentHandler() : face_{&kHandlerVtbl} {}

// IParamValueQueue.

struct QueueCalls {
    static ValueQueue* self(void* p) { return static_cast<ValueQueue::Face*>(p)->self; }
    static tresult query(void* p, const char8* iid, void** obj) { return Answer(p, iid, obj, kIParamValueQueueIID); }
    static ParamID id(void* p) { return self(p)->id_; }
    static int32 count(void* p) { return static_cast<int32>(self(p)->count_); }
    static tresult get(void* p, int32 index, int32* offset, ParamValue* value) {
        ValueQueue* q = self(p);
        if (offset == nullptr || value == nullptr || index < 0 || static_cast<size_t>(index) >= q->count_) {
            return kResultFalse;
        }
        *offset = q->points_[static_cast<size_t>(index)].offset;
        *value = q->points_[static_cast<size_t>(index)].value;
        return kResultOk;
    }
    static tresult add(void* p, int32 offset, ParamValue value, int32* index) {
        ValueQueue* q = self(p);
        if (!q->Add(offset, value)) return kResultFalse;
        // Add appends, so the new point is the last one: the third point reports index 2.
        if (index != nullptr) *index = static_cast<int32>(q->count_ - 1);
        return kResultOk;
    }
};

namespace {
const IParamValueQueueVtbl kQueueVtbl = {QueueCalls::query, NoRef, NoRef, QueueCalls::id,
                                         QueueCalls::count, QueueCalls::get, QueueCalls::add};
}  // namespace

ValueQueue::ValueQueue() : face_{&kQueueVtbl, this} {}

// Storage grows but never shrinks, and Add's limit is the size of points_: a Reset from 64 down to
// 8 still leaves room for 64. Within that size nothing is allocated.
void ValueQueue::Reset(ParamID id, size_t capacity) {
    id_ = id;
    count_ = 0;
    if (points_.size() < capacity) points_.resize(capacity);
}

// Points stay in the order they are added; nothing sorts them by offset.
bool ValueQueue::Add(int32 offset, ParamValue value) {
    if (count_ >= points_.size()) return false;
    points_[count_++] = Point{offset, value};
    return true;
}

// IParameterChanges.

struct ChangesCalls {
    static ParameterChanges* self(void* p) { return static_cast<ParameterChanges::Face*>(p)->self; }
    static tresult query(void* p, const char8* iid, void** obj) {
        return Answer(p, iid, obj, kIParameterChangesIID);
    }
    static int32 count(void* p) { return static_cast<int32>(self(p)->used_); }
    static IParamValueQueue* data(void* p, int32 index) {
        ParameterChanges* c = self(p);
        if (index < 0 || static_cast<size_t>(index) >= c->used_) return nullptr;
        return c->queues_[static_cast<size_t>(index)].queue();
    }
    static IParamValueQueue* add(void* p, const ParamID* id, int32* index) {
        if (id == nullptr) return nullptr;
        ParameterChanges* c = self(p);
        ValueQueue* q = c->QueueFor(*id);
        if (q == nullptr) return nullptr;
        if (index != nullptr) *index = static_cast<int32>(q - c->queues_.data());
        return q->queue();
    }
};

namespace {
const IParameterChangesVtbl kChangesVtbl = {ChangesCalls::query, NoRef, NoRef, ChangesCalls::count,
                                            ChangesCalls::data, ChangesCalls::add};
}  // namespace

// The queues are built in place and never moved, which matters because each face_ holds the
// address of its own queue.
ParameterChanges::ParameterChanges(size_t queues, size_t points)
    : face_{&kChangesVtbl, this}, queues_(queues), points_(points) {
    for (auto& q : queues_) q.Reset(0, points);
}

// Asking twice for one id returns the same queue with its points kept. A new id takes the next
// slot, and Reset must empty it there, since Clear only sets used_ to 0 and leaves old points
// behind.
ValueQueue* ParameterChanges::QueueFor(ParamID id) {
    for (size_t i = 0; i < used_; ++i) {
        if (queues_[i].id() == id) return &queues_[i];
    }
    if (used_ >= queues_.size()) return nullptr;
    ValueQueue& q = queues_[used_++];
    q.Reset(id, points_);
    return &q;
}

// IEventList.

namespace {

tresult eventsQuery(void* p, const char8* iid, void** obj) { return Answer(p, iid, obj, kIEventListIID); }
int32 eventsCount(void*) { return 0; }
tresult eventsGet(void*, int32, Event*) { return kResultFalse; }
// Reports success although the event is dropped, so a plug-in that sends events sees no error.
tresult eventsAdd(void*, Event*) { return kResultOk; }

const IEventListVtbl kEventsVtbl = {eventsQuery, NoRef, NoRef, eventsCount, eventsGet, eventsAdd};

}  // namespace

EmptyEventList::EmptyEventList() : face_{&kEventsVtbl} {}

}  // namespace transpona::render
