#!/usr/bin/env bash
# Installs the Debian packages that building, testing and checking Quillfern need.
# Idempotent: apt is skipped when every package is already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache git python3
  juce-modules-source fst-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libasound2-dev libfreetype-dev libfontconfig-dev libcurl4-openssl-dev
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lilv-utils liblilv-dev
  clang-14 libclang-rt-14-dev llvm-14
)
# Real hosts and the peer plug-in used by the host checks and the benchmark.
if [ "${QUILLFERN_SETUP_MINIMAL:-0}" != 1 ]; then
  packages+=(ardour qtractor calf-plugins)
fi
# The Windows x64 cross build and Wine to run it (scripts/windows.sh).
if [ "${QUILLFERN_SETUP_WINDOWS:-0}" = 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             mingw-w64-x86-64-dev libz-mingw-w64-dev ninja-build dpkg-dev wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
