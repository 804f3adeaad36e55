#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/tonewarp/dry_path.h"
#include "plugins/tonewarp/engine_stream.h"
#include "plugins/tonewarp/output_delay.h"
#include "tessel/bridge/editor.h"
#include "tessel/bridge/processor.h"
#include "tessel/param/parameter.h"
#include "tessel/plugin/base_processor.h"

namespace tonewarp {

inline constexpr uint32_t kPitchParameterID = 0;

// The stereo pitch shifter. The engine answers each block with only the
// frames it has ready, so its output goes through a delay primed with
// silence for the engine's largest lag; the host gets a constant latency,
// the content lands at that latency at every shift, and at a shift of
// exactly 0 the output is the input itself, delayed by it.
class processor final : public tessel::plugin::BaseProcessor,
                        public tessel::bridge::TerminatingProcessor,
                        public tessel::bridge::FactoryProgramProvider,
                        public tessel::bridge::ControllerParameterProcessor,
                        public tessel::bridge::AutomationParameterProcessor,
                        public tessel::bridge::EditorProvider {
public:
    explicit processor(StreamOpener open);
    ~processor() override;

    // [main] Opens the stream (and a spare) for this rate and block size;
    // the same set-up keeps a working stream.
    tessel::Status Initialize(double sampleRate, int32_t maxBlockSize) override;
    // [main] Closes every stream.
    tessel::Status Terminate() override;
    // [audio] One piece of a block; never allocates, never fails.
    void ProcessAudio(tessel::process::Context& ctx) override;
    // [any] Constant for a set-up's rate.
    int32_t GetLatencySamples() override { return latency; }

    tessel::bridge::FactoryProgramList FactoryPrograms() override;
    void ApplyFactoryProgram(int32_t index) override;
    void ControllerParameterChanged(uint32_t id, double normalized) override;
    void AutomationParameterChanged(uint32_t id, double normalized) override;
    // [main] The pitch editor for one view.
    std::unique_ptr<tessel::bridge::EditorView> CreateEditor(const tessel::bridge::EditorContext& context) override;

    const std::shared_ptr<tessel::param::Parameter>& Pitch() const { return pitch; }
    uint64_t ViewRevision() const { return viewRevision.load(std::memory_order_acquire); }
    // Frames the engine owed but had not produced in time, since set-up.
    uint64_t Underruns() const { return underruns.load(std::memory_order_relaxed); }
    // Frames the delay had no room for, since set-up.
    uint64_t Overflows() const { return overflows.load(std::memory_order_relaxed); }
    // Streams that failed and were replaced by the spare, since set-up.
    uint64_t Recoveries() const { return recoveries.load(std::memory_order_relaxed); }
    // Silence the delay starts with: the engine's lag bound.
    int32_t DelayFrames() const { return delayFrames; }
    float Ratio() const { return ratio; }
    bool HasStream() const { return stream != nullptr; }
    bool HasSpare() const { return spare != nullptr; }

private:
    // [main] Activation starts the stream and the delays afresh.
    tessel::Status activate(bool active);
    // [main] A stream in the engine's exact mode, which carries frames
    // across every ratio change: crossing unison once, before any frame,
    // puts it there.
    tessel::Result<std::unique_ptr<StereoStream>> openExact(uint32_t rate, int32_t maxBlock);
    // [main] Closes a failed stream and makes a spare where there is none:
    // at set-up and at every activation or deactivation.
    void tidyStreams();
    // [main] Both delays primed, the ratio to be sent again.
    void restartDelays();
    // [audio] Swaps in the spare after the stream refused a call; the audio
    // the failed stream held is lost and plays as silence in its place.
    bool recover();
    void silence(tessel::process::Context& ctx, size_t from);

    std::shared_ptr<tessel::param::Parameter> pitch;
    StreamOpener open;
    std::unique_ptr<StereoStream> stream;
    std::unique_ptr<StereoStream> spare;
    std::unique_ptr<StereoStream> failed;  // closed outside process
    bool streamFresh = false;              // nothing processed since it was opened
    bool streamDead = false;               // failed with no spare to take over
    uint32_t openedRate = 0;
    std::vector<float> samples;
    float ratio = 0;
    float plain = 0;        // the parameter's last plain value,
    float plainRatio = 1;   // and its ratio
    std::atomic<uint64_t> viewRevision{0};

    OutputDelay delay;
    DryPath dry;
    int32_t delayFrames = 0;
    int32_t latency = 0;
    uint64_t fedFrames = 0;  // to the current stream
    uint64_t returnedFrames = 0;
    std::atomic<uint64_t> underruns{0};
    std::atomic<uint64_t> overflows{0};
    std::atomic<uint64_t> recoveries{0};
};

// The reported latency at this rate: the delay less how far ahead of it
// the engine's content lands, the same at every shift.
int32_t reportedLatency(uint32_t sampleRate);

// Length of the crossfade to and from the dry path at 0 semitones.
inline constexpr double kDryFadeSeconds = 0.02;

}  // namespace tonewarp
