#pragma once

#include <cstddef>
#include <shared_mutex>
#include <vector>

#include "tessel/midi/event.h"

namespace tessel::midi {

// Events of one block, kept in ascending Offset order. Storage is kept
// across Clear so the audio path reuses it; Add allocates only when the
// queue outgrows it.
class EventQueue {
public:
    static constexpr size_t kInitialCapacity = 128;

    EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // After every queued event with an Offset at or below its own, so equal
    // offsets keep their order of arrival.
    void Add(Event event);
    // Appends the queued events in order to dst and returns it.
    std::vector<Event>& AppendAllEvents(std::vector<Event>& dst) const;
    // Drops every event (and any SysEx payload it held); keeps the storage.
    void Clear();
    // Enlarges the storage to at least n events; never shrinks.
    void Reserve(size_t n);

    size_t Len() const;
    size_t Capacity() const;

private:
    std::vector<Event> events;
    mutable std::shared_mutex mu;
};

struct EventBuffer {
    EventQueue inputQueue;
    EventQueue outputQueue;

    void ReserveOutputEvents(size_t n) { outputQueue.Reserve(n); }
    void ClearAll() {
        inputQueue.Clear();
        outputQueue.Clear();
    }
};

}  // namespace tessel::midi
