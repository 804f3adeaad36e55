#pragma once

// The render loop: feeds a source through a block processor and drops the
// processor's latency, so the output lines up with the input sample for
// sample and has exactly its length.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace transpona::render {

// Planar stereo frames in; fewer than n only at the end.
class StereoSource {
public:
    virtual ~StereoSource() = default;
    virtual size_t Read(float* left, float* right, size_t n) = 0;
};

class StereoSink {
public:
    virtual ~StereoSink() = default;
    virtual void Write(const float* left, const float* right, size_t n) = 0;
};

// One block of n frames starting at frame `position` of the processor's
// input timeline; throws Failure when the block cannot be processed.
class BlockProcessor {
public:
    virtual ~BlockProcessor() = default;
    virtual void Process(float* const input[2], float* const output[2], int32_t n, int64_t position) = 0;
};

struct RenderCounts {
    int64_t inputFrames = 0;      // read from the source
    int64_t processedFrames = 0;  // input plus the latency's silence
    int64_t writtenFrames = 0;
};

// Reads the source to its end in blocks of `block` frames, then feeds
// `latency` frames of silence; the first `latency` output frames are
// dropped. `progress` (optional) gets the processed frame count after
// each block. All buffers are allocated before the first block.
RenderCounts RenderAligned(StereoSource& source, StereoSink& sink, BlockProcessor& processor, int32_t block,
                           int64_t latency, const std::function<void(int64_t)>& progress = {});

}  // namespace transpona::render
