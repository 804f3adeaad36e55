/*
 * Runs four streams at once, each created, driven and destroyed three times on its own thread, and
 * checks FIFO sizes, the restored bound and frame counts. The threads only add to one shared
 * atomic, which is asserted on after every thread has been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/extensions.h"
#include "engine/pitch_pipeline.h"
#include "engine/tessel_pitch.h"
#include "tests/support/signals.h"

namespace pitchengine {
namespace {

// Streams on different threads share nothing: each create sizes its FIFOs
// from its own thread's bound, and processing needs no lock.
TEST(EngineConcurrency, StreamsOnSeparateThreadsAreIndependent) {
  struct Job {
    uint32_t rate;
    uint32_t block;
    uint32_t expectedBytes;
    float ratio;
  };
  const Job jobs[] = {{44100, 512, 196608, 0.5f}, {192000, 16384, 1294336, 2.0f}, {8000, 1, 32768, 1.5f},
                      {48000, 4096, 323584, 0.8f}};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (const Job& job : jobs) {
    threads.emplace_back([job, &failures] {
      for (int round = 0; round < 3; ++round) {
        void* h = tessel_pitch_create(job.rate, 2, job.block);
        if (h == nullptr || tessel_pitch_fifo_capacity() != 32) {
          ++failures;
          return;
        }
        auto* p = static_cast<PitchPipeline*>(h);
        if (p->getStretcher()->getInputFifo().getStorageBytes() != job.expectedBytes) ++failures;
        if (tessel_pitch_pitch(h, job.ratio) != 1) ++failures;
        std::vector<float> block = testhost::sine(440.0, job.rate, job.block, 2);
        // A quarter second of audio, plus one call so that the division can't yield none: 192000 /
        // 4 / 16384 is 2, giving 3 calls.
        const uint32_t calls = job.rate / 4 / job.block + 1;
        for (uint32_t i = 0; i < calls; ++i) {
          // The output replaces the input in block, so later calls feed it back; only the counts
          // matter here.
          const int32_t n = tessel_pitch_process(h, block.data(), job.block);
          if (n < 0 || n > static_cast<int32_t>(job.block)) ++failures;
        }
        tessel_pitch_destroy(h);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace pitchengine
