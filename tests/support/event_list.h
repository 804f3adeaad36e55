#pragma once

#include <span>
#include <vector>

#include "tests/support/com.h"

namespace testhost {

// The host's IEventList. As input it is filled from the test (noteOn,
// noteOff, add); as output it keeps what the plug-in adds. Storage is
// reserved up front and kept by clear().
class EventList {
public:
    explicit EventList(size_t capacity = 512);
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    vst3::IEventList* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    // From the test; may grow past the capacity.
    vst3::Event& add(const vst3::Event& e);
    vst3::Event& noteOn(int16_t channel, int16_t pitch, float velocity, int32_t offset, int32_t noteId = -1);
    vst3::Event& noteOff(int16_t channel, int16_t pitch, float velocity, int32_t offset, int32_t noteId = -1);

    std::span<const vst3::Event> events() const { return events_; }
    size_t size() const { return events_.size(); }
    size_t capacity() const { return capacity_; }
    // addEvent calls, stored or not.
    int32_t addEventCalls() const { return addCalls; }

    // getEvent(index) answers `result` and leaves the record alone.
    EventList& failEventAt(int32_t index, vst3::tresult result = vst3::kResultFalse);
    // addEvent answers `result`; anything but kResultOk stores nothing.
    EventList& setAddEventResult(vst3::tresult result);
    EventList& clearSlot(size_t slot);
    EventList& clearTable();

    // No events, no failures, full table; capacity kept.
    void clear();

private:
    static const vst3::IEventListVtbl kTable;
    vst3::tresult getEvent(int32_t index, vst3::Event* e) const;
    vst3::tresult addEvent(const vst3::Event* e);

    Face<vst3::IEventList, EventList> face;
    vst3::IEventListVtbl table;
    RefCount refs;
    size_t capacity_;
    std::vector<vst3::Event> events_;
    int32_t failIndex = -1;
    vst3::tresult failResult = vst3::kResultFalse;
    vst3::tresult addResult = vst3::kResultOk;
    int32_t addCalls = 0;
};

}  // namespace testhost
