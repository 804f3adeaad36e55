// Engine throughput per stereo stream over sample rates, pitch ratios and
// block sizes. "x_realtime" is seconds of audio processed per CPU second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/tessel_pitch.h"

namespace {

constexpr double kRatios[] = {0.5, 0.8908987181403393 /* 2^(-2/12) */, 1.0, 1.3348398541700344 /* 2^(5/12) */,
                              2.0};

void BM_EnginePitch(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const auto ratio = static_cast<float>(kRatios[state.range(1)]);
  const auto block = static_cast<uint32_t>(state.range(2));
  void* stream = tessel_pitch_create(rate, 2, block);
  if (stream == nullptr || tessel_pitch_pitch(stream, ratio) != 1) {
    state.SkipWithError("stream refused");
    return;
  }
  // Five seconds of programme-like material: two partials and a little noise.
  const uint32_t sourceFrames = rate * 5;
  std::vector<float> source(2 * static_cast<std::size_t>(sourceFrames));
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < sourceFrames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / rate;
    const double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.02;
    source[2 * i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 220.0 * t) + 0.2 * std::sin(2 * M_PI * 1375.0 * t) + n);
    source[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330.0 * t) + 0.1 * std::sin(2 * M_PI * 2750.0 * t) - n);
  }
  // Warm up past the start-up latency so the steady state is measured.
  std::vector<float> buffer(2 * static_cast<std::size_t>(block));
  uint32_t position = 0;
  auto next = [&] {
    if (position + block > sourceFrames) position = 0;
    const float* from = source.data() + 2 * static_cast<std::size_t>(position);
    std::copy(from, from + buffer.size(), buffer.begin());
    position += block;
    return tessel_pitch_process(stream, buffer.data(), block);
  };
  for (uint32_t warm = 0; warm < rate; warm += block) next();

  int64_t frames = 0;
  for (auto _ : state) {
    const int32_t written = next();
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(buffer.data());
    frames += block;
  }
  tessel_pitch_destroy(stream);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
}

void engineMatrix(benchmark::internal::Benchmark* b) {
  b->ArgNames({"rate", "ratio", "block"});
  for (int64_t rate : {44100, 48000}) {
    for (int64_t ratio = 0; ratio < 5; ++ratio) {
      for (int64_t block : {64, 512, 4096}) b->Args({rate, ratio, block});
    }
  }
}

// ratio index: 0 = 0.5, 1 = 2^(-2/12), 2 = 1.0, 3 = 2^(5/12), 4 = 2.0
BENCHMARK(BM_EnginePitch)->Apply(engineMatrix);

}  // namespace

BENCHMARK_MAIN();
