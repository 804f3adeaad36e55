#include "plugins/tonewarp/dry_path.h"

#include <algorithm>

namespace tonewarp {

void DryPath::Reset(int32_t latency, int32_t maxBlock, uint32_t fadeFrames) {
    audio.Reset(latency, maxBlock);
    marks.assign(audio.Capacity(), 0);
    markRead = 0;
    markHeld = audio.Held();
    left.assign(size_t(std::max(maxBlock, 0)), 0.0f);
    right.assign(left.size(), 0.0f);
    weight = 0;
    step = 1.0f / float(std::max(fadeFrames, 1u));
    fade = fadeFrames;
    started = false;
    pushed = audio.Held();
    mixed = 0;
    lastDry = UINT64_MAX;
}

void DryPath::Push(const float* interleaved, uint32_t frames, bool dry) {
    if (!started) {
        // The silence it starts with belongs to the first frames' path: no
        // fade at the start.
        std::fill_n(marks.begin(), markHeld, dry ? 1 : 0);
        weight = dry ? 1.0f : 0.0f;
        started = true;
    }
    // Only frames marked dry, and those a fade out of dry reaches, are ever
    // mixed; the others are not worth copying.
    if (dry) lastDry = pushed + frames;
    if (lastDry != UINT64_MAX && pushed < lastDry + fade) {
        audio.Push(interleaved, frames);
    } else {
        audio.PushUnread(frames);
    }
    pushed += frames;
    const auto capacity = uint32_t(marks.size());
    const uint32_t at = (markRead + markHeld) % capacity;
    const uint32_t first = std::min(frames, capacity - at);
    std::fill_n(marks.begin() + at, first, dry ? 1 : 0);
    std::fill_n(marks.begin(), frames - first, dry ? 1 : 0);
    markHeld += frames;
}

bool DryPath::anyDry() const {
    // Every frame from the mixing position on was pushed after the last
    // one marked dry.
    return lastDry != UINT64_MAX && lastDry > mixed;
}

void DryPath::Mix(float* outLeft, float* outRight, uint32_t frames) {
    const auto capacity = uint32_t(marks.size());
    if (weight == 0.0f && !anyDry()) {
        // Fully processed: nothing to mix, the path only moves on.
        audio.Skip(frames);
        markRead = (markRead + frames) % capacity;
        markHeld -= frames;
        mixed += frames;
        return;
    }
    audio.Pull(left.data(), right.data(), frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const bool dry = marks[markRead] != 0;
        if (++markRead == capacity) markRead = 0;
        weight = dry ? std::min(1.0f, weight + step) : std::max(0.0f, weight - step);
        // The ends are exact: fully dry is the delayed input itself.
        if (weight == 1.0f) {
            outLeft[i] = left[i];
            outRight[i] = right[i];
        } else if (weight != 0.0f) {
            outLeft[i] = left[i] * weight + outLeft[i] * (1.0f - weight);
            outRight[i] = right[i] * weight + outRight[i] * (1.0f - weight);
        }
    }
    markHeld -= frames;
    mixed += frames;
}

}  // namespace tonewarp
