#!/usr/bin/env bash
# Sets up, builds the plug-in bundle and the renderer (Release, build/release)
# and renders the renderer's built-in phrase shifted up five semitones through
# the bundle. Build output goes to stderr; stdout gets the rendered file's path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"

bash "$root/scripts/setup.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF >&2

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
if cmake --build "$build" --target help | grep -q '^pitch_tonewarp:'; then
  targets=(pitch_tonewarp transpona-render)
else
  targets=(all)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2

"$build/tools/transpona-render" --semitones 5 "$build/transpona-demo.wav"
