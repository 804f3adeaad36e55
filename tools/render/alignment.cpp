/*
 * Pulls blocks from the source, runs them through the processor and passes on what remains after
 * the latency is dropped. Appending as many silent frames as are dropped makes the written count
 * equal the input count.
 */
#include "tools/render/alignment.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace transpona::render {

RenderCounts RenderAligned(StereoSource& source, StereoSink& sink, BlockProcessor& processor, int32_t block,
                           int64_t latency, const std::function<void(int64_t)>& progress) {
    if (block < 1) throw std::invalid_argument("block must be positive");
    if (latency < 0) throw std::invalid_argument("latency must not be negative");
    const size_t b = static_cast<size_t>(block);
    // One allocation split into four planes of b frames: input left and right, then output left
    // and right.
    std::vector<float> storage(4 * b, 0.0f);
    float* const input[2] = {storage.data(), storage.data() + b};
    float* const output[2] = {storage.data() + 2 * b, storage.data() + 3 * b};

    RenderCounts counts;
    bool sourceDone = false;
    int64_t silenceLeft = latency;
    int64_t dropLeft = latency;
    for (;;) {
        size_t n = 0;
        if (!sourceDone) {
            n = source.Read(input[0], input[1], b);
            counts.inputFrames += static_cast<int64_t>(n);
            if (n < b) sourceDone = true;
        }
        // Silence starts in the block the source left short. With block 4, latency 3 and 5 input
        // frames, the first block writes 1 frame; the second holds 1 frame plus 3 silent ones and
        // writes 4, making 5.
        if (sourceDone && n < b && silenceLeft > 0) {
            const size_t z = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(b - n), silenceLeft));
            std::fill_n(input[0] + n, z, 0.0f);
            std::fill_n(input[1] + n, z, 0.0f);
            silenceLeft -= static_cast<int64_t>(z);
            n += z;
        }
        // Reached with 0 only once both source and silence are used up.
        if (n == 0) break;
        processor.Process(input, output, static_cast<int32_t>(n), counts.processedFrames);
        counts.processedFrames += static_cast<int64_t>(n);
        // A latency longer than a block swallows whole blocks, which then write nothing.
        const size_t skip = static_cast<size_t>(std::min<int64_t>(dropLeft, static_cast<int64_t>(n)));
        dropLeft -= static_cast<int64_t>(skip);
        if (skip < n) {
            sink.Write(output[0] + skip, output[1] + skip, n - skip);
            counts.writtenFrames += static_cast<int64_t>(n - skip);
        }
        if (progress) progress(counts.processedFrames);
    }
    return counts;
}

}  // namespace transpona::render
