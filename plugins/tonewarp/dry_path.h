#pragma once

#include <cstdint>
#include <vector>

#include "plugins/tonewarp/output_delay.h"

namespace tonewarp {

// The input delayed by the reported latency, for the shift of exactly 0:
// there the output is this path, bit for bit, and moving to or from 0
// crossfades between it and the engine's output. Whether a frame is to be
// dry travels with it, so the fade starts where the change lands in the
// output. Sized once; nothing allocates after Reset.
class DryPath {
public:
    // Delay by `latency` frames, blocks of up to maxBlock, crossfades of
    // `fadeFrames`.
    void Reset(int32_t latency, int32_t maxBlock, uint32_t fadeFrames);

    // The next input frames, interleaved stereo, and whether they are dry.
    void Push(const float* interleaved, uint32_t frames, bool dry);
    // Mixes the dry path into the engine's output, in place, for as many
    // frames as were last pushed.
    void Mix(float* left, float* right, uint32_t frames);

    // 1 while fully dry, 0 while fully processed.
    float Weight() const { return weight; }

private:
    // Whether any frame still to mix is marked dry.
    bool anyDry() const;

    OutputDelay audio;
    std::vector<uint8_t> marks;  // ring of one flag per frame, beside the audio
    uint32_t markRead = 0;
    uint32_t markHeld = 0;
    std::vector<float> left, right;
    float weight = 0;
    float step = 1;
    uint32_t fade = 0;
    bool started = false;
    // Frames pushed (from the silence it starts with on) and mixed since
    // Reset, and just past the last frame marked dry (UINT64_MAX: none).
    uint64_t pushed = 0;
    uint64_t mixed = 0;
    uint64_t lastDry = UINT64_MAX;
};

}  // namespace tonewarp
