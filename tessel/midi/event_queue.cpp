/*
 * Keeps one block's events sorted by Offset under a shared mutex: changes take it exclusively,
 * while reads share it and so can run side by side.
 */
#include "tessel/midi/event_queue.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessel::midi {

EventQueue::EventQueue() { events.reserve(kInitialCapacity); }

void EventQueue::Add(Event event) {
    std::unique_lock lock(mu);
    // With offsets 0, 10, 10, 20 queued, a new 10 lands just before the 20.
    auto at = std::upper_bound(events.begin(), events.end(), event.Offset,
                               [](int32_t offset, const Event& queued) { return offset < queued.Offset; });
    events.insert(at, std::move(event));
}

std::vector<Event>& EventQueue::AppendAllEvents(std::vector<Event>& dst) const {
    std::shared_lock lock(mu);
    // Copies, so the queue keeps its events until Clear.
    dst.insert(dst.end(), events.begin(), events.end());
    return dst;
}

void EventQueue::Clear() {
    std::unique_lock lock(mu);
    events.clear();
}

void EventQueue::Reserve(size_t n) {
    std::unique_lock lock(mu);
    if (events.capacity() < n) events.reserve(n);
}

size_t EventQueue::Len() const {
    std::shared_lock lock(mu);
    return events.size();
}

size_t EventQueue::Capacity() const {
    std::shared_lock lock(mu);
    return events.capacity();
}

}  // namespace tessel::midi
