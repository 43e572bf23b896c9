#!/usr/bin/env bash
# Installs the Debian packages that Quillfern needs, by purpose:
#   scripts/setup.sh build     building the plug-ins and the renderer (the main job)
#   scripts/setup.sh package   that, and making and checking the Debian package
#   scripts/setup.sh all       everything the tests, benchmarks and sanitizer builds need
#   scripts/setup.sh windows   the plug-in build, and the Windows cross build with Wine
# Idempotent: apt is skipped when every package is already installed.
set -euo pipefail

# Building the plug-in formats, the standalone app and the renderer.
build_packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source fst-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libasound2-dev libfreetype-dev libfontconfig-dev libcurl4-openssl-dev
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  libebur128-dev libsndfile1-dev fonts-dejavu-core
  libexpat1-dev
)
# Making the Debian package (dpkg-shlibdeps, file, the hardening flags of
# dpkg-buildflags, the renderer's manual page) and checking it (hardening-check
# comes with devscripts).
package_packages=(
  dpkg-dev file lintian help2man devscripts
)
# The tests, the benchmarks and the sanitizer builds, on top of the two above:
# test frameworks, LV2 tools, the compilers for sanitizers and fuzzing, and the
# real hosts and the peer plug-in used by the host checks and the benchmark.
test_packages=(
  git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  lilv-utils liblilv-dev lv2-dev sordi
  clang-14 libclang-rt-14-dev llvm-14
  ardour qtractor calf-plugins
  # The editor on a virtual display, in jalv over JACK's dummy driver, with
  # the fonts the Japanese texts need and the one the pictures are lettered in.
  xvfb xauth imagemagick jalv jackd2 fonts-noto-cjk fonts-inter
  # A desktop at 200 %, announced over XSETTINGS as GTK desktops do.
  xsettingsd
  # The renderer's metadata read back by other programs' readers (ffprobe,
  # metaflac, sndfile-info), and the tools that wrote its fixtures.
  ffmpeg sox flac sndfile-programs
)
# The Windows x64 cross build and Wine to run it (scripts/windows.sh).
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev ninja-build dpkg-dev wine wine64
  # The editors under Wine are drawn on a virtual display.
  xvfb xauth
  # The setup program.
  nsis
)

packages=("${build_packages[@]}")
case "${1:-all}" in
  build) ;;
  package) packages+=("${package_packages[@]}") ;;
  windows) packages+=("${windows_packages[@]}") ;;
  all) packages+=("${package_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "usage: $0 [build|package|windows|all]" >&2; exit 2 ;;
esac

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
