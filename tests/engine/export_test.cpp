// Drives the built engine library through its exports, loaded by path.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "test_signal.h"
#include "tests/support/signals.h"

namespace {

// Holds the loaded library and typed pointers to its exports. The pointers are valid only while
// this object lives, since the destructor unloads the code they point to. The signatures are
// repeated by hand, and dlsym can't check them against the library.
struct EngineLibrary {
  using Version = int32_t (*)();
  using Create = void* (*)(uint32_t, uint32_t, uint32_t);
  using Destroy = void (*)(void*);
  using Pitch = int32_t (*)(void*, float);
  using Process = int32_t (*)(void*, float*, uint32_t);
  using SetSetting = int32_t (*)(void*, uint32_t, uint32_t);
  using GetSetting = int32_t (*)(void*, int32_t);

  // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency fails
  // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global scope,
  // leaving dlsym as the way in. After a failed load every function pointer stays null.
  EngineLibrary() : module(dlopen(TESSEL_PITCH_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (module == nullptr) return;
    version = reinterpret_cast<Version>(dlsym(module, "tessel_pitch_version"));
    realtime = reinterpret_cast<Version>(dlsym(module, "tessel_pitch_realtime_settings"));
    create = reinterpret_cast<Create>(dlsym(module, "tessel_pitch_create"));
    destroy = reinterpret_cast<Destroy>(dlsym(module, "tessel_pitch_destroy"));
    pitch = reinterpret_cast<Pitch>(dlsym(module, "tessel_pitch_pitch"));
    process = reinterpret_cast<Process>(dlsym(module, "tessel_pitch_process"));
    setSetting = reinterpret_cast<SetSetting>(dlsym(module, "tessel_pitch_set_setting"));
    getSetting = reinterpret_cast<GetSetting>(dlsym(module, "tessel_pitch_get_setting"));
  }
  ~EngineLibrary() {
    if (module != nullptr) dlclose(module);
  }
  // dlsym gives null for a name the library doesn't export, so one missing function makes this
  // false.
  bool complete() const {
    return version && realtime && create && destroy && pitch && process && setSetting && getSetting;
  }

  void* module;
  Version version = nullptr;
  Version realtime = nullptr;
  Create create = nullptr;
  Destroy destroy = nullptr;
  Pitch pitch = nullptr;
  Process process = nullptr;
  SetSetting setSetting = nullptr;
  GetSetting getSetting = nullptr;
};

class EngineExport : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can call through the
  // pointers without checking them. gtest builds a new fixture for each test, so each one loads
  // the library through its own handle.
  void SetUp() override {
    ASSERT_NE(lib.module, nullptr) << dlerror();
    ASSERT_TRUE(lib.complete());
  }
  EngineLibrary lib;
};

TEST_F(EngineExport, ExportsExactlyTheEightFunctions) {
  // -D reads the dynamic symbol table, which is what a loader sees, and --defined-only drops the
  // symbols the library merely imports.
  const std::string command = std::string(TESSEL_NM_PATH) + " -D --defined-only " + TESSEL_PITCH_LIBRARY_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], type[8], name[400];
    // Each width is one less than its buffer, leaving room for the terminator. Lines without all
    // three fields are skipped.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  // A non-zero status means the command failed, which would otherwise look like a library with too
  // few exports.
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {
      "tessel_pitch_version",    "tessel_pitch_realtime_settings", "tessel_pitch_create",
      "tessel_pitch_destroy",    "tessel_pitch_pitch",             "tessel_pitch_process",
      "tessel_pitch_set_setting", "tessel_pitch_get_setting"};
  // Comparing whole sets catches an extra export as well as a missing one.
  EXPECT_EQ(names, expected);
}

TEST_F(EngineExport, AnswersVersionAndRefusals) {
  EXPECT_EQ(lib.version(), 10401);
  EXPECT_EQ(lib.realtime(), 1);
  // One below 8000 Hz, a rate the engine accepts.
  EXPECT_EQ(lib.create(7999, 2, 512), nullptr);
  EXPECT_EQ(lib.create(44100, 3, 512), nullptr);
  void* h = lib.create(44100, 2, 512);
  ASSERT_NE(h, nullptr);
  // Just above 2.0, the highest ratio used for the frequency cases.
  EXPECT_EQ(lib.pitch(h, 2.0001f), 0);
  EXPECT_EQ(lib.process(h, nullptr, 0), -1);
  EXPECT_EQ(lib.setSetting(h, 5, 33), 0);
  // The refused 33 was not stored.
  EXPECT_EQ(lib.getSetting(h, 5), 8);
  lib.destroy(h);
  lib.destroy(nullptr);
}

struct FrequencyCase {
  uint32_t rate;
  float ratio;
  const char* name;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << c.name; }

// EngineExport already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EngineExportFrequency : public EngineExport, public ::testing::WithParamInterface<FrequencyCase> {};

// Runs `seconds` of a stereo 440 Hz sine through a stream and returns the
// left channel of everything that came out.
std::vector<float> shift(const EngineLibrary& lib, uint32_t rate, float ratio, double seconds, uint32_t blockFrames) {
  void* h = lib.create(rate, 2, blockFrames);
  // An empty result makes the caller's size check fail.
  if (h == nullptr || lib.pitch(h, ratio) != 1) return {};
  const auto frames = static_cast<std::size_t>(seconds * rate);
  const std::vector<float> in = testhost::sine(440.0, rate, frames, 2);
  std::vector<float> left;
  std::vector<float> block(2 * blockFrames);
  // Feeds whole blocks only and drops the tail: 3 s at 44100 Hz are 132300 frames, or 258 blocks
  // of 512 with 204 frames left over.
  for (std::size_t at = 0; at + blockFrames <= frames; at += blockFrames) {
    // The block is refilled every time because process writes its output over the input.
    std::copy(in.begin() + static_cast<std::ptrdiff_t>(2 * at),
              in.begin() + static_cast<std::ptrdiff_t>(2 * (at + blockFrames)), block.begin());
    const int32_t n = lib.process(h, block.data(), blockFrames);
    if (n < 0) break;
    for (int32_t i = 0; i < n; ++i) left.push_back(block[2 * static_cast<std::size_t>(i)]);
  }
  lib.destroy(h);
  return left;
}

TEST_P(EngineExportFrequency, SineComesOutAtTheShiftedPitch) {
  const FrequencyCase c = GetParam();
  const std::vector<float> out = shift(lib, c.rate, c.ratio, 3.0, 512);
  // Also ensures that skipping one second of output below stays inside the vector.
  ASSERT_GT(out.size(), static_cast<std::size_t>(2.5 * c.rate));
  // Skip the start-up second; measure the steady part.
  const std::vector<float> steady(out.begin() + c.rate, out.end());
  const double measured = testhost::dominantFrequency(steady, c.rate);
  const double expected = 440.0 * c.ratio;
  // Two cents are a factor of about 1.00116, or roughly 0.5 Hz at 440 Hz.
  EXPECT_LT(std::abs(testhost::cents(measured, expected)), 2.0) << measured << " Hz, expected " << expected;
  double peak = 0.0;
  for (float v : steady) peak = std::max(peak, static_cast<double>(std::abs(v)));
  // A faded or overdriven sine could still have the right frequency, so the level must lie between
  // 0.4 and 0.6 too.
  EXPECT_NEAR(peak, 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Ratios, EngineExportFrequency,
                         ::testing::Values(FrequencyCase{44100, 0.5f, "r44100_down_octave"},
                                           FrequencyCase{44100, 1.3348398f, "r44100_up_fourth"},
                                           FrequencyCase{44100, 2.0f, "r44100_up_octave"},
                                           FrequencyCase{48000, 0.5f, "r48000_down_octave"},
                                           FrequencyCase{48000, 1.3348398f, "r48000_up_fourth"},
                                           FrequencyCase{48000, 2.0f, "r48000_up_octave"},
                                           FrequencyCase{44100, 0.8908987f, "r44100_down_tone"}),
                         [](const auto& info) { return std::string(info.param.name); });

class EngineExportLength : public EngineExport, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(EngineExportLength, FramesOutKeepPaceWithFramesIn) {
  const FrequencyCase c = GetParam();
  void* h = lib.create(c.rate, 2, 1024);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(lib.pitch(h, c.ratio), 1);
  // Seeded with the rate, so a case draws the same block sizes and noise on every run.
  enginetest::Lcg rng(c.rate);
  std::vector<float> block(2 * 1024);
  long fed = 0;
  long returned = 0;
  long maxLag = 0;
  long lagAtTenSeconds = 0;
  const long total = 40L * c.rate;
  while (fed < total) {
    const auto frames = static_cast<uint32_t>(rng.range(1, 1024));
    for (uint32_t i = 0; i < 2 * frames; ++i) block[i] = 0.5f * rng.signal();
    const int32_t n = lib.process(h, block.data(), frames);
    ASSERT_GE(n, 0);
    fed += frames;
    returned += n;
    const long lag = fed - returned;
    // The engine must never have returned more frames than it was fed, at any ratio.
    ASSERT_GE(lag, 0);
    maxLag = std::max(maxLag, lag);
    // Taken once, at the first block that reaches ten seconds. Zero stands for not taken yet, so a
    // lag of exactly 0 is simply sampled again after the next block.
    if (lagAtTenSeconds == 0 && fed >= 10L * c.rate) lagAtTenSeconds = lag;
  }
  lib.destroy(h);
  // At 48000 Hz the limits below are 16800 frames for the largest lag and 7200 for the change
  // since ten seconds.
  const long lag = fed - returned;
  // Start-up lag: the stretcher's first step plus one sequence in flight.
  EXPECT_LT(maxLag, static_cast<long>(0.35 * c.rate));
  // No drift between 10 s and 40 s beyond one step's burst.
  EXPECT_LT(std::labs(lag - lagAtTenSeconds), static_cast<long>(0.15 * c.rate));
}

INSTANTIATE_TEST_SUITE_P(Ratios, EngineExportLength,
                         ::testing::Values(FrequencyCase{44100, 0.5f, "r44100_down_octave"},
                                           FrequencyCase{48000, 1.3348398f, "r48000_up_fourth"},
                                           FrequencyCase{48000, 2.0f, "r48000_up_octave"},
                                           FrequencyCase{48000, 1.0f, "r48000_unison"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
