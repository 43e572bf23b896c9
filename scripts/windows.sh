#!/usr/bin/env bash
# The Windows x64 modules, VST 2 "Quillfern.dll", the VST3 bundle
# "Quillfern.vst3" and CLAP "Quillfern.clap", their setup program and a zip of
# them: installs the mingw-w64 cross toolchain and Wine from Debian, builds
# the static libraries they link, cross-builds them (Release,
# stripped, static) in build-windows/, and runs the Windows checks: the module
# files, and the modules, their editors and the engine under Wine, against the
# Linux module's render (made in build-tests/ when missing); then prints the
# engine's cost per frame on Linux and on Windows side by side.
#
# Extra arguments go to the Windows build's CMake. The tested build points the
# update check at a port on this machine where nothing listens; a release
# sets the maker's host: scripts/windows.sh -DQUILLFERN_WEB_HOST=www.example.com
#
# On a shared machine, QUILLFERN_BUILD_LOCK names a lock file held while compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1
linux_dir="${QUILLFERN_BUILD_DIR:-build-tests}"
windows_dir="${QUILLFERN_WINDOWS_BUILD_DIR:-build-windows}"

locked() { if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi; }
# Each part's time; the test command's table shows them too (QUILLFERN_TIMES names its file).
step() {
  local name="$1" started=$SECONDS
  shift
  "$@"
  echo "== windows: $name: $((SECONDS - started)) s"
  [ -z "${QUILLFERN_TIMES:-}" ] || printf '%s\t%s\n' "$name" $((SECONDS - started)) >> "$QUILLFERN_TIMES"
}

linux_reference() {
  [ -f "$linux_dir/CMakeCache.txt" ] || locked cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DQUILLFERN_WEB_HOST=localhost:9
  locked cmake --build "$linux_dir" --target Vst2ModuleTest --parallel 2
  "$linux_dir/tests/Vst2ModuleTest" --gtest_filter='Vst2Reference.*' --gtest_brief=1
}

# Everything the Windows build defines, which is what the checks under Wine
# run, what a user downloads and the benchmarks of the engine-speed step.
cross_build() {
  locked cmake -S . -B "$windows_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/MingwToolchain.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    "-DQUILLFERN_FORMATS=VST;VST3" -DQUILLFERN_BUILD_TOOLS=OFF \
    -DQUILLFERN_WINDOWS_DEPS="$(pwd)/build-windows-deps/prefix" \
    -DQUILLFERN_EXPAT_INCLUDE_DIR="$(pwd)/build-windows-deps/prefix/include" \
    -DQUILLFERN_EXPAT_LIBRARY="$(pwd)/build-windows-deps/prefix/lib/libexpat.a" \
    -DQUILLFERN_VST2_REFERENCE_FILE="$(pwd)/$linux_dir/tests/vst2-reference.bin" \
    -DQUILLFERN_WEB_HOST=localhost:9 "$@" > /dev/null
  locked cmake --build "$windows_dir" --parallel 2
}

checks() {
  local status=0
  ctest --test-dir "$windows_dir" --output-on-failure --timeout 600 -j "$(nproc 2>/dev/null || echo 2)" || status=$?
  WINEPREFIX="$(pwd)/$windows_dir/wine-prefix" /usr/lib/wine/wineserver -k 2> /dev/null || true
  return $status
}

step "toolchain and Wine" scripts/setup.sh windows
step "static libraries" scripts/windows-deps.sh
step "Linux reference render" linux_reference
step "cross build" cross_build "$@"
echo "== windows: VST 2 module: $windows_dir/Quillfern_artefacts/Release/VST/Quillfern.dll"
echo "== windows: VST3 module: $windows_dir/Quillfern_artefacts/Release/VST3/Quillfern.vst3"
echo "== windows: CLAP module: $windows_dir/Quillfern_artefacts/Release/CLAP/Quillfern.clap"
echo "== windows: setup program and zip: $(ls "$windows_dir"/Quillfern-*-win64-setup.exe "$windows_dir"/Quillfern-*-win64.zip | tr '\n' ' ')"
step "Wine prefix" env WINEPREFIX="$(pwd)/$windows_dir/wine-prefix" tests/windows/wine-prefix.sh
step "checks under Wine" checks
# The engine's cost on both systems in one run, and against the peer plug-in.
step "engine speed, Linux and Windows" scripts/engine-speed.sh
