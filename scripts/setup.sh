#!/usr/bin/env bash
# Installs what the build, the tests and the renderer need on a fresh Debian machine.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev binutils pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libfmt-dev libsndfile1-dev libstb-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
