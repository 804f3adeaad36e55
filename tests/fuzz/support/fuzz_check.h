#pragma once

// Checks inside fuzz targets. A failed check aborts, which libFuzzer
// reports as a crash with the input saved, and which fails the replay test
// in builds without libFuzzer.

#include <cstdlib>

namespace fuzz {

[[noreturn]] void Fail(const char* what, const char* file, int line);

// Makes every "tessel: panic in" line written to stderr abort the process
// after it is written: an exception that reached an entry point's
// containment is a fault the fuzzer should keep. Idempotent.
void TrapContainedPanics();

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::fuzz::Fail(#cond, __FILE__, __LINE__))
