#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz) and runs each over its
# committed corpus and then for SECONDS more (default 60).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# FUZZ_JOBS=N runs N targets at once (default 1). New inputs collect in
# build/fuzz/corpus/<target>, findings in build/fuzz/findings/<target>,
# logs in build/fuzz/logs. Exits non-zero when any target finds a fault,
# naming the target and the saved input; once the fault is fixed, that
# input goes into tests/fuzz/<target>/regressions/, which the test suite
# replays in every build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
all=(state_load read_all param_text host_calls engine render_input)
targets=("${@:-${all[@]}}")
jobs=${FUZZ_JOBS:-1}
build=build/fuzz

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSEL_SANITIZE="address;undefined" -DTESSEL_FUZZ=ON -DTESSEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz-targets

# As in test-all.sh: the engine's dynamic TLS block misleads LeakSanitizer.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/logs"

# One target: its corpus first, then new inputs for the rest of the time.
run() {
  local t=$1 corpus=$build/corpus/$1 findings=$build/findings/$1 log=$build/logs/$1.log
  mkdir -p "$corpus" "$findings"
  rm -f "$findings"/*
  local dirs=("$corpus") d
  for d in seeds regressions; do [ -d "tests/fuzz/$t/$d" ] && dirs+=("tests/fuzz/$t/$d"); done
  local status=0
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=4096 \
    -len_control=0 -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}" >"$log" 2>&1 || status=$?
  local found
  # Slow units are noted by libFuzzer, but only crashes, leaks, timeouts
  # and running out of memory are findings.
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | head -n 1)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    echo "fuzz: $t found a fault (exit $status); input saved as ${found:-<none>}; log $log"
    grep -m 1 -E 'ERROR|runtime error|fuzz check failed|panic in' "$log" || tail -n 20 "$log"
    return 1
  fi
  echo "fuzz: $t clean: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
}

failed=0
running=0
for t in "${targets[@]}"; do
  [ -d "tests/fuzz/$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  run "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
