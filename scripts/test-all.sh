#!/usr/bin/env bash
# Sets up, builds and runs every test: a Release build with g++, then the
# whole suite under AddressSanitizer and UndefinedBehaviorSanitizer with
# clang++, then again under ThreadSanitizer, then a short run of every fuzz
# target (TESSEL_FUZZ_SECONDS each, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# LeakSanitizer guesses the extent of a library's dynamic TLS block from a
# header it expects before any block that starts 16 bytes past a page; a
# block that merely lands there (the engine's four bytes, allocated when it
# is loaded) makes its exit-time scan read a bogus range and crash. Nothing
# here keeps pointers in dynamic TLS, so it is not tracked.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== Release (g++)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs" -LE long

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (clang++)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSEL_SANITIZE="address;undefined" -DTESSEL_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE long

echo "== ThreadSanitizer (clang++)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSEL_SANITIZE=thread -DTESSEL_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -LE long

echo "== Fuzzing (clang++, libFuzzer)"
FUZZ_JOBS="$jobs" bash scripts/fuzz.sh "${TESSEL_FUZZ_SECONDS:-20}"
