/*
 * Shifts the pitch of a stereo signal through an engine stream while keeping the delay constant.
 * Initialize opens a stream, tries to open a spare, sizes the buffers and primes two delays;
 * activation swaps in an unused stream when the current one has processed audio. Each block is
 * interleaved into samples, handed to the dry path, run through the engine in place, pushed to the
 * delay, pulled out again and mixed with the dry path. The audio path only moves stream pointers,
 * so a stream that failed there waits in failed until it is closed elsewhere.
 */
#include "plugins/tonewarp/processor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "plugins/tonewarp/editor/pitch_cocoa.h"
#include "plugins/tonewarp/editor/processor_pitch_source.h"
#include "plugins/tonewarp/engine_lag.h"
#include "tessel/base/format.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"

namespace tonewarp {

namespace {

std::shared_ptr<tessel::param::Parameter> newPitchParameter() {
    // The range bounds the ratio to 0.5 at -12 and 2 at 12, the two values openExact tries.
    auto built = tessel::param::Builder(kPitchParameterID, "Semi Tones")
                     .Range(-12, 12)
                     .Default(1)
                     .Conversions([](double plain) { return tessel::FormatG4(plain); }, tessel::param::ParseFunc{})
                     .TryBuild();
    if (!built.err.ok()) throw std::logic_error(built.err.message());
    return built.param;
}

}  // namespace

processor::processor(StreamOpener opener)
    : tessel::plugin::BaseProcessor(std::make_shared<tessel::bus::Configuration>(tessel::bus::NewEffectStereo())),
      pitch(newPitchParameter()),
      open(std::move(opener)) {
    tessel::Status st = params->Add(pitch);
    if (!st.ok()) throw std::logic_error(st.message());
    OnSetActive([this](bool active) { return activate(active); });
}

processor::~processor() { Terminate(); }

tessel::Result<std::unique_ptr<StereoStream>> processor::openExact(uint32_t rate, int32_t maxBlock) {
    auto opened = open(rate, maxBlock);
    if (!opened.ok()) return opened.error();
    std::unique_ptr<StereoStream> s = std::move(opened).value();
    // Both ends of the range, so the ratio the first block sets is a
    // change like any other: the engine is exact from its first frame.
    if (!s->SetPitch(0.5f) || !s->SetPitch(2.0f)) {
        s->Close();
        return tessel::Error("Transpona: the engine refused a pitch ratio");
    }
    return s;
}

tessel::Status processor::Initialize(double fs, int32_t maxBlock) {
    // Written as a negated range so that a NaN rate is refused too.
    if (!(fs >= 8000 && fs <= 192000) || maxBlock < 1 || maxBlock > 16384)
        return tessel::Errorf("Transpona: unsupported setup {} Hz, {} frames", tessel::FormatV(fs), maxBlock);
    if (!open) return tessel::Error("Transpona: the native 1.4.1 engine is required");
    // Same rate and block size: the stream, delays and counters stay as they are, and only a
    // failed stream or an absent spare is dealt with.
    if (stream && !streamDead && fs == sampleRate && samples.size() == size_t(maxBlock) * 2) {
        tidyStreams();
        return tessel::OK();
    }

    const auto rate = static_cast<uint32_t>(std::nearbyint(fs));  // ties to even in the default mode
    // The new stream opens before the old ones close, so a failure here leaves the previous set-up
    // in place.
    auto opened = openExact(rate, maxBlock);
    if (!opened.ok()) return opened.error();

    sampleRate = fs;
    openedRate = rate;
    for (auto* s : {&stream, &spare, &failed}) {
        if (*s) (*s)->Close();
        s->reset();
    }
    stream = std::move(opened).value();
    streamFresh = true;
    streamDead = false;
    // tidyStreams opens the spare from openedRate and the size of this buffer, so both must be set
    // before it is called.
    samples.assign(size_t(maxBlock) * 2, 0.0f);
    tidyStreams();

    delayFrames = engineLagBound(rate);
    latency = reportedLatency(rate);
    restartDelays();
    underruns.store(0, std::memory_order_relaxed);
    overflows.store(0, std::memory_order_relaxed);
    recoveries.store(0, std::memory_order_relaxed);
    return tessel::OK();
}

void processor::tidyStreams() {
    if (failed) {
        failed->Close();
        failed.reset();
    }
    if (stream && !spare) {
        // Without a spare a failed stream is silent until the next set-up
        // or activation; not worth refusing the set-up for.
        auto made = openExact(openedRate, int32_t(samples.size() / 2));
        if (made.ok()) spare = std::move(made).value();
    }
}

void processor::restartDelays() {
    const auto block = int32_t(samples.size() / 2);
    delay.Reset(delayFrames, block);
    dry.Reset(latency, block, uint32_t(std::lround(kDryFadeSeconds * openedRate)));
    // No ratio in the parameter's range is 0, so the next block sends its ratio to the stream even
    // if the parameter has not moved.
    ratio = 0;
    fedFrames = 0;
    returnedFrames = 0;
}

tessel::Status processor::activate(bool active) {
    tidyStreams();
    if (!active || !stream) return tessel::OK();
    // A transport restart or a new take: nothing from before may come out.
    if (!streamFresh) {
        if (!spare) return tessel::Error("Transpona: no engine stream to start afresh");
        stream->Close();
        stream = std::move(spare);
        streamFresh = true;
        streamDead = false;
        tidyStreams();
    }
    restartDelays();
    return tessel::OK();
}

tessel::Status processor::Terminate() {
    for (auto* s : {&stream, &spare, &failed}) {
        if (*s) (*s)->Close();
        s->reset();
    }
    return tessel::OK();
}

bool processor::recover() {
    if (!spare) {
        streamDead = true;
        return false;
    }
    // A spare exists only after tidyStreams, which closed any failed
    // stream: nothing is freed here.
    failed = std::move(stream);
    stream = std::move(spare);
    recoveries.fetch_add(1, std::memory_order_relaxed);
    // What the failed stream still held never comes out: silence takes its
    // place, so everything after keeps its time.
    const uint32_t dropped = delay.PushSilence(uint32_t(fedFrames - returnedFrames));
    if (dropped != 0) overflows.fetch_add(dropped, std::memory_order_relaxed);
    fedFrames = 0;
    returnedFrames = 0;
    ratio = 0;
    return true;
}

void processor::silence(tessel::process::Context& ctx, size_t from) {
    for (size_t c = from; c < ctx.Output.size(); ++c) std::fill(ctx.Output[c].begin(), ctx.Output[c].end(), 0.0f);
}

void processor::ProcessAudio(tessel::process::Context& ctx) {
    if (!stream || ctx.Input.size() < 2 || ctx.Output.size() < 2) return silence(ctx, 0);
    const size_t n = std::min({ctx.Input[0].size(), ctx.Input[1].size(), ctx.Output[0].size(), ctx.Output[1].size()});
    if (n == 0 || n > samples.size() / 2) return silence(ctx, 0);

    const auto p = static_cast<float>(pitch->Plain());
    // The power is computed only when the value moves. At 0 semitones it gives exactly 1, which
    // the dry path's test below relies on.
    if (!(p == plain)) {
        plain = p;
        plainRatio = static_cast<float>(std::pow(2.0, static_cast<double>(p) / 12.0));
    }
    const float r = plainRatio;
    const float* in0 = ctx.Input[0].data();
    const float* in1 = ctx.Input[1].data();
    auto interleave = [&] { Interleave(in0, in1, samples.data(), n); };
    interleave();
    // Before the engine works on the frames in place.
    dry.Push(samples.data(), uint32_t(n), r == 1.0f);

    // A stream that refuses the ratio or the block is replaced by the
    // spare, which gets the same block.
    ProcessResult done;
    for (int attempt = 0; attempt < 2 && !streamDead; ++attempt) {
        if (attempt == 1) {
            if (!recover()) break;
            // The refused attempt may have changed samples, so the block is copied again from the
            // inputs. They are still intact, even if they share memory with the outputs, because
            // no output has been written yet.
            interleave();
        }
        if (!(r == ratio)) {
            // On the first attempt this goes on to the spare; on the second it ends the loop, and
            // the block plays as silence.
            if (!stream->SetPitch(r)) continue;
            ratio = r;
        }
        done = stream->ProcessPrefix(std::span<float>(samples.data(), 2 * n));
        if (done.ok) break;
    }

    uint32_t dropped = 0;
    if (done.ok) {
        streamFresh = false;
        fedFrames += n;
        returnedFrames += done.frames;
        // Unless frames are dropped or missing, the frames held plus those the stream still owes
        // equal delayFrames after a processed block: from 3000, a block of 512 that returns 212
        // leaves 2700 held and 300 owed.
        dropped = delay.Push(samples.data(), done.frames);
    } else {
        // A block no stream took plays as silence in its place.
        dropped = delay.PushSilence(uint32_t(n));
    }
    if (dropped != 0) overflows.fetch_add(dropped, std::memory_order_relaxed);
    const uint32_t missing = delay.Pull(ctx.Output[0].data(), ctx.Output[1].data(), static_cast<uint32_t>(n));
    if (missing != 0) underruns.fetch_add(missing, std::memory_order_relaxed);
    dry.Mix(ctx.Output[0].data(), ctx.Output[1].data(), uint32_t(n));
    // An output may be longer than the shortest buffer; its tail is cleared so nothing stale
    // plays.
    std::fill(ctx.Output[0].begin() + std::ptrdiff_t(n), ctx.Output[0].end(), 0.0f);
    std::fill(ctx.Output[1].begin() + std::ptrdiff_t(n), ctx.Output[1].end(), 0.0f);
    silence(ctx, 2);
}

tessel::bridge::FactoryProgramList processor::FactoryPrograms() {
    return tessel::bridge::FactoryProgramList{0, "Factory Programs", 1, {"Default"}, 0};
}

void processor::ApplyFactoryProgram(int32_t) {}

void processor::ControllerParameterChanged(uint32_t id, double) {
    // Pairs with the acquire load in ViewRevision, so a reader can notice a change by comparing
    // counts.
    if (id == kPitchParameterID) viewRevision.fetch_add(1, std::memory_order_acq_rel);
}

void processor::AutomationParameterChanged(uint32_t id, double normalized) { ControllerParameterChanged(id, normalized); }

std::unique_ptr<tessel::bridge::EditorView> processor::CreateEditor(const tessel::bridge::EditorContext& context) {
    return std::make_unique<pitchCocoa>(viewSeams(std::make_shared<processorPitchSource>(*this), context));
}

int32_t reportedLatency(uint32_t sampleRate) {
    // With a bound of 3000 and a lead of 200.4 frames, 2800 is reported. The dry path is primed
    // with the same value, so it lines up with the shifted content.
    return engineLagBound(sampleRate) - static_cast<int32_t>(std::lround(engineContentLead(sampleRate)));
}

}  // namespace tonewarp
