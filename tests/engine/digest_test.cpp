#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/extensions.h"
#include "engine/tessel_pitch.h"
#include "test_signal.h"

// Pins the engine's exact output under every kernel form the processor runs.
// Each sequence keeps its ratio on one side of unison throughout (at or below
// 1, or above 1), with changes on that side; a kernel or pipeline change that
// moves a single bit of any of them shows up here. Set TESSEL_PRINT_DIGESTS=1
// to print the current values.

namespace pitchengine {
namespace {

struct Setting {
  uint32_t id;
  uint32_t value;
};

struct RatioChange {
  uint32_t atBlock;
  float ratio;
};

struct DigestCase {
  const char* name;
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t blockFrames;  // every block, or the largest when varied
  bool variedBlocks;     // block sizes drawn from 1..blockFrames
  uint32_t blocks;
  std::vector<RatioChange> ratios;  // the first applies before block 0
  std::vector<Setting> settings;
  uint64_t digest;         // with any vector form (SSE, AVX2)
  uint64_t digestPlain;    // with the plain form (the SSE bit masked)
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

// FNV-1a over the bytes of every frame the engine returned, and the counts.
class Digest {
 public:
  void add(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

uint64_t run(const DigestCase& c) {
  void* h = tessel_pitch_create(c.sampleRate, c.channels, c.blockFrames);
  if (h == nullptr) return 0;
  for (const Setting& s : c.settings) EXPECT_EQ(tessel_pitch_set_setting(h, s.id, s.value), 1);
  enginetest::Lcg noise(c.sampleRate * 31 + c.channels);
  enginetest::Lcg sizes(c.blockFrames);
  std::vector<float> block(size_t(c.blockFrames) * c.channels);
  Digest digest;
  size_t next = 0;
  uint64_t fed = 0;
  uint64_t returned = 0;
  for (uint32_t b = 0; b < c.blocks; ++b) {
    while (next < c.ratios.size() && c.ratios[next].atBlock == b) {
      EXPECT_EQ(tessel_pitch_pitch(h, c.ratios[next].ratio), 1);
      ++next;
    }
    const uint32_t frames = c.variedBlocks ? sizes.range(1, c.blockFrames) : c.blockFrames;
    for (size_t i = 0; i < size_t(frames) * c.channels; ++i) block[i] = noise.signal() * 0.5f;
    const int32_t got = tessel_pitch_process(h, block.data(), frames);
    EXPECT_GE(got, 0);
    if (got < 0) break;
    digest.add(&got, sizeof got);
    digest.add(block.data(), size_t(got) * c.channels * sizeof(float));
    fed += frames;
    returned += uint64_t(got);
  }
  // A digest of silence or of nothing would pin little.
  EXPECT_GT(returned, fed / 2) << c.name;
  tessel_pitch_destroy(h);
  return digest.value();
}

constexpr float kUp5 = 1.3348398541700344f;    // 2^(5/12)
constexpr float kDown7 = 0.6674199270850172f;  // 2^(-7/12)

const DigestCase kCases[] = {
    {"fixed_up5_44k_512", 44100, 2, 512, false, 260, {{0, kUp5}}, {}, 0x5420e176846f061bull, 0xfa1ee344199e4052ull},
    {"fixed_down12_48k_64", 48000, 2, 64, false, 1500, {{0, 0.5f}}, {}, 0xef67848dfae58bfeull, 0x3f265ed4cb98f9ccull},
    {"fixed_up12_48k_4096", 48000, 2, 4096, false, 24, {{0, 2.0f}}, {}, 0x8a7803515eb17167ull, 0x3482c58d35b166beull},
    {"unison_44k_varied", 44100, 2, 700, true, 300, {{0, 1.0f}}, {}, 0x9da29a3d18247b21ull, 0xe272f52f940c4c37ull},
    {"fixed_down7_192k_16384", 192000, 2, 16384, false, 12, {{0, kDown7}}, {}, 0x7265ab138445da55ull, 0x9cb15816367c1e31ull},
    {"mono_up_44k", 44100, 1, 256, false, 400, {{0, 1.5f}}, {}, 0x36ab74efc9e8f65cull, 0x36ab74efc9e8f65cull},
    {"mono_below_8k_changes", 8000, 1, 100, false, 400, {{0, 0.8f}, {90, 0.6f}, {200, 0.95f}, {310, 1.0f}}, {}, 0x067f79ccfd0be452ull, 0x067f79ccfd0be452ull},
    {"above_96k_changes", 96000, 2, 333, false, 700,
     {{0, 1.2f}, {150, 1.9f}, {300, 1.05f}, {450, 1.5f}, {451, 1.51f}}, {}, 0xd75b697576fec8a1ull, 0x969080f129e44346ull},
    {"below_48k_varied_changes", 48000, 2, 2048, true, 200,
     {{0, 0.5f}, {40, 0.75f}, {41, 0.7f}, {120, 1.0f}, {160, kDown7}}, {}, 0xe8ce9931afb00f66ull, 0x7273e822c1566dd7ull},
    {"settings_quick_48k", 48000, 2, 512, false, 300, {{0, 1.3f}}, {{2, 1}, {3, 40}, {4, 15}, {5, 12}}, 0x6c03c86503dc9ce1ull, 0xd56c95b86f24f758ull},
    {"filter_off_22k", 22050, 2, 480, false, 200, {{0, 0.7f}}, {{0, 0}}, 0xc2b18dba5109b538ull, 0x8bea07924999e8f4ull},
};

class EngineDigest : public ::testing::TestWithParam<DigestCase> {};

// Every vector form gives the SSE form's digest; the plain form its own.
TEST_P(EngineDigest, OutputIsUnchanged) {
  const DigestCase& c = GetParam();
  for (const KernelForm form : enginetest::kAllForms) {
    if (!enginetest::runsHere(form)) continue;
    uint64_t digest = 0;
    {
      enginetest::ScopedKernelForm scoped(form);
      digest = run(c);
    }
    if (std::getenv("TESSEL_PRINT_DIGESTS") != nullptr)
      std::printf("%s %s 0x%016" PRIx64 "ull\n", c.name, enginetest::formName(form), digest);
    EXPECT_EQ(digest, form == KernelForm::Plain ? c.digestPlain : c.digest)
        << c.name << " " << enginetest::formName(form);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, EngineDigest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pitchengine
