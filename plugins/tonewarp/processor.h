#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/tonewarp/engine_stream.h"
#include "plugins/tonewarp/output_delay.h"
#include "tessel/bridge/processor.h"
#include "tessel/param/parameter.h"
#include "tessel/plugin/base_processor.h"

namespace tonewarp {

inline constexpr uint32_t kPitchParameterID = 0;

// The stereo pitch shifter. The engine answers each block with only the
// frames it has ready, so its output goes through a delay primed with
// silence for the engine's largest lag; the host gets a constant latency
// and never the dry input.
class processor final : public tessel::plugin::BaseProcessor,
                        public tessel::bridge::TerminatingProcessor,
                        public tessel::bridge::FactoryProgramProvider,
                        public tessel::bridge::ControllerParameterProcessor,
                        public tessel::bridge::AutomationParameterProcessor {
public:
    explicit processor(StreamOpener open);
    ~processor() override;

    tessel::Status Initialize(double sampleRate, int32_t maxBlockSize) override;
    tessel::Status Terminate() override;
    void ProcessAudio(tessel::process::Context& ctx) override;
    int32_t GetLatencySamples() override { return latency; }

    tessel::bridge::FactoryProgramList FactoryPrograms() override;
    void ApplyFactoryProgram(int32_t index) override;
    void ControllerParameterChanged(uint32_t id, double normalized) override;
    void AutomationParameterChanged(uint32_t id, double normalized) override;

    const std::shared_ptr<tessel::param::Parameter>& Pitch() const { return pitch; }
    uint64_t ViewRevision() const { return viewRevision.load(std::memory_order_acquire); }
    // Frames the engine owed but had not produced in time, since set-up.
    uint64_t Underruns() const { return underruns.load(std::memory_order_relaxed); }
    // Silence the delay starts with: the engine's lag bound.
    int32_t DelayFrames() const { return delayFrames; }
    float Ratio() const { return ratio; }
    bool HasStream() const { return stream != nullptr; }

private:
    void silence(tessel::process::Context& ctx, size_t from);

    std::shared_ptr<tessel::param::Parameter> pitch;
    StreamOpener open;
    std::unique_ptr<StereoStream> stream;
    std::vector<float> samples;
    float ratio = 0;
    std::atomic<uint64_t> viewRevision{0};

    OutputDelay delay;
    int32_t delayFrames = 0;
    int32_t latency = 0;
    std::atomic<uint64_t> underruns{0};
};

// The reported latency for a delay of `delayFrames` at this rate: the delay
// less the part of it by which the engine's output already runs late.
int32_t reportedLatency(uint32_t sampleRate, int32_t delayFrames);

}  // namespace tonewarp
