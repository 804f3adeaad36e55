/*
 * Checks that RenderAligned takes out a processor's latency, so that what reaches the sink matches
 * the input frame for frame and has the same length. The source produces samples equal to their
 * index, the processor delays them, and the sink keeps what it is given, so a slip of a single
 * frame shows up as a wrong number. Further tests cover the progress callback and a processor that
 * throws partway through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "tools/render/alignment.h"
#include "tools/render/failure.h"

namespace transpona::render {
namespace {

// A source of known frames: left = i, right = -i.
class CountingSource : public StereoSource {
public:
    explicit CountingSource(int64_t frames) : frames_(frames) {}
    // The position carries over between calls. With 1000 frames and reads of 300 it returns 300,
    // 300, 300, 100 and then 0, so a short count marks the end. The opposite sign on the right
    // makes swapped channels visible.
    size_t Read(float* l, float* r, size_t n) override {
        size_t i = 0;
        for (; i < n && next_ < frames_; ++i, ++next_) {
            l[i] = static_cast<float>(next_);
            r[i] = -static_cast<float>(next_);
        }
        return i;
    }

private:
    int64_t frames_;
    int64_t next_ = 0;
};

class CollectingSink : public StereoSink {
public:
    void Write(const float* l, const float* r, size_t n) override {
        left.insert(left.end(), l, l + n);
        right.insert(right.end(), r, r + n);
    }
    std::vector<float> left, right;
};

// Delays by `latency` frames, as a plug-in with that latency would, and
// records the block positions and sizes it was given.
class DelayProcessor : public BlockProcessor {
public:
    // The lines start with one zero per frame of latency, and that length is the delay.
    explicit DelayProcessor(size_t latency) : line_(latency, 0.0f), lineR_(latency, 0.0f) {}
    void Process(float* const in[2], float* const out[2], int32_t n, int64_t position) override {
        calls.push_back({position, n});
        for (int32_t i = 0; i < n; ++i) {
            // Pushing before taking the front keeps the line from being empty at latency 0, where
            // the sample comes straight back. At latency 2, inputs 5, 6, 7 give 0, 0, 5.
            line_.push_back(in[0][i]);
            lineR_.push_back(in[1][i]);
            out[0][i] = line_.front();
            out[1][i] = lineR_.front();
            line_.pop_front();
            lineR_.pop_front();
        }
    }
    std::vector<std::pair<int64_t, int32_t>> calls;

private:
    std::deque<float> line_, lineR_;
};

TEST(RenderAlignment, OutputMatchesInputForEveryLatencyAndBlock) {
    const int64_t lengths[] = {0, 1, 100, 1000, 4096};
    const int64_t latencies[] = {0, 1, 37, 512, 5000};
    const int32_t blocks[] = {1, 7, 512, 4096};
    for (int64_t frames : lengths) {
        for (int64_t latency : latencies) {
            for (int32_t block : blocks) {
                // Single-frame blocks need one call per frame, so long renders are skipped: 1000 +
                // 512 still runs, 1000 + 5000 does not.
                if (block == 1 && frames + latency > 2000) continue;
                SCOPED_TRACE(::testing::Message() << frames << " frames, latency " << latency << ", block " << block);
                CountingSource src(frames);
                CollectingSink sink;
                DelayProcessor proc(static_cast<size_t>(latency));
                const RenderCounts c = RenderAligned(src, sink, proc, block, latency);
                EXPECT_EQ(c.inputFrames, frames);
                // The input is followed by enough extra frames to push the delayed tail out. For
                // 1000 frames at latency 37, 1037 are processed, the first 37 outputs are dropped
                // and 1000 are written.
                EXPECT_EQ(c.processedFrames, frames + latency);
                EXPECT_EQ(c.writtenFrames, frames);
                // Has to stop the test on a mismatch, since the loop below indexes both channels
                // up to this length.
                ASSERT_EQ(sink.left.size(), static_cast<size_t>(frames));
                for (int64_t i = 0; i < frames; ++i) {
                    ASSERT_EQ(sink.left[static_cast<size_t>(i)], static_cast<float>(i)) << i;
                    ASSERT_EQ(sink.right[static_cast<size_t>(i)], -static_cast<float>(i)) << i;
                }
                // Blocks are contiguous, full except the last, and never larger than asked.
                int64_t pos = 0;
                for (size_t k = 0; k < proc.calls.size(); ++k) {
                    EXPECT_EQ(proc.calls[k].first, pos);
                    EXPECT_LE(proc.calls[k].second, block);
                    EXPECT_GT(proc.calls[k].second, 0);
                    if (k + 1 < proc.calls.size()) {
                        EXPECT_EQ(proc.calls[k].second, block);
                    }
                    pos += proc.calls[k].second;
                }
                // Together with the position checks, this shows that the blocks cover the whole
                // run without a gap or an overlap.
                EXPECT_EQ(pos, frames + latency);
            }
        }
    }
}

TEST(RenderAlignment, ProgressReportsProcessedFramesAfterEachBlock) {
    CountingSource src(1000);
    CollectingSink sink;
    DelayProcessor proc(10);
    std::vector<int64_t> seen;
    RenderAligned(src, sink, proc, 300, 10, [&](int64_t d) { seen.push_back(d); });
    // The counts include the latency: 1000 + 10 frames make three blocks of 300 and a last one of
    // 110.
    EXPECT_EQ(seen, (std::vector<int64_t>{300, 600, 900, 1010}));
}

TEST(RenderAlignment, ProcessorFailureStopsTheRender) {
    class Failing : public BlockProcessor {
    public:
        void Process(float* const*, float* const*, int32_t, int64_t position) override {
            if (position >= 200) throw Failure("boom");
        }
    } proc;
    CountingSource src(1000);
    CollectingSink sink;
    EXPECT_THROW(RenderAligned(src, sink, proc, 100, 0), Failure);
    // The blocks at 0 and 100 were written before the one at 200 threw, and those frames stay in
    // the sink.
    EXPECT_EQ(sink.left.size(), 200u);
}

}  // namespace
}  // namespace transpona::render
