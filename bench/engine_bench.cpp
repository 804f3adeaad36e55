// Engine throughput per stereo stream over sample rates, pitch ratios and
// block sizes, and where the build found Rubber Band, its real-time
// stretcher (both engines) on the same material, blocks and pitch in the
// same run. "x_realtime" is seconds of audio processed per CPU second; the
// table at the end sets the figures side by side. BM_EngineForm runs the
// engine with each kernel form (0 plain, 1 SSE, 2 AVX2) at 48 kHz.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/extensions.h"
#include "engine/tessel_pitch.h"

#ifdef TESSEL_BENCH_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

namespace {

constexpr double kRatios[] = {0.5, 0.8908987181403393 /* 2^(-2/12) */, 1.0, 1.3348398541700344 /* 2^(5/12) */,
                              2.0};
constexpr const char* kRatioNames[] = {"2^(-12/12)", "2^(-2/12)", "1", "2^(5/12)", "2^(12/12)"};

// Five seconds of programme-like material: two partials and a little noise,
// interleaved for the engine and as two channels for Rubber Band.
struct Material {
  uint32_t frames = 0;
  std::vector<float> interleaved, left, right;

  explicit Material(uint32_t rate) : frames(rate * 5), interleaved(2 * size_t(frames)), left(frames), right(frames) {
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(i) / rate;
      const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
      left[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 220.0 * t) + 0.2 * std::sin(2 * M_PI * 1375.0 * t) + n);
      right[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330.0 * t) + 0.1 * std::sin(2 * M_PI * 2750.0 * t) - n);
      interleaved[2 * size_t(i)] = left[i];
      interleaved[2 * size_t(i) + 1] = right[i];
    }
  }
};

const Material& material(uint32_t rate) {
  static std::map<uint32_t, Material> made;
  return made.try_emplace(rate, rate).first->second;
}

// Feeds `block` frames at a time from the material, round and round: first
// one second to pass the start-up latency, then the timed loop.
template <typename Process>
void runBlocks(benchmark::State& state, uint32_t rate, uint32_t block, Process&& process) {
  const Material& m = material(rate);
  uint32_t position = 0;
  auto next = [&] {
    if (position + block > m.frames) position = 0;
    process(position);
    position += block;
  };
  for (uint32_t warm = 0; warm < rate; warm += block) next();
  int64_t frames = 0;
  for (auto _ : state) {
    next();
    frames += block;
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
}

void runEngine(benchmark::State& state, uint32_t rate, float ratio, uint32_t block) {
  void* stream = tessel_pitch_create(rate, 2, block);
  if (stream == nullptr || tessel_pitch_pitch(stream, ratio) != 1) {
    state.SkipWithError("stream refused");
    tessel_pitch_destroy(stream);
    return;
  }
  const Material& m = material(rate);
  std::vector<float> buffer(2 * size_t(block));
  runBlocks(state, rate, block, [&](uint32_t position) {
    const float* from = m.interleaved.data() + 2 * size_t(position);
    std::copy(from, from + buffer.size(), buffer.begin());
    const int32_t written = tessel_pitch_process(stream, buffer.data(), block);
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(buffer.data());
  });
  tessel_pitch_destroy(stream);
}

void BM_EnginePitch(benchmark::State& state) {
  runEngine(state, static_cast<uint32_t>(state.range(0)), static_cast<float>(kRatios[state.range(1)]),
            static_cast<uint32_t>(state.range(2)));
}

void BM_EngineForm(benchmark::State& state) {
  const auto form = static_cast<pitchengine::KernelForm>(state.range(3));
  if (form == pitchengine::KernelForm::Avx2 && !pitchengine::processorHasAvx2()) {
    state.SkipWithError("no AVX2 here");
    return;
  }
  // The form is fixed when the stream's stages are built.
  pitchengine::limitKernelForm(form);
  pitchengine::maskExtensions(form == pitchengine::KernelForm::Plain ? pitchengine::kExtensionSse : 0);
  runEngine(state, static_cast<uint32_t>(state.range(0)), static_cast<float>(kRatios[state.range(1)]),
            static_cast<uint32_t>(state.range(2)));
  pitchengine::maskExtensions(0);
  pitchengine::limitKernelForm(pitchengine::KernelForm::Avx2);
}

#ifdef TESSEL_BENCH_RUBBERBAND
// Rubber Band in real-time mode on one thread: the same pitch at tempo 1,
// every block's output retrieved before the next block.
template <bool Finer>
void BM_RubberBand(benchmark::State& state) {
  using RubberBand::RubberBandStretcher;
  const auto rate = static_cast<uint32_t>(state.range(0));
  const double ratio = kRatios[state.range(1)];
  const auto block = static_cast<uint32_t>(state.range(2));
  const RubberBandStretcher::Options options =
      RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever |
      (Finer ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster);
  RubberBandStretcher stretcher(rate, 2, options, 1.0, ratio);
  if (stretcher.getEngineVersion() != (Finer ? 3 : 2)) {
    state.SkipWithError("engine not offered");
    return;
  }
  stretcher.setMaxProcessSize(block);
  const Material& m = material(rate);
  std::vector<float> outLeft(4 * size_t(block)), outRight(4 * size_t(block));
  float* const out[2] = {outLeft.data(), outRight.data()};
  runBlocks(state, rate, block, [&](uint32_t position) {
    const float* const in[2] = {m.left.data() + position, m.right.data() + position};
    stretcher.process(in, block, false);
    for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
      const size_t n = stretcher.retrieve(out, std::min<size_t>(size_t(available), outLeft.size()));
      benchmark::DoNotOptimize(n);
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  });
}
#endif

void matrix(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rate", "ratio", "block"});
  for (int64_t rate : {44100, 48000}) {
    for (int64_t ratio = 0; ratio < 5; ++ratio) {
      for (int64_t block : {64, 512, 4096}) b->Args({rate, ratio, block});
    }
  }
}

void forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rate", "ratio", "block", "form"});
  for (int64_t form = 0; form < 3; ++form) {
    for (int64_t ratio = 0; ratio < 5; ++ratio) b->Args({48000, ratio, 512, form});
  }
}

// ratio index: 0 = 2^(-12/12), 1 = 2^(-2/12), 2 = 1, 3 = 2^(5/12), 4 = 2^(12/12)
BENCHMARK(BM_EnginePitch)->Apply(matrix);
#ifdef TESSEL_BENCH_RUBBERBAND
BENCHMARK(BM_RubberBand<false>)->Name("BM_RubberBandR2")->Apply(matrix);
BENCHMARK(BM_RubberBand<true>)->Name("BM_RubberBandR3")->Apply(matrix);
#endif
BENCHMARK(BM_EngineForm)->Apply(forms);

// Keeps each benchmark's x_realtime (the median when repeated) and prints the
// engine beside Rubber Band at the end.
class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
      const auto it = run.counters.find("x_realtime");
      if (it != run.counters.end()) figures[run.run_name.str()] = it->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nx real time (audio seconds per CPU second), one stereo stream\n");
    std::printf("%-6s %-11s %-6s %9s %9s %9s %10s %10s\n", "rate", "ratio", "block", "engine", "RB R2", "RB R3",
                "engine/R2", "engine/R3");
    for (int rate : {44100, 48000}) {
      for (int ratio = 0; ratio < 5; ++ratio) {
        for (int block : {64, 512, 4096}) {
          const std::string args = "/rate:" + std::to_string(rate) + "/ratio:" + std::to_string(ratio) +
                                   "/block:" + std::to_string(block);
          const double engine = figure("BM_EnginePitch" + args);
          if (engine <= 0) continue;
          const double r2 = figure("BM_RubberBandR2" + args);
          const double r3 = figure("BM_RubberBandR3" + args);
          std::printf("%-6d %-11s %-6d %9.0f %9s %9s %10s %10s\n", rate, kRatioNames[ratio], block, engine,
                      text(r2, "%.0f").c_str(), text(r3, "%.0f").c_str(), text(engine / r2, "%.1f").c_str(),
                      text(engine / r3, "%.1f").c_str());
        }
      }
    }
  }

 private:
  double figure(const std::string& name) const {
    const auto it = figures.find(name);
    return it == figures.end() ? 0.0 : it->second;
  }
  static std::string text(double value, const char* format) {
    if (!(value > 0) || std::isinf(value)) return "-";
    char out[32];
    std::snprintf(out, sizeof out, format, value);
    return out;
  }

  std::map<std::string, double> figures;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SideBySideReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
