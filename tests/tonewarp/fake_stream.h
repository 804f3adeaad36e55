#pragma once

// An in-process engine stream for processor tests: it records what the
// processor asks and answers like an engine whose output lags by a fixed
// number of frames. It negates what it processes, so its output is never
// mistaken for the input.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "plugins/tonewarp/engine_stream.h"

namespace tonewarp::testing {

struct StreamLog {
    struct OpenCall {
        uint32_t rate;
        int32_t block;
    };
    std::vector<OpenCall> opens;
    int closes = 0;
    std::vector<float> pitches;
    int processes = 0;
    bool refusePitch = false;
    bool refuseProcess = false;
    bool failOpen = false;
    // Frames the stream holds back before its first output.
    uint32_t lag = 0;
    // The first stream opened refuses every call after this many blocks,
    // as a failed engine stream does.
    int firstFailsAfter = -1;
};

class FakeStream final : public StereoStream {
public:
    FakeStream(StreamLog& log, int failsAfter) : log(log), failsAfter(failsAfter) {}
    void Close() override { ++log.closes; }
    bool SetPitch(float ratio) override {
        log.pitches.push_back(ratio);
        return !log.refusePitch && !failed();
    }
    ProcessResult ProcessPrefix(std::span<float> block) override {
        ++log.processes;
        if (log.refuseProcess || failed()) return {0, false};
        ++blocks;
        for (float v : block) queue.push_back(-v);
        fed += block.size() / 2;
        // Only what lies beyond the lag is ready, at most one block.
        const size_t owed = fed > log.lag ? fed - log.lag : 0;
        const auto ready = uint32_t(std::min<size_t>({block.size() / 2, owed - returned}));
        for (uint32_t i = 0; i < 2 * ready; ++i) {
            block[i] = queue.front();
            queue.pop_front();
        }
        returned += ready;
        return {ready, true};
    }

private:
    bool failed() const { return failsAfter >= 0 && blocks >= failsAfter; }

    StreamLog& log;
    int failsAfter;
    int blocks = 0;
    std::deque<float> queue;
    size_t fed = 0;
    size_t returned = 0;
};

inline StreamOpener FakeOpener(StreamLog& log) {
    return [&log](uint32_t rate, int32_t block) -> tessel::Result<std::unique_ptr<StereoStream>> {
        log.opens.push_back({rate, block});
        if (log.failOpen) return tessel::Error("Pitch engine 1.4.1: cannot load /fake");
        const int failsAfter = log.opens.size() == 1 ? log.firstFailsAfter : -1;
        return std::unique_ptr<StereoStream>(std::make_unique<FakeStream>(log, failsAfter));
    };
}

}  // namespace tonewarp::testing
