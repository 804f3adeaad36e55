#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonewarp {

// A FIFO of interleaved stereo frames, sized once, that starts with a
// number of silent frames. Pushing and pulling never allocate.
class OutputDelay {
public:
    // Room for primed + maxBlock frames; holds `primed` zero frames.
    void Reset(int32_t primed, int32_t maxBlock);

    // Appends frames; more than the free room keeps only what fits (the
    // lag bound makes that impossible) and returns the frames dropped.
    uint32_t Push(const float* interleaved, uint32_t frames);
    // Appends silent frames, as Push does.
    uint32_t PushSilence(uint32_t frames);
    // Appends frames that will be skipped, not read: nothing is written.
    uint32_t PushUnread(uint32_t frames);
    // Writes `frames` frames to left/right; frames it does not hold are
    // zeros. Returns how many frames were missing.
    uint32_t Pull(float* left, float* right, uint32_t frames);
    // Drops `frames` frames as Pull would take them; returns how many it
    // did not hold.
    uint32_t Skip(uint32_t frames);

    uint32_t Held() const { return held; }
    uint32_t Capacity() const { return capacity; }

private:
    std::vector<float> ring;
    uint32_t capacity = 0;
    uint32_t readPos = 0;
    uint32_t held = 0;
};

// Two channels into interleaved frames.
void Interleave(const float* left, const float* right, float* to, size_t frames);

}  // namespace tonewarp
