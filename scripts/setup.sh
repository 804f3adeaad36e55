#!/usr/bin/env bash
# Installs what the build, the tests and the renderer need on a fresh Debian machine.
set -euo pipefail
# librubberband-dev: the engine benchmark's side-by-side peer, linked into
# bench/engine_bench only.
# libxcb1-dev, libxcb-shm0-dev: the X11 editor's declarations (the module
# opens libxcb at run time); xvfb, libxcb-xtest0-dev, libxcb-xfixes0-dev:
# the X11 tests' private display, input and cursor checks.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev binutils pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libfmt-dev libsndfile1-dev libstb-dev locales
          librubberband-dev
          libxcb1-dev libxcb-shm0-dev xvfb libxcb-xtest0-dev libxcb-xfixes0-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, as hosts set from the user's; the locale
# tests skip (and say so) without one.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 ||
    echo "setup: cannot generate de_DE.UTF-8; the comma-locale tests will be skipped" >&2
fi
