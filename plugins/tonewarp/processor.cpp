#include "plugins/tonewarp/processor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "plugins/tonewarp/engine_lag.h"
#include "tessel/base/format.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"

namespace tonewarp {

namespace {

std::shared_ptr<tessel::param::Parameter> newPitchParameter() {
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
}

processor::~processor() {
    if (stream) stream->Close();
}

tessel::Status processor::Initialize(double fs, int32_t maxBlock) {
    if (!(fs >= 8000 && fs <= 192000) || maxBlock < 1 || maxBlock > 16384)
        return tessel::Errorf("Transpona: unsupported setup {} Hz, {} frames", tessel::FormatV(fs), maxBlock);
    if (!open) return tessel::Error("Transpona: the native 1.4.1 engine is required");
    if (stream && fs == sampleRate && samples.size() == size_t(maxBlock) * 2) return tessel::OK();

    const auto rate = static_cast<uint32_t>(std::nearbyint(fs));  // ties to even in the default mode
    auto opened = open(rate, maxBlock);
    if (!opened.ok()) return opened.error();

    sampleRate = fs;
    if (stream) stream->Close();
    stream = std::move(opened).value();
    samples.assign(size_t(maxBlock) * 2, 0.0f);
    ratio = 0;

    delayFrames = engineLagBound(rate);
    delay.Reset(delayFrames, maxBlock);
    latency = reportedLatency(rate, delayFrames);
    underruns.store(0, std::memory_order_relaxed);
    return tessel::OK();
}

tessel::Status processor::Terminate() {
    if (stream) {
        stream->Close();
        stream.reset();
    }
    return tessel::OK();
}

void processor::silence(tessel::process::Context& ctx, size_t from) {
    for (size_t c = from; c < ctx.Output.size(); ++c) std::fill(ctx.Output[c].begin(), ctx.Output[c].end(), 0.0f);
}

void processor::ProcessAudio(tessel::process::Context& ctx) {
    if (!stream || ctx.Input.size() < 2 || ctx.Output.size() < 2) return silence(ctx, 0);
    const size_t n = std::min({ctx.Input[0].size(), ctx.Input[1].size(), ctx.Output[0].size(), ctx.Output[1].size()});
    if (n == 0 || n > samples.size() / 2) return silence(ctx, 0);

    const auto p = static_cast<float>(pitch->Plain());
    const auto r = static_cast<float>(std::pow(2.0, static_cast<double>(p) / 12.0));
    if (!(r == ratio)) {
        if (!stream->SetPitch(r)) return silence(ctx, 0);
        ratio = r;
    }

    const float* in0 = ctx.Input[0].data();
    const float* in1 = ctx.Input[1].data();
    for (size_t i = 0; i < n; ++i) {
        samples[2 * i] = in0[i];
        samples[2 * i + 1] = in1[i];
    }
    const ProcessResult done = stream->ProcessPrefix(std::span<float>(samples.data(), 2 * n));
    if (!done.ok) return silence(ctx, 0);

    delay.Push(samples.data(), done.frames);
    const uint32_t missing = delay.Pull(ctx.Output[0].data(), ctx.Output[1].data(), static_cast<uint32_t>(n));
    if (missing != 0) underruns.fetch_add(missing, std::memory_order_relaxed);
    std::fill(ctx.Output[0].begin() + std::ptrdiff_t(n), ctx.Output[0].end(), 0.0f);
    std::fill(ctx.Output[1].begin() + std::ptrdiff_t(n), ctx.Output[1].end(), 0.0f);
    silence(ctx, 2);
}

tessel::bridge::FactoryProgramList processor::FactoryPrograms() {
    return tessel::bridge::FactoryProgramList{0, "Factory Programs", 1, {"Default"}, 0};
}

void processor::ApplyFactoryProgram(int32_t) {}

void processor::ControllerParameterChanged(uint32_t id, double) {
    if (id == kPitchParameterID) viewRevision.fetch_add(1, std::memory_order_acq_rel);
}

void processor::AutomationParameterChanged(uint32_t id, double normalized) { ControllerParameterChanged(id, normalized); }

// The stretcher starts each stream a little ahead: its first tail is the
// first overlap of input, and each step takes its sequence from the best
// match within the seek window, so the engine's output is not a plain
// delay of its input. Against the delay alone the content sits, by
// envelope correlation of speech-like material at 44.1 and 48 kHz, about
// +6 ms late at -12 semitones, +4 at -7, -10 at -1, -22 at +1, -35 at +5
// and -53 at +12. Reporting the delay less 22 ms centres these: about
// 31 ms either way remains for speech, and single clicks land within
// -44 .. +39 ms of their place.
int32_t reportedLatency(uint32_t sampleRate, int32_t delayFrames) {
    constexpr double kEngineLeadSeconds = 0.022;
    return delayFrames - static_cast<int32_t>(std::lround(sampleRate * kEngineLeadSeconds));
}

}  // namespace tonewarp
