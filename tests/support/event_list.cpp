/*
 * Implements an event list that a test fills for the plug-in to read, or that the plug-in writes
 * and the test inspects. Table entries find the list from self and forward to getEvent() and
 * addEvent(), while the test uses add(), noteOn() and noteOff() directly. Failures can be staged
 * by index, by result or by emptying table slots, and clear() removes them again. There is no
 * lock, so the test and the plug-in must not use a list at the same time.
 */
#include "tests/support/event_list.h"

#include "tessel/vst3/constants.h"

namespace testhost {

using namespace tessel::vst3;

namespace {

EventList& listOf(void* self) { return Face<IEventList, EventList>::of(self); }

}  // namespace

// The master table. Each list works on its own copy, so emptying a slot in one list leaves the
// others and this table intact.
const IEventListVtbl EventList::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& l = listOf(self);
        return AnswerQuery(l.refs, iid, kIEventListIID, l.iface(), obj);
    },
    [](void* self) { return listOf(self).refs.addRef(); },
    [](void* self) { return listOf(self).refs.release(); },
    [](void* self) { return int32(listOf(self).events_.size()); },
    [](void* self, int32 index, Event* e) { return listOf(self).getEvent(index, e); },
    [](void* self, Event* e) { return listOf(self).addEvent(e); },
};

EventList::EventList(size_t capacity) : table(kTable), capacity_(capacity) {
    face.iface.vtbl = &table;
    face.owner = this;
    // Reserving here lets addEvent() store up to capacity_ events without an allocation.
    events_.reserve(capacity);
}

// The reference points into the vector and is good until a later add() makes it grow; with the
// default capacity that is possible from event 513 on.
Event& EventList::add(const Event& e) {
    events_.push_back(e);
    return events_.back();
}

Event& EventList::noteOn(int16_t channel, int16_t pitch, float velocity, int32_t offset, int32_t noteId) {
    Event e{};
    e.sampleOffset = offset;
    e.type = kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = noteId;
    return add(e);
}

Event& EventList::noteOff(int16_t channel, int16_t pitch, float velocity, int32_t offset, int32_t noteId) {
    Event e{};
    e.sampleOffset = offset;
    e.type = kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = noteId;
    return add(e);
}

EventList& EventList::failEventAt(int32_t index, tresult result) {
    failIndex = index;
    failResult = result;
    return *this;
}

EventList& EventList::setAddEventResult(tresult result) {
    addResult = result;
    return *this;
}

EventList& EventList::clearSlot(size_t slot) {
    ClearSlot(table, slot);
    return *this;
}

// Goes further than clearSlot(): the interface has no table at all until clear() puts it back.
EventList& EventList::clearTable() {
    face.iface.vtbl = nullptr;
    return *this;
}

void EventList::clear() {
    events_.clear();
    failIndex = -1;
    failResult = kResultFalse;
    addResult = kResultOk;
    addCalls = 0;
    // Copies the master over the private table to refill emptied slots, then points the face at it
    // again in case clearTable() was used.
    table = kTable;
    face.iface.vtbl = &table;
}

tresult EventList::getEvent(int32_t index, Event* e) const {
    // Tested before the range and the null check, so a staged failure also works for an index past
    // the end. With the default failIndex of -1, a request for -1 gets kResultFalse, the same
    // answer as an index out of range.
    if (index == failIndex) return failResult;
    if (e == nullptr) return kInvalidArgument;
    if (index < 0 || size_t(index) >= events_.size()) return kResultFalse;
    *e = events_[size_t(index)];
    return kResultOk;
}

tresult EventList::addEvent(const Event* e) {
    // Counted before the checks, so refused events show up in addEventCalls() as well.
    ++addCalls;
    if (e == nullptr) return kInvalidArgument;
    if (addResult != kResultOk) return addResult;
    // Within the reserved storage only: the audio call must not make the
    // host allocate.
    if (events_.size() >= capacity_) return kResultFalse;
    events_.push_back(*e);
    return kResultOk;
}

}  // namespace testhost
